// The style store over a real (sandboxed) registry: records saved, listed,
// loaded, stamped, renamed and deleted, direct and composite.
#include "framework/styles/style_store.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/styles/file_time_text.h"
#include "framework/styles/style_engine_titles.h"
#include "framework/styles/tests/style_test_objects.h"
#include "interfaces/engine_pairs.h"
#include "platform/sys/time.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

using testing::CompositePreferences;
using testing::RecordPreferences;

// These overloads give the store the plain IUnknown it takes. The cast picks one interface as the
// way there, since a class with several COM interfaces has no single IUnknown base to convert to.
IUnknown* U(const ComPtr<RecordPreferences>& prefs) {
  return static_cast<ITranslationPreferences2*>(prefs.Get());
}
IUnknown* U(const ComPtr<CompositePreferences>& prefs) {
  return prefs->Identity();
}

// A direct engine's title, so records go under exactly this key and no leg routing takes part.
constexpr std::string_view kTitle = "Pellam2020 J to Ct Translation Engine 11.0";
constexpr std::u16string_view kProductKey = u"Software\\Halvorn_Corp\\PellamV21";

// Both hives are cleared after each test. A product key left in HKEY_LOCAL_MACHINE would give
// stamps to a test that expects none, and left-over records would show up in the lists.
class StyleStoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp");
    RegDeleteTree(HKEY_LOCAL_MACHINE, u"Software\\Halvorn_Corp");
  }
  HKEY parent() const { return engines_.key(); }
  // One value is enough to tell records apart: a test reads it back to see whose record was
  // loaded.
  static ComPtr<RecordPreferences> Style(std::u16string value) {
    auto prefs = MakeComObject<RecordPreferences>();
    prefs->values[u"Dictionary_0"] = std::move(value);
    return prefs;
  }
  // Looks into the registry without going through the store, so routing and deletion are checked
  // independently. A missing engine key and a missing value both answer nullopt.
  std::optional<std::vector<BYTE>> Record(std::string_view title, std::u16string_view id) const {
    auto key = RegKey::Open(parent(), ToUtf16(title));
    return key ? key->ReadBinary(id) : std::nullopt;
  }

  TranslationEnginePrefsFile engines_;
};

TEST_F(StyleStoreTest, SavedStylesAreListedLoadedAndStamped) {
  // Saved out of order on purpose. Each record holds its own id as its value, so the load of "b"
  // below can be told from a load of another style.
  for (const char* id : {"b", "", "A"}) {
    ASSERT_EQ(SaveEnginePrefs(U(Style(ToUtf16(id))), parent(), kTitle, id, true), S_OK);
  }
  EXPECT_EQ(GetEngineStyleNames(parent(), kTitle), (std::vector<std::string>{"", "A", "b"}));

  auto fresh = MakeComObject<RecordPreferences>();
  LoadEnginePrefs(U(fresh), parent(), kTitle, "b");
  EXPECT_EQ(fresh->loads, 1);
  EXPECT_EQ(fresh->Value(u"Dictionary_0"), u"b");
  const std::u16string created = fresh->Value(kCreatedStamp);
  ASSERT_FALSE(created.empty());
  // The first stamped save writes one text into both stamps.
  EXPECT_EQ(fresh->Value(kLastSavedStamp), created);
  const std::int64_t created_ticks = StringToFileTime(ToUtf8(created));
  EXPECT_GT(created_ticks, 0);
  EXPECT_LE(created_ticks, FileTimeNowTicks());

  // A later save keeps the creation stamp; without stamping nothing moves.
  fresh->values[std::u16string(kLastSavedStamp)] = u"0:1";
  // The planted "0:1" reads as a single tick, far before `created_ticks`, so the comparison of the
  // last-save stamp passes only if this save replaced it.
  ASSERT_EQ(SaveEnginePrefs(U(fresh), parent(), kTitle, "b", true), S_OK);
  EXPECT_EQ(fresh->Value(kCreatedStamp), created);
  EXPECT_GE(StringToFileTime(ToUtf8(fresh->Value(kLastSavedStamp))), created_ticks);
  fresh->values[std::u16string(kLastSavedStamp)] = u"0:1";
  ASSERT_EQ(SaveEnginePrefs(U(fresh), parent(), kTitle, "b", false), S_OK);
  // A new object is used so that the stamps come from the stored record and not from the values
  // still in `fresh`.
  auto again = MakeComObject<RecordPreferences>();
  LoadEnginePrefs(U(again), parent(), kTitle, "b");
  EXPECT_EQ(again->Value(kLastSavedStamp), u"0:1");
  EXPECT_EQ(again->Value(kCreatedStamp), created);
}

TEST_F(StyleStoreTest, ListsPutTheDefaultFirstAndSortAsTheRegistryCompares) {
  // No engine key exists yet: the default style is listed all the same, while a null parent gives
  // an empty list.
  EXPECT_EQ(GetEngineStyleNames(parent(), kTitle), (std::vector<std::string>{""}));
  EXPECT_TRUE(GetEngineStyleNames(nullptr, kTitle).empty());
  // Byte order would put "Ｂ" (EF BC A2) before "ａ" (EF BD 81).
  for (const char* id : {"Ｂ", "c", "ａ"}) {
    ASSERT_EQ(SaveEnginePrefs(U(Style(u"x")), parent(), kTitle, id, false), S_OK);
  }
  // Upper-casing turns "ａ" (U+FF41) into U+FF21, which comes before "Ｂ" (U+FF22); "c" becomes
  // U+0043 and leads both. Without the upper-casing "Ｂ" would come before "ａ".
  EXPECT_EQ(GetEngineStyleNames(parent(), kTitle), (std::vector<std::string>{"", "c", "ａ", "Ｂ"}));
  EXPECT_EQ(CompareStyleIds("ａ", "Ａ"), 0);
  EXPECT_NE(CompareStyleIds("表", "衣"), 0);  // double-byte names stay apart
}

TEST_F(StyleStoreTest, CompositeTitlesListTheirEnglishJapaneseLeg) {
  // Each engine gets a single style with its own id, so the list shows which engine's key was
  // read.
  ASSERT_EQ(SaveEnginePrefs(U(Style(u"je")), parent(), kJapaneseToEnglishTitle, "je", false), S_OK);
  ASSERT_EQ(SaveEnginePrefs(U(Style(u"ej")), parent(), kEnglishToJapaneseTitle, "ej", false), S_OK);
  const std::string composite(kCompositeEngineTitle);
  // The first three suffixes lead to one of the two engines. "[Korean/Japanese]" has no
  // English-Japanese leg and the bare title has no pair at all, so both list only the default.
  struct Case {
    const char* suffix;
    std::vector<std::string> names;
  } cases[] = {
      {"[Japanese/French]", {"", "je"}},
      {"[ChineseS/English]", {"", "je"}},
      {"[French/Japanese]", {"", "ej"}},
      {"[Korean/Japanese]", {""}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    EXPECT_EQ(GetEngineStyleNames(parent(), composite + c.suffix), c.names);
  }
}

TEST_F(StyleStoreTest, CompositeLegsRouteToTheirEngineKeys) {
  auto composite =
      MakeComObject<CompositePreferences>(u"Korean to Japanese", u"Japanese to English");
  composite->input->values[u"k"] = u"korean";
  composite->output->values[u"k"] = u"english";
  // Only the "Japanese to English" leg is written. The Korean leg is dropped, and the title passed
  // in is not used for a composite.
  ASSERT_EQ(SaveEnginePrefs(U(composite), parent(), "ignored", "s", false), S_OK);
  EXPECT_TRUE(Record(kJapaneseToEnglishTitle, u"s"));
  EXPECT_FALSE(Record("Pellam2020 K to J Translation Engine 2.0", u"s"));
  EXPECT_FALSE(Record("ignored", u"s"));

  // Stored through the direct engine, because saving a composite does not write its Chinese leg.
  // Loading does read that leg, which the next composite shows: its input comes from this record
  // and its output from the one saved above.
  ASSERT_EQ(SaveEnginePrefs(U(Style(u"cs")), parent(), "Pellam2020 Cs to J Translation Engine 11.0",
                            "s", false),
            S_OK);
  auto loaded =
      MakeComObject<CompositePreferences>(u"ChineseS to Japanese", u"Japanese to English");
  LoadEnginePrefs(U(loaded), parent(), "ignored", "s");
  EXPECT_EQ(loaded->input->Value(u"Dictionary_0"), u"cs");
  EXPECT_EQ(loaded->output->Value(u"k"), u"english");

  // Neither leg is in the load lists, so nothing is read even though a style "s" exists under the
  // Japanese to English engine.
  auto unknown = MakeComObject<CompositePreferences>(u"Korean to Japanese", u"Japanese to Russian");
  unknown->input->values[u"kept"] = u"1";
  LoadEnginePrefs(U(unknown), parent(), "ignored", "s");
  EXPECT_EQ(unknown->input->loads + unknown->output->loads, 0);
  EXPECT_EQ(unknown->input->Value(u"kept"), u"1");
}

TEST_F(StyleStoreTest, AMissingRecordStampsWithTheProductKeyTime) {
  auto prefs = Style(u"defaults");
  // With no record and no product key there is no time to stamp with, and the preferences stay as
  // they are.
  LoadEnginePrefs(U(prefs), parent(), kTitle, "none");
  EXPECT_EQ(prefs->Value(kCreatedStamp), u"");  // no product key: no stamp

  auto product = RegKey::Create(HKEY_LOCAL_MACHINE, kProductKey);
  ASSERT_TRUE(product);
  ASSERT_EQ(product->WriteDword(u"touched", 1), ERROR_SUCCESS);
  LoadEnginePrefs(U(prefs), parent(), kTitle, "none");
  // The record is still missing, so only the stamps change: Load is not called and the values
  // stay. Both stamps come from the one last-write time of the product key.
  EXPECT_EQ(prefs->loads, 0);
  EXPECT_EQ(prefs->Value(u"Dictionary_0"), u"defaults");
  EXPECT_GT(StringToFileTime(ToUtf8(prefs->Value(kCreatedStamp))), 0);
  EXPECT_EQ(prefs->Value(kLastSavedStamp), prefs->Value(kCreatedStamp));
}

TEST_F(StyleStoreTest, ARecordLongerThanAnyEngineTakesIsLeftUnread) {
  // An empty style followed by more bytes than a record may hold: read, it
  // would load as the empty style.
  std::vector<BYTE> oversized(std::size_t{StyleRecord::kMaxBytes} + 1, 0xAA);
  std::fill_n(oversized.begin(), 4, BYTE{0});
  auto key = RegKey::Create(parent(), ToUtf16(kTitle));
  ASSERT_TRUE(key);
  // Planted directly in the registry. At kMaxBytes + 1 bytes it is the smallest size that the
  // check in ReadStyleRecord turns away.
  ASSERT_EQ(key->WriteBinary(u"big", oversized), ERROR_SUCCESS);
  auto prefs = Style(u"kept");
  EXPECT_FALSE(LoadEnginePrefsFromKey(U(prefs), parent(), kTitle, "big"));
  // Zero loads tells a record left unread from one that was handed over and refused.
  EXPECT_EQ(prefs->loads, 0);
  EXPECT_EQ(prefs->Value(u"Dictionary_0"), u"kept");
}

TEST_F(StyleStoreTest, SaveFailuresReachTheCallerAndKeepTheOldRecord) {
  ASSERT_EQ(SaveEnginePrefs(U(Style(u"old")), parent(), kTitle, "s", false), S_OK);
  const auto before = Record(kTitle, u"s");
  auto failing = Style(u"new");
  failing->fail_save = STG_E_MEDIUMFULL;
  // The very code the object failed with must come back. The failure happens before the engine key
  // is opened, so the stored bytes still equal the copy taken before.
  EXPECT_EQ(SaveEnginePrefs(U(failing), parent(), kTitle, "s", false), STG_E_MEDIUMFULL);
  EXPECT_EQ(Record(kTitle, u"s"), before);
  EXPECT_EQ(SaveEnginePrefs(U(Style(u"x")), nullptr, kTitle, "s", false), E_POINTER);
}

TEST_F(StyleStoreTest, RenameSavesTheNewRecordBeforeDeletingTheOld) {
  ASSERT_EQ(SaveEnginePrefs(U(Style(u"v")), parent(), kTitle, "old", false), S_OK);
  auto failing = Style(u"v");
  failing->fail_save = E_FAIL;
  // The save fails first, so the deletion is never reached: the old record is still there and no
  // new one appears.
  EXPECT_EQ(RenameEnginePrefs(U(failing), parent(), kTitle, "old", "new"), E_FAIL);
  EXPECT_TRUE(Record(kTitle, u"old"));
  EXPECT_FALSE(Record(kTitle, u"new"));

  ASSERT_EQ(RenameEnginePrefs(U(Style(u"v")), parent(), kTitle, "old", "new"), S_OK);
  EXPECT_FALSE(Record(kTitle, u"old"));
  EXPECT_TRUE(Record(kTitle, u"new"));

  // Ids differing in letter case only are one registry value: it stays.
  ASSERT_EQ(SaveEnginePrefs(U(Style(u"w")), parent(), kTitle, "ａ", false), S_OK);
  // The two ids compare equal, so the single value is overwritten and the deletion is skipped. Had
  // it run, the load below would find no record; "w2" shows that the rewrite took place.
  ASSERT_EQ(RenameEnginePrefs(U(Style(u"w2")), parent(), kTitle, "ａ", "Ａ"), S_OK);
  auto loaded = MakeComObject<RecordPreferences>();
  EXPECT_TRUE(LoadEnginePrefsFromKey(U(loaded), parent(), kTitle, "Ａ"));
  EXPECT_EQ(loaded->Value(u"Dictionary_0"), u"w2");
}

TEST_F(StyleStoreTest, DeleteRemovesOneRecordAndToleratesMissingOnes) {
  ASSERT_EQ(SaveEnginePrefs(U(Style(u"v")), parent(), kTitle, "s", false), S_OK);
  EXPECT_EQ(DeleteEnginePrefs(parent(), kTitle, "s"), S_OK);
  EXPECT_FALSE(Record(kTitle, u"s"));
  // Here the engine key exists and only the value is missing; in the next call the key itself is
  // missing. Both count as deleted.
  EXPECT_EQ(DeleteEnginePrefs(parent(), kTitle, "s"), S_OK);
  EXPECT_EQ(DeleteEnginePrefs(parent(), "no such engine", "s"), S_OK);
}

TEST_F(StyleStoreTest, SuiteEnginesAreStoredUnderTheirFullNames) {
  for (const EnginePair& pair : kEnginePairs) {
    const std::string direction = EngineLanguagePair(pair);
    const std::string_view title = StyleEngineTitle(direction);
    // Pairs without a style engine answer an empty title and are passed over. For the others the
    // title must equal the engine's full name, or styles would be kept under a key that does not
    // bear the engine's name.
    if (!title.empty()) {
      EXPECT_EQ(title, EngineFullName(pair)) << direction;
    }
  }
}

}  // namespace
}  // namespace pellam::framework
