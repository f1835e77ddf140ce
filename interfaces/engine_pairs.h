// The identities of the engine server programs, one row per language pair:
// program and type-library names, GUIDs, languages, the editors that go
// with each engine and its user-data names. Every program that registers,
// finds or describes an engine server reads them from here. Immutable
// constants; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/base/guid.h"
#include "platform/com/interface_descriptor.h"

namespace pellam {

// Shared by every engine server (the version is each row's default).
inline constexpr std::string_view kEngineFamilyName = "Pellam2020";
inline constexpr std::string_view kEngineMajorVersion = "11.0";
inline constexpr WORD kEngineLibraryMajor = 11;
inline constexpr WORD kEngineLibraryMinor = 0;

struct EnginePair {
  std::string_view program;  // "P21JCtTranslationEngine", also the named mutex
  std::string_view library;  // type library, "HNJCtTranslationEngineLib"
  GUID libid;
  CLSID engine_clsid;       // coclass TranslationEngine
  CLSID preferences_clsid;  // coclass TranslationPreferences
  std::string_view source_language;
  std::string_view target_language;
  std::string_view short_tag;           // "J to Ct"
  bool listed;                          // registered under "TranslationEngines"
  std::string_view preferences_editor;  // ProgIDs of the editors, empty when none
  std::string_view dictionary_browser;
  std::string_view user_dictionary_editor;
  std::string_view tma_editor;
  std::string_view pair_suffix;       // "jct"; empty for pairs without user data
  std::string_view user_data_folder;  // "JCtTranslation"; empty likewise
  // Whether the engine offers dictionary browsing and alternate words; the
  // type library of a pair without them declares none of their interfaces.
  bool dictionary_interfaces = true;
  std::string_view version = kEngineMajorVersion;  // "11.0"
  WORD library_major = kEngineLibraryMajor;        // of the type library
};

inline constexpr std::string_view kDictionaryBrowserLight = "P21DictionaryBrowserLight.Application";
inline constexpr std::string_view kJxCDictionaryBrowser = "P21JxCDictionaryBrowser.Application";
inline constexpr std::string_view kMultiTmaEditor = "P21MultiTMAEditor.Application";

inline constexpr EnginePair kEnginePairs[] = {
    {"P21JCtTranslationEngine", "HNJCtTranslationEngineLib",
     MakeGuid("8A2FF519-880A-4AA3-8B80-CE9897EB07EC"),
     MakeGuid("FBDC0D8B-52B3-44B0-B9F4-129502656039"),
     MakeGuid("9DBC6DD2-7BDC-42A8-88D5-B2405627E631"), "Japanese", "ChineseT", "J to Ct", true, "",
     kDictionaryBrowserLight, kJxCDictionaryBrowser, kMultiTmaEditor, "jct", "JCtTranslation"},
    {"P21CtJTranslationEngine", "HNCtJTranslationEngineLib",
     MakeGuid("92D62622-7073-4303-97AB-1EDB1D524994"),
     MakeGuid("6B8F4076-EDD5-452E-A500-A026BB45BA0A"),
     MakeGuid("20F7411E-0C82-4CDC-AC37-9B5AE2B28715"), "ChineseT", "Japanese", "Ct to J", true, "",
     kDictionaryBrowserLight, kJxCDictionaryBrowser, kMultiTmaEditor, "ctj", "CtJTranslation"},
    {"P21CsJTranslationEngine", "HNCsJTranslationEngineLib",
     MakeGuid("C590E5D3-6688-47DE-889F-FF77109F4FCF"),
     MakeGuid("E7AE06C0-5C36-4A23-BC11-818E689D41A7"),
     MakeGuid("784DED23-B3A7-4D69-A5ED-D7093F688627"), "ChineseS", "Japanese", "Cs to J", true, "",
     kDictionaryBrowserLight, kJxCDictionaryBrowser, kMultiTmaEditor, "csj", "CsJTranslation"},
    {"P21JCsTranslationEngine", "HNJCsTranslationEngineLib",
     MakeGuid("FFCF802E-2015-4AC4-9144-3640476DAB0A"),
     MakeGuid("2503599A-3E9E-4055-9E34-E7F794FEEB4C"),
     MakeGuid("81299738-20B0-4B93-A402-46059E3A94AD"), "Japanese", "ChineseS", "J to Cs", true, "",
     kDictionaryBrowserLight, kJxCDictionaryBrowser, kMultiTmaEditor, "jcs", "JCsTranslation"},
    {"P21CsETranslationEngine", "HNCsETranslationEngineLib",
     MakeGuid("715B6E6D-8873-4D0F-91C2-70DF1F1767F4"),
     MakeGuid("B62DBAFB-A59E-4AFB-828F-B91133CFBC76"),
     MakeGuid("A81023E3-AF85-4662-8969-534D14890180"), "ChineseS", "English", "Cs to E", false, "",
     kDictionaryBrowserLight, "", "", "cse", ""},
    {"P21CsCtTranslationEngine", "HNCsCtTranslationEngineLib",
     MakeGuid("F41AB539-FC4D-4414-B23F-19E44F0E1C46"),
     MakeGuid("AEEC9DA9-D90F-4E25-9F93-FDE1927131FB"),
     MakeGuid("900786BD-4455-4C5D-AD1A-D1073E51C743"), "ChineseS", "ChineseT", "Cs to Ct", false,
     "", "", "", "", "", "", false},
    {"P21CtCsTranslationEngine", "HNCtCsTranslationEngineLib",
     MakeGuid("5EBC019F-F760-4EF7-89CE-9A8D542F0C5E"),
     MakeGuid("E505128E-DA08-48DC-8D46-167B6637B9D8"),
     MakeGuid("9727BEBD-0C5F-4A6D-B5A8-0C9753227BC3"), "ChineseT", "ChineseS", "Ct to Cs", false,
     "", "", "", "", "", "", false},
};

// The engines from outside the suite that the suite works with, served by
// stand-ins of our own built from the same engine-server code.
inline constexpr std::string_view kEJTmaEditor = "P21EJTMAEditor.Application";
inline constexpr std::string_view kJETmaEditor = "P21JETMAEditor.Application";
// One user-dictionary editor and one options editor serve both directions.
inline constexpr std::string_view kEJDictionaryEditor = "P21EJDictionaryEditor.Application";
inline constexpr std::string_view kEJPreferencesEditor = "P21EJPreferencesEditor.Application";

inline constexpr EnginePair kOutsideEnginePairs[] = {
    {"P21EJTranslationEngine", "HNEJTranslationEngineLib",
     MakeGuid("3C0F6B52-4E1D-4B7A-9A34-61D2E8F0A1C7"),
     MakeGuid("B7E2A4D9-1F3C-4E85-8D26-95C0F7A3B412"),
     MakeGuid("5D9A1E63-7C2B-4F08-A1E4-2B8C6D0F9E35"), "English", "Japanese", "E to J", true,
     kEJPreferencesEditor, kDictionaryBrowserLight, kEJDictionaryEditor, kEJTmaEditor, "ej",
     "EJTranslation", true, "17.0", 17},
    {"P21JETranslationEngine", "HNJETranslationEngineLib",
     MakeGuid("9E4B7C21-3A6D-4D5F-B8E0-7F1A2C9D4B68"),
     MakeGuid("E1A8D3F6-5B2C-4A97-9C14-3D6E8B0F2A59"),
     MakeGuid("2F7C9B14-8D3E-4B61-A5F2-C0E9D7A1B386"), "Japanese", "English", "J to E", true,
     kEJPreferencesEditor, kDictionaryBrowserLight, kEJDictionaryEditor, kJETmaEditor, "je",
     "JETranslation", true, "17.0", 17},
};

// The row of `program` (exact name) in either table; null when there is none.
const EnginePair* FindEnginePair(std::string_view program);

// The row an engine is named by: its ProgID, with or without ".1", for any
// row, or its language pair ("ChineseS to Japanese") for a listed row; null
// when none is. Pairs that only the composite engine serves have no row.
const EnginePair* FindEngineByName(std::string_view name);

// "P21JCtTranslationEngine.TranslationEngine" (register and report it with ".1" too).
std::string EngineProgId(const EnginePair& pair);
// "Japanese to ChineseT".
std::string EngineLanguagePair(const EnginePair& pair);
// "Pellam2020 J to Ct Translation Engine" and with the row's version appended.
std::string EngineVersionIndependentFullName(const EnginePair& pair);
std::string EngineFullName(const EnginePair& pair);

// The pair's type library: every shared engine interface (without the
// dictionary-browsing and alternate-word ones for a pair that has none), and
// the coclasses TranslationEngine and TranslationPreferences with the pair's
// CLSIDs.
const TypeLibraryDescriptor& EngineTypeLibrary(const EnginePair& pair);

// Registers the shared interfaces' descriptors, the composite engine's and
// the engine locator's among them (for proxies and IDispatch), and the type
// libraries of every pair; call once per process, more is harmless.
void RegisterEngineInterfaces();

}  // namespace pellam
