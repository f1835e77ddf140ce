/*
 * Maps kinds and language pairs to fixed texts and sets of kinds, and turns a dictionary reference
 * into the name shown for it. GetDictionaryDisplayName strips the URL prefix, asks the preferences
 * object which kind the bare name belongs to, and lets the answer pick the engine's naming method.
 * FallbackDisplayName works mainly from the reference's own text; it steps in when the object has
 * no naming interface, or when no test recognises a name that has a suffix. The tables are
 * constant and nothing is remembered between calls.
 */
#include "styles/app/user_data_kinds.h"

#include <array>

#include "common/style/dictionary_name.h"
#include "common/style/preferences_accessor.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace pellam::styles {
namespace {

constexpr std::u16string_view kFileUrl = u"file:///";
constexpr std::u16string_view kBuiltinUrl = u"builtin://";

struct KindNames {
  LONG kind;
  std::u16string_view english;
  std::u16string_view japanese;
};
// Searched by kind value, so the order of the rows does not matter.
constexpr std::array<KindNames, 8> kKindNames{{
    {kSystemDictionaries, u"System Dictionaries", u"システム辞書"},
    {kUserDictionaries, u"User Dictionaries", u"ユーザ辞書"},
    {kTmaFiles, u"TMA Files", u"事例文ファイル"},
    {kSefFiles, u"Sentence End Finder Files", u"文末判定条件ファイル"},
    {kPreEditFiles, u"Pre-Edit Files", u"原文置換条件ファイル"},
    {kPostEditFiles, u"Post-Edit Files", u"訳文置換条件ファイル"},
    {kTechnicalDictionaries, u"Technical Dictionaries", u"専門辞書"},
    {kLearningFiles, u"Learning Files", u"学習データ"},
}};

// These pairs get example-sentence files besides user and technical dictionaries. Case and spacing
// must match exactly; a pair found in neither list gets user dictionaries alone.
constexpr std::string_view kPivotPairs[] = {
    "English to Japanese",  "Japanese to English",  "Japanese to ChineseS", "Japanese to ChineseT",
    "ChineseS to Japanese", "ChineseT to Japanese", "Japanese to Korean",   "Korean to Japanese"};
constexpr std::string_view kEuropeanPairs[] = {
    "English to French",  "French to English",  "English to German",     "German to English",
    "English to Italian", "Italian to English", "English to Portuguese", "Portuguese to English",
    "English to Spanish", "Spanish to English"};

// The length is deduced from the array, so a pair can be added to a list without changing a count.
template <std::size_t N>
bool OneOf(std::string_view pair, const std::string_view (&pairs)[N]) {
  for (std::string_view p : pairs) {
    if (p == pair) return true;
  }
  return false;
}

using NameCall = HRESULT (IDictionaryNameInfo::*)(BSTR, BSTR, BSTR*);

// The naming methods share one signature, so a member pointer chooses between them and the string
// handling is written once. A failing call gives an empty name, not the reference.
std::u16string CallName(IDictionaryNameInfo* names, NameCall call, std::u16string_view reference,
                        int ui_index) {
  Bstr file(reference);
  Bstr language(ui_index == 1 ? u"Japanese" : u"English");
  Bstr name;
  if (FAILED((names->*call)(file.Get(), language.Get(), name.Receive()))) return {};
  return std::u16string(name.view());
}

}  // namespace

std::u16string UserDataKindName(LONG kind, int ui_index) {
  for (const KindNames& k : kKindNames) {
    // Compares the whole value, so a combination of kind bits matches no row and ends in the empty
    // name.
    if (k.kind == kind) return std::u16string(ui_index == 0 ? k.english : k.japanese);
  }
  return {};
}

LONG UserDataKindsOfPair(std::string_view pair) {
  if (OneOf(pair, kPivotPairs)) return kUserDictionaries | kTmaFiles | kTechnicalDictionaries;
  if (OneOf(pair, kEuropeanPairs)) return kUserDictionaries | kTechnicalDictionaries;
  return kUserDictionaries;
}

std::vector<std::u16string> UserDataExtensionsOfPair(std::string_view pair) {
  if (pair == "English to Japanese") return {u".TD", u".ZDUEJ", u".ZDMEJ"};
  if (pair == "Japanese to English") return {u".JAT", u".JAU", u".TMP"};
  return {};
}

std::u16string_view StripFileUrlPrefix(std::u16string_view reference) {
  if (reference.starts_with(kFileUrl)) reference.remove_prefix(kFileUrl.size());
  return reference;
}

std::u16string_view StripBuiltinUrlPrefix(std::u16string_view reference) {
  if (reference.starts_with(kBuiltinUrl)) reference.remove_prefix(kBuiltinUrl.size());
  return reference;
}

std::u16string GetDictionaryDisplayName(IDispatch* preferences, std::u16string_view reference,
                                        int ui_index) {
  ComPtr<IDictionaryNameInfo> names;
  // Null preferences leave `names` null too, which leads to the fallback below.
  if (preferences) {
    preferences->QueryInterface(IID_IDictionaryNameInfo,
                                reinterpret_cast<void**>(names.GetAddressOf()));
  }
  if (!names) return FallbackDisplayName(reference, preferences, ui_index);
  // Noted before the prefixes go, because the bare name no longer tells. The kind tests take the
  // bare name, while the naming call at the end gets the full reference.
  const bool builtin = reference.starts_with(kBuiltinUrl);
  const std::u16string_view bare = StripFileUrlPrefix(StripBuiltinUrlPrefix(reference));
  try {
    const PreferencesAccessor style(preferences);
    NameCall call = nullptr;
    if (style.IsSystemDictionaryName(bare)) {
      call = builtin ? &IDictionaryNameInfo::GetPrettySystemDictName
                     : &IDictionaryNameInfo::GetPrettyTechDictName;
    } else if (style.IsTechnicalDictionaryName(bare)) {
      call = &IDictionaryNameInfo::GetPrettyTechDictName;
    } else if (style.IsUserDictionaryName(bare)) {
      call = &IDictionaryNameInfo::GetPrettyUserDictName;
    } else if (style.IsTMADictionaryName(bare)) {
      call = &IDictionaryNameInfo::GetPrettyUserTMAName;
    } else if (style.IsSEFDictionaryName(bare)) {
      call = &IDictionaryNameInfo::GetPrettySEFDictName;
    } else if (style.IsPreEditDictionaryName(bare)) {
      call = &IDictionaryNameInfo::GetPrettyPreDictName;
    } else if (style.IsPostEditDictionaryName(bare)) {
      // A suffix that no test recognised goes to the fallback; a name without any suffix is
      // treated as a user dictionary.
      call = &IDictionaryNameInfo::GetPrettyPostDictName;
    } else if (!DictionaryName::Suffix(reference).empty()) {
      return FallbackDisplayName(reference, preferences, ui_index);
    } else {
      call = &IDictionaryNameInfo::GetPrettyUserDictName;
    }
    return CallName(names.Get(), call, reference, ui_index);
  } catch (...) {
    return {};
  }
}

std::u16string FallbackDisplayName(std::u16string_view reference, IDispatch* preferences,
                                   int ui_index) {
  // These two returns come before any use of the preferences, so a reference that is not built in
  // gets its name even when they are null.
  if (reference.starts_with(kFileUrl)) return std::u16string(StripFileUrlPrefix(reference));
  if (!reference.starts_with(kBuiltinUrl)) return std::u16string(reference);
  const std::u16string_view rest = StripBuiltinUrlPrefix(reference);
  try {
    const PreferencesAccessor style(preferences);
    if (style.IsSystemDictionaryName(rest)) return std::u16string(DictionaryName::BaseName(rest));
    if (style.IsUserDictionaryName(rest)) {
      return ui_index == 0 ? u"The User Dictionary" : u"ユーザ辞書";
    }
    if (style.IsTMADictionaryName(rest)) return ui_index == 0 ? u"The TMA" : u"事例文ファイル";
  } catch (...) {
    // A style that cannot tell keeps the reference as its name.
  }
  return std::u16string(reference);
}

}  // namespace pellam::styles
