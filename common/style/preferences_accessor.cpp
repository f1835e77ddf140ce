/*
 * Reads and writes a style's preferences through whichever of two COM interfaces the wrapped
 * object answers. The constructor queries for both, and Invoke then picks one for each call and
 * hands back its HRESULT, which the callers turn into exceptions. The single-value getters build
 * on GetPreference, and the numbered lists are loops of single reads and writes over generated
 * names. ChainOptions sits on top and gathers the markup settings from an accessor.
 */
#include "common/style/preferences_accessor.h"

#include <cstdlib>

#include "common/languages/code_page_conversion.h"
#include "common/paths/file_url.h"
#include "common/prefs/sgml_catalog_pref_file.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam {
namespace {

// Numbered-list names must fit in this many UTF-16 units.
constexpr std::size_t kMaxListName = 1024;

// The limit covers the digits too: a prefix of 1023 units works for items 0 to 9 and raises
// E_INVALIDARG at item 10.
std::u16string ItemName(std::u16string_view prefix, std::size_t index) {
  std::u16string name(prefix);
  for (char c : std::to_string(index)) name.push_back(static_cast<char16_t>(c));
  if (name.size() > kMaxListName) throw HresultException(E_INVALIDARG);
  return name;
}

// Without a NUL, find returns npos and substr takes the whole text.
std::u16string UpToNul(std::u16string_view text) {
  return std::u16string(text.substr(0, text.find(u'\0')));
}

}  // namespace

// The query results are not checked here; a missing interface shows up later, when HasInterface
// and Invoke test the pointers.
PreferencesAccessor::PreferencesAccessor(IDispatch* preferences) : preferences_(preferences) {
  if (preferences_) {
    preferences_.As(&old_);
    preferences_.As(&new_);
  }
}

// `call` has to be a generic lambda, because it is compiled for both interface types, so it can
// use only methods that both declare.
template <typename Call>
HRESULT PreferencesAccessor::Invoke(Call&& call) const {
  // Stays as the result when neither pointer is set. It is returned, not raised, so each caller
  // has to pass it to ThrowIfFailed or test it.
  HRESULT hr = E_NOINTERFACE;
  if (old_) {
    hr = call(old_.Get());
  } else if (new_) {
    hr = call(new_.Get());
  }
  return hr;
}

std::u16string PreferencesAccessor::GetPreference(std::u16string_view name) const {
  if (!HasInterface()) throw HresultException(E_NOINTERFACE);
  Bstr key(name);
  Bstr value;
  const HRESULT hr = Invoke([&](auto* p) { return p->get_Preference(key.Get(), value.Receive()); });
  // This failure means the name is not held. Raising it would make ReadNumberedList fail at the
  // end of a list that has no empty entry after it.
  if (hr == E_INVALIDARG) return {};
  ThrowIfFailed(hr);
  return UpToNul(value.view());
}

std::u16string PreferencesAccessor::GetPreferenceNoThrow(std::u16string_view name) const noexcept {
  try {
    return GetPreference(name);
  } catch (...) {
    return {};
  }
}

std::string PreferencesAccessor::GetPreferenceAsAnsi(std::u16string_view name) const noexcept {
  try {
    return WideToAnsiString(GetPreference(name));
  } catch (...) {
    return {};
  }
}

std::string PreferencesAccessor::GetPreferenceA(std::string_view name) const noexcept {
  // The try is for the conversion of the name, since GetPreferenceAsAnsi already turns its own
  // failures into an empty string.
  try {
    return GetPreferenceAsAnsi(AnsiToWide(name, 0));
  } catch (...) {
    return {};
  }
}

bool PreferencesAccessor::GetBoolPreference(std::string_view name) const noexcept {
  // "12abc" gives 12 and reads as true, while "true" and "0x1" both give 0 and read as false.
  const std::string text = GetPreferenceA(name);
  // strtol stops at the first non-digit; overflow saturates and stays non-zero.
  return std::strtol(text.c_str(), nullptr, 10) != 0;
}

void PreferencesAccessor::SetPreference(std::u16string_view name, std::u16string_view value) {
  Bstr key(name);
  Bstr text(value);
  ThrowIfFailed(Invoke([&](auto* p) { return p->put_Preference(key.Get(), text.Get()); }));
}

void PreferencesAccessor::ClearPreference(std::u16string_view name) {
  Bstr key(name);
  ThrowIfFailed(Invoke([&](auto* p) { return p->ClearPreference(key.Get()); }));
}

std::vector<std::u16string> PreferencesAccessor::GetPreferenceTags() const {
  Variant tags;
  ThrowIfFailed(Invoke([&](auto* p) { return p->get_PreferenceTags(tags.Receive()); }));
  return VariantToWStringVector(*tags);
}

void PreferencesAccessor::MergeInPreferences(IDispatch* source) {
  ThrowIfFailed(Invoke([&](auto* p) { return p->MergeInPreferences(source); }));
}

void PreferencesAccessor::SetPreferenceA(std::string_view name, std::string_view value) {
  SetPreference(AnsiToWide(name, 0), AnsiToWide(value, 0));
}

std::vector<std::u16string> PreferencesAccessor::GetNumberedList(std::u16string_view prefix) const {
  std::vector<std::u16string> items;
  if (!preferences_) return items;
  try {
    // Fills `items` in place, so the entries read before an exception survive the catch.
    ReadNumberedListInto(prefix, items);
  } catch (...) {
    // A failing read ends the list.
  }
  return items;
}

std::vector<std::u16string> PreferencesAccessor::ReadNumberedList(
    std::u16string_view prefix) const {
  std::vector<std::u16string> items;
  // A null object gives an empty list, but an object with neither interface raises E_NOINTERFACE
  // from the first read.
  if (preferences_) ReadNumberedListInto(prefix, items);
  return items;
}

void PreferencesAccessor::ReadNumberedListInto(std::u16string_view prefix,
                                               std::vector<std::u16string>& items) const {
  for (std::size_t i = 0;; ++i) {
    std::u16string item = GetPreference(ItemName(prefix, i));
    // A gap hides what follows it: with item 1 empty, item 2 is not reached even if it is stored.
    if (item.empty()) break;
    items.push_back(std::move(item));
  }
}

void PreferencesAccessor::SetNumberedList(std::u16string_view prefix,
                                          const std::vector<std::u16string>& items) {
  // Runs one step past the last item to write the terminator: two items fill prefix0 and prefix1
  // and set prefix2 to empty. Entries left from a longer list stay beyond it, where readers do not
  // reach them. The writes are separate calls, so a failure midway leaves the earlier ones in
  // place.
  for (std::size_t i = 0; i <= items.size(); ++i) {
    SetPreference(ItemName(prefix, i), i < items.size() ? std::u16string_view(items[i]) : u"");
  }
}

std::vector<std::u16string> PreferencesAccessor::GetDictionaryList() const {
  return GetNumberedList(kDictionaryPrefix);
}

void PreferencesAccessor::SetDictionaryList(const std::vector<std::u16string>& items) {
  SetNumberedList(kDictionaryPrefix, items);
}

// DictionaryKind here is the enum private to this class, which hides the namespace's enum of the
// same name inside its members.
bool PreferencesAccessor::AskKind(DictionaryKind kind, std::u16string_view name) const {
  Bstr text(name);
  LONG valid = 0;
  switch (kind) {
    case DictionaryKind::kSystem:
    case DictionaryKind::kTechnical:
    case DictionaryKind::kUser:
      if (!HasInterface()) return false;
      ThrowIfFailed(Invoke([&](auto* p) {
        if (kind == DictionaryKind::kSystem) return p->IsSystemDictionaryName(text.Get(), &valid);
        if (kind == DictionaryKind::kTechnical) {
          return p->IsTechnicalDictionaryName(text.Get(), &valid);
        }
        return p->IsUserDictionaryName(text.Get(), &valid);
      }));
      break;
    case DictionaryKind::kTma:
      // Tests `new_` directly, because Invoke would prefer the older interface, which does not
      // declare this method or the three after it.
      if (!new_) return false;
      ThrowIfFailed(new_->IsTMADictionaryName(text.Get(), &valid));
      break;
    case DictionaryKind::kSef:
      if (!new_) return false;
      ThrowIfFailed(new_->IsSEFDictionaryName(text.Get(), &valid));
      break;
    case DictionaryKind::kPreEdit:
      if (!new_) return false;
      ThrowIfFailed(new_->IsPreEditDictionaryName(text.Get(), &valid));
      break;
    case DictionaryKind::kPostEdit:
      if (!new_) return false;
      ThrowIfFailed(new_->IsPostEditDictionaryName(text.Get(), &valid));
      break;
  }
  return valid != 0;
}

void PreferencesAccessor::ValidateDictionary(std::u16string_view reference,
                                             IDispatch* error_interface) const {
  Bstr text(reference);
  ThrowIfFailed(
      Invoke([&](auto* p) { return p->ValidateDictionary(text.Get(), error_interface); }));
}

void PreferencesAccessor::Validate(IDispatch* error_interface) const {
  ThrowIfFailed(Invoke([&](auto* p) { return p->Validate(error_interface); }));
}

unsigned PreferencesAccessor::GetChangeCount() const {
  UINT count = 0;
  ThrowIfFailed(Invoke([&](auto* p) { return p->get_ChangeCount(&count); }));
  return count;
}

ChainOptions ChainOptions::Read(const PreferencesAccessor& preferences) {
  ChainOptions options;
  // Without an interface this reads as false, so the raising read below is skipped and the options
  // keep their defaults.
  options.html = preferences.GetBoolPreference("HTML");
  if (options.html) options.html_base_url = preferences.GetPreference(u"HTMLBaseURL");
  options.sgml = preferences.GetBoolPreference("SGML");
  options.sgml_public_doc_type_id = preferences.GetPreferenceNoThrow(u"SGMLPublicDocTypeID");
  return options;
}

std::string ChainOptions::FindCatalogMarkupScheme(std::u16string_view public_id) {
  std::string path;
  // A failed lookup ends here, so MakeFileURL gets only a path that the catalog supplied.
  if (!SGMLCatalogPrefFile().FindFilePath(public_id, path)) return {};
  return MakeFileURL(path);
}

}  // namespace pellam
