// Client objects for the dictionary-browsing tests: a look-up callback that
// records what it is handed and can stop after a number of entries, a change
// watcher that records events and can run a step inside its event, readers
// of entry texts, and a style that names user dictionaries. Thread-safe;
// waits end by condition, never by time.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/testing/fake_preferences.h"
#include "interfaces/dictionary_browsing.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::engine::dictionary::testing {

// `object`'s interface I, or null.
template <typename I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> face;
  object->QueryInterface(I::kIid, reinterpret_cast<void**>(face.GetAddressOf()));
  return face;
}

// A translation style whose user dictionaries are `dictionaries`, in order.
inline ComPtr<engine::testing::FakePreferences> Style(
    const std::vector<std::u16string>& dictionaries) {
  auto style = MakeComObject<engine::testing::FakePreferences>();
  for (std::size_t i = 0; i < dictionaries.size(); ++i) {
    style->values[u"Dictionary_" + std::u16string(1, char16_t(u'0' + i))] = dictionaries[i];
  }
  return style;
}

// Headword, reading, part of speech, translation and dictionary of an entry
// read through its read-only face.
struct SeenEntry {
  std::u16string singular;
  std::u16string plural;
  std::u16string part_of_speech;
  std::u16string base_form;
  std::u16string dictionary;
  bool editable = false;
  bool operator==(const SeenEntry&) const = default;
};

inline std::u16string FirstOf(const VARIANT& list) {
  const std::vector<std::u16string> items = VariantToWStringVector(list);
  return items.empty() ? std::u16string() : items.front();
}

inline SeenEntry ReadEntry(IDispatch* item) {
  ComPtr<IDictionaryLookupResultEntry> entry;
  item->QueryInterface(IID_IDictionaryLookupResultEntry,
                       reinterpret_cast<void**>(entry.GetAddressOf()));
  SeenEntry seen;
  if (!entry) return seen;
  Bstr text;
  Variant list;
  const Bstr singular(u"Singular"), plural(u"Plural"), base(u"Base Form");
  entry->get_SourceInflection(singular.Get(), list.Receive());
  seen.singular = FirstOf(*list);
  entry->get_SourceInflection(plural.Get(), list.Receive());
  seen.plural = FirstOf(*list);
  entry->get_TranslationInflection(base.Get(), list.Receive());
  seen.base_form = FirstOf(*list);
  entry->get_SourcePartOfSpeech(text.Receive());
  seen.part_of_speech = BstrView(text.Get());
  entry->get_dictionaryName(text.Receive());
  seen.dictionary = BstrView(text.Get());
  ComPtr<IDictionaryLookupResultEntry_UDEntry> editable;
  seen.editable = SUCCEEDED(item->QueryInterface(
      IID_IDictionaryLookupResultEntry_UDEntry, reinterpret_cast<void**>(editable.GetAddressOf())));
  return seen;
}

class RecordingLookup final
    : public ComObject<RecordingLookup, DispatchImpl<IDictionaryBrowsingLookupResultCallback>,
                       DispatchImpl<IDictionaryBrowsingLookupStatus>> {
 public:
  // Answers S_FALSE to the entry numbered `stop_at` (counting from 1); 0
  // never stops.
  explicit RecordingLookup(int stop_at = 0) : stop_at_(stop_at) {}

  HRESULT LookupResult(IDispatch* item) override {
    std::lock_guard guard(lock_);
    if (!item) {
      ++ends_;
      changed_.notify_all();
      return S_OK;
    }
    entries_.push_back(ReadEntry(item));
    return static_cast<int>(entries_.size()) == stop_at_ ? S_FALSE : S_OK;
  }
  HRESULT LookupEnded(LONG result) override {
    std::lock_guard guard(lock_);
    status_ = result;
    return S_OK;
  }

  // Waits for the final call; the entries delivered before it.
  std::vector<SeenEntry> WaitForEnd() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return ends_ > 0; });
    return entries_;
  }
  int ends() {
    std::lock_guard guard(lock_);
    return ends_;
  }
  std::optional<LONG> status() {
    std::lock_guard guard(lock_);
    return status_;
  }

 private:
  const int stop_at_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<SeenEntry> entries_;
  int ends_ = 0;
  std::optional<LONG> status_;
};

struct ChangeEvent {
  std::u16string dictionary;
  std::optional<SeenEntry> old_entry;
  std::optional<SeenEntry> new_entry;
};

class RecordingWatcher final
    : public ComObject<RecordingWatcher, DispatchImpl<IDictionaryChangeWatcher>> {
 public:
  explicit RecordingWatcher(HRESULT answer = S_OK) : answer_(answer) {}

  // Runs inside every event, before it is recorded.
  std::function<void()> during_event;

  HRESULT DictionaryChangeEvent(BSTR dictionary, IDispatch* old_entry,
                                IDispatch* new_entry) override {
    if (during_event) during_event();
    ChangeEvent event{std::u16string(BstrView(dictionary)), std::nullopt, std::nullopt};
    if (old_entry) event.old_entry = ReadEntry(old_entry);
    if (new_entry) event.new_entry = ReadEntry(new_entry);
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
    return answer_;
  }

  std::vector<ChangeEvent> events() {
    std::lock_guard guard(lock_);
    return events_;
  }

 private:
  const HRESULT answer_;
  std::mutex lock_;
  std::vector<ChangeEvent> events_;
};

}  // namespace pellam::engine::dictionary::testing
