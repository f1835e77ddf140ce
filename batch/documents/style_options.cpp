/*
 * Lets a job change style values on a preferences object and puts them back afterwards. Set
 * records a name's old value before its first write, and Restore compares that record with the
 * last value known to be written. The destructor runs Restore if nobody has, so leaving the scope
 * early also undoes the changes. ApplyMarkupOptions is one writer that goes through this record.
 */
#include "batch/documents/style_options.h"

#include <exception>
#include <utility>

#include "common/style/preferences_accessor.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"

namespace pellam::batch {
namespace {

// Reads one value; nullopt when the object does not hold the name (or
// answers no preferences interface), so that the name is not put back.
std::function<std::optional<std::u16string>(std::u16string_view)> ValueReader(
    IDispatch* preferences) {
  // The older interface is asked for only when the newer one is refused. With neither, hr stays
  // E_NOINTERFACE below and each read gives nullopt.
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
    : preferences_(std::move(preferences)), read_(ValueReader(preferences_.Get())) {}

SavedStyleValues::~SavedStyleValues() {
  if (restored_) return;
  try {
    // An exception leaving a destructor would end the program, so it stops here.
    Restore();
  } catch (...) {
    // Reported by Restore when the run calls it; a scope left by a failure
    // keeps that failure.
  }
}

void SavedStyleValues::Set(std::u16string_view name, std::u16string_view value) {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    std::optional<std::u16string> saved = read_(name);
    found = entries_.emplace(std::u16string(name), Entry{saved, saved}).first;
  }
  Entry& entry = found->second;
  if (entry.current == value) return;
  // Forgotten before the write: if SetPreference throws, the value stays unknown, differs from the
  // saved one, and Restore writes the old value back.
  entry.current.reset();
  PreferencesAccessor(preferences_.Get()).SetPreference(name, value);
  entry.current = std::u16string(value);
}

void SavedStyleValues::Restore() {
  // Set before any write, so the destructor does not repeat a Restore that raised. A caller may
  // still call again; only entries not yet back at their saved value are then written.
  restored_ = true;
  if (!preferences_) return;
  PreferencesAccessor accessor(preferences_.Get());
  std::exception_ptr first;
  for (auto& [name, entry] : entries_) {
    if (!entry.saved || entry.current == entry.saved) continue;
    try {
      accessor.SetPreference(name, *entry.saved);
      entry.current = entry.saved;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void ApplyMarkupOptions(SavedStyleValues& style, DocumentKind source_kind,
                        DocumentKind output_kind) {
  const auto kind = static_cast<int>(source_kind);
  // Relies on the numeric order of DocumentKind: a kind added between kText and kIchitaro gets the
  // switches written too.
  if (kind < static_cast<int>(DocumentKind::kText) ||
      kind > static_cast<int>(DocumentKind::kIchitaro) || source_kind == DocumentKind::kTmx)
    return;
  const bool html =
      source_kind == DocumentKind::kHtml &&
      (output_kind == DocumentKind::kHtml || output_kind == DocumentKind::kPeldocWorkspace);
  style.Set(u"SGML", u"0");
  style.Set(u"HTML", html ? u"1" : u"0");
}

}  // namespace pellam::batch
