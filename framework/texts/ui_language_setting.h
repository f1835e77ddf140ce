// UiLanguageSetting: the process-wide UI-language index (0 English,
// 1 Japanese, 2 Spanish; any other value reads as Spanish wherever a text is
// chosen) and the listeners told of each change: first OnChanging on every
// listener, then the index is stored, then OnChanged on every listener.
//
// Threading: written at start-up on the main thread; other threads may read
// the index without a lock. Listeners are added and removed on the main
// thread. Not guaranteed: a listener added or removed inside a notification
// takes effect in that same notification.
#pragma once

#include <atomic>
#include <vector>

namespace pellam::framework {

class UiLanguageSetting {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnChanging(int old_index, int new_index) = 0;
    virtual void OnChanged(int old_index, int new_index) = 0;
  };

  int GetIndex() const { return index_.load(std::memory_order_relaxed); }
  // Notifies the listeners even when the index stays the same.
  void SetIndex(int index);

  void AddListener(Listener* listener);
  void RemoveListener(Listener* listener);

 private:
  std::atomic<int> index_{0};
  std::vector<Listener*> listeners_;
};

// The one setting of the process; English until the start-up loads it.
UiLanguageSetting& GetUiLanguageSetting();

inline constexpr int kUiEnglish = 0;
inline constexpr int kUiJapanese = 1;
inline constexpr int kUiSpanish = 2;

}  // namespace pellam::framework
