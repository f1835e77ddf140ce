// EngineChooser: the logic of the language-pair chooser. It keeps the pairs
// the program may offer (from the language-pair filter component, narrowed
// by the owner), which of them can be chosen, and the current pair; the
// owner (the window or application holding the real setting) is asked for
// the current pair and told when the user chooses another. The windows on
// top of it are in framework/ui.
//
// Pairs are "<source> to <target>" in UTF-8. Threading: the user-interface
// thread. Not guaranteed: the list follows the owner between Reset calls.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::framework {

class EngineChooser {
 public:
  // What the chooser asks of the holder of the setting.
  class Owner {
   public:
    virtual ~Owner() = default;
    // The current pair; empty when there is none.
    virtual std::string GetCurrentLanguagePair() = 0;
    virtual void SetCurrentLanguagePair(std::string_view pair) = 0;
    // False vetoes the change.
    virtual bool CanChangeLanguagePair(std::string_view) { return true; }
    // kOffered: listed and choosable; kGrayed: listed, grayed in the flat
    // menu; anything else leaves the pair out.
    virtual int GetLanguagePairState(std::string_view, std::string_view) { return kOffered; }
  };
  static constexpr int kGrayed = 1;
  static constexpr int kOffered = 2;

  // The candidate pairs in the order to offer them. A source that fails
  // (throws) gives no candidates.
  using PairSource = std::function<std::vector<std::string>()>;

  // Without a source, the candidates come from the language-pair filter
  // component.
  explicit EngineChooser(PairSource source = {});
  virtual ~EngineChooser() = default;
  EngineChooser(const EngineChooser&) = delete;
  EngineChooser& operator=(const EngineChooser&) = delete;

  // Stores the owner and resets when it differs from the stored one or when
  // forced. The owner is not owned and must outlive its use here.
  void SetOwner(Owner* owner, bool force);
  Owner* owner() const { return owner_; }
  // Rebuilds the list, then takes the owner's current pair.
  virtual void Reset();

  // Makes `pair` current and tells the owner, unless it is current already,
  // is not in the list, or the owner vetoes it.
  void SelectPair(std::string_view pair);

  const std::string& current_pair() const { return current_pair_; }
  const std::vector<std::string>& pairs() const { return pairs_; }
  bool IsEnabled(std::size_t index) const { return enabled_.at(index); }

  // The text before the first blank and after the last blank; a text
  // without a blank is its own source and target.
  static std::string SourceLanguage(std::string_view pair);
  static std::string TargetLanguage(std::string_view pair);
  // "<target> to <source>".
  static std::string ReversePair(std::string_view pair);
  // The name of the pair's picture resource: "LanguagePickerBM_" and the
  // source and target written together, or "Unknown" for an empty pair.
  static std::string PairPictureName(std::string_view pair);
  // "E->J" for English to Japanese; two languages of one first letter also
  // show the first letter that differs, "CS->CT" for ChineseS to ChineseT;
  // "?->?" without a current pair.
  std::string ShortPairText() const;

 protected:
  // Called after the current pair changed.
  virtual void OnCurrentPairChanged() {}

 private:
  void RefreshPairs();
  void SyncFromOwner();
  int QueryPairState(std::string_view source, std::string_view target) const;

  PairSource source_;
  Owner* owner_ = nullptr;
  std::string current_pair_;
  std::vector<std::string> pairs_;
  std::vector<bool> enabled_;
};

}  // namespace pellam::framework
