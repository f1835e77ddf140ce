#include "batch/documents/style_options.h"

#include <exception>
#include <functional>
#include <optional>
#include <string_view>

#include "common/style/preferences_accessor.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

constexpr std::u16string_view kSavedNames[] = {u"UseLearning",
                                               u"SGML",
                                               u"HTML",
                                               u"LearningStrength",
                                               u"HonorPriority",
                                               u"InputTextDomainType",
                                               u"TransDialog",
                                               u"Politeness",
                                               u"TheyTransType",
                                               u"DigitTranslation",
                                               u"ShowArts",
                                               u"ProperNouns",
                                               u"TranslationOfYou",
                                               u"TranslationSpeed"};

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

}  // namespace

SavedStyleValues::SavedStyleValues(ComPtr<IDispatch> preferences)
    : preferences_(std::move(preferences)) {
  const std::function<std::optional<std::u16string>(std::u16string_view)> read =
      ValueReader(preferences_.Get());
  for (std::u16string_view name : kSavedNames) {
    if (std::optional<std::u16string> value = read(name)) values_.emplace(name, std::move(*value));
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
