#include "batch/documents/style_options.h"

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include "common/style/preferences_accessor.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

struct SavedName {
  std::u16string_view name;
  bool job_writes;  // a job or its deferred list may write it
};
constexpr SavedName kSavedNames[] = {{u"UseLearning", false},
                                     {u"SGML", true},
                                     {u"HTML", true},
                                     {u"LearningStrength", true},
                                     {u"HonorPriority", false},
                                     {u"InputTextDomainType", false},
                                     {u"TransDialog", false},
                                     {u"Politeness", false},
                                     {u"TheyTransType", false},
                                     {u"DigitTranslation", false},
                                     {u"ShowArts", false},
                                     {u"ProperNouns", false},
                                     {u"TranslationOfYou", false},
                                     {u"TranslationSpeed", true}};

// Far more dictionaries than any style holds: a list that never ends stops here.
constexpr int kMaxDictionaries = 1024;

// Reads one value; nullopt when the object does not hold the name (or
// answers no preferences interface), so that the name is not put back.
std::function<std::optional<std::u16string>(std::u16string_view)> ValueReader(
    IDispatch* preferences) {
  ComPtr<ITranslationPreferences2> current;
  ComPtr<ITranslationPreferences> older;
  if (preferences != nullptr &&
      FAILED(preferences->QueryInterface(IID_ITranslationPreferences2,
                                         reinterpret_cast<void**>(current.GetAddressOf()))))
    preferences->QueryInterface(IID_ITranslationPreferences,
                                reinterpret_cast<void**>(older.GetAddressOf()));
  return [current, older](std::u16string_view name) -> std::optional<std::u16string> {
    Bstr key(name);
    Bstr value;
    HRESULT hr = E_NOINTERFACE;
    if (current) hr = current->get_Preference(key.Get(), value.Receive());
    else if (older) hr = older->get_Preference(key.Get(), value.Receive());
    if (FAILED(hr)) return std::nullopt;
    return std::u16string(BstrView(value.Get()));
  };
}

// The names the object holds, lower case; nullopt when it cannot tell. A
// name it does not hold fails to read, so the list spares those calls (each
// one a call into the engine's process).
std::optional<std::set<std::u16string>> HeldNames(IDispatch* preferences) {
  if (preferences == nullptr) return std::nullopt;
  try {
    std::set<std::u16string> held;
    for (const std::u16string& tag : PreferencesAccessor(preferences).GetPreferenceTags())
      held.insert(ToLower(tag));
    return held;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

SavedStyleValues::SavedStyleValues(ComPtr<IDispatch> preferences)
    : preferences_(std::move(preferences)) {
  const std::function<std::optional<std::u16string>(std::u16string_view)> read =
      ValueReader(preferences_.Get());
  // A name a job writes is read even when the list leaves it out, so that
  // an object whose list is short of its names still gets it back.
  const std::optional<std::set<std::u16string>> held = HeldNames(preferences_.Get());
  for (const SavedName& saved : kSavedNames) {
    if (!saved.job_writes && held && !held->contains(ToLower(saved.name))) continue;
    if (std::optional<std::u16string> value = read(saved.name))
      values_.emplace(saved.name, std::move(*value));
  }
  // The dictionary list up to its first empty entry, or the first name the
  // engine refuses.
  for (int n = 0; n < kMaxDictionaries; ++n) {
    std::u16string name = u"Dictionary_" + ToUtf16(std::to_string(n));
    std::optional<std::u16string> value = read(name);
    if (!value) break;
    const bool last = value->empty();
    values_.emplace(std::move(name), std::move(*value));
    if (last) break;
  }
}

SavedStyleValues::~SavedStyleValues() {
  if (restored_) return;
  try {
    Restore();
  } catch (...) {
    // Reported by Restore when the run calls it; a scope left by a failure
    // keeps that failure.
  }
}

void SavedStyleValues::Restore() {
  restored_ = true;
  if (!preferences_) return;
  PreferencesAccessor accessor(preferences_.Get());
  std::exception_ptr first;
  for (const auto& [name, value] : values_) {
    try {
      accessor.SetPreference(name, value);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void ApplyMarkupOptions(IDispatch* preferences, DocumentKind source_kind,
                        DocumentKind output_kind) {
  const auto kind = static_cast<int>(source_kind);
  if (kind < static_cast<int>(DocumentKind::kText) ||
      kind > static_cast<int>(DocumentKind::kIchitaro) || source_kind == DocumentKind::kTmx)
    return;
  const bool html =
      source_kind == DocumentKind::kHtml &&
      (output_kind == DocumentKind::kHtml || output_kind == DocumentKind::kPeldocWorkspace);
  PreferencesAccessor accessor(preferences);
  accessor.SetPreference(u"SGML", u"0");
  accessor.SetPreference(u"HTML", html ? u"1" : u"0");
}

}  // namespace pellam::batch
