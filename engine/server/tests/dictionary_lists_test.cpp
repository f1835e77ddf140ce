// The dictionary list files beside the program: how they are read, the
// display names the preferences object gives, and the engine's lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/server/available_dictionaries.h"
#include "engine/server/dictionary_display_names.h"
#include "engine/server/dictionary_list_file.h"
#include "engine/variants/engine_profile.h"
#include "platform/com/safearray.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;
using Entry = DictionaryListFile::Entry;

// "医学" and "辞書" in code page 932.
constexpr std::string_view kMedicalSjis = "\x88\xe3\x8a\x77";
constexpr std::string_view kDictionarySjis = "\x8e\xab\x8f\x91";

// The reference build's list files.
constexpr std::u16string_view kTechnicalList = u"TechDictsJCt.hninf";
constexpr std::u16string_view kUserList = u"+UserDictsJCt.hninf";

class ListFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // Opening the stream truncates, so a second Write with the same name replaces the list; the
  // cache test below relies on that.
  void Write(std::u16string_view name, std::string_view bytes) {
    std::ofstream(folder_ / std::u16string(name), std::ios::binary) << bytes;
  }
  fs::path folder_;
};

TEST_F(ListFolder, ReadsFieldsInCodePage932AndSkipsIncompleteLines) {
  // Of eight lines, three become entries. Dropped are those with no tab, nothing at all, an empty
  // file field or an empty name, and the last one, because it has no line end. A carriage return
  // before the line feed is not part of the name, and only the first tab separates, so "Law\tand
  // order" keeps the second.
  const std::string content = "file:///Medical.tdjct\t" + std::string(kMedicalSjis) + "\r\n" +
                              "no tab here\r\n"
                              "\r\n"
                              "\tno file\n"
                              "file:///NoName.tdjct\t\n"
                              "Law.tdjct\tLaw\tand order\n"
                              "file:///Dict.tdjct\t" +
                              std::string(kDictionarySjis) + "\n" +
                              "file:///Unended.tdjct\tnot read";
  Write(u"list.hninf", content);
  EXPECT_EQ(DictionaryListFile::Read(folder_ / "list.hninf", DictionaryListFile::FilePrefix::kKeep),
            (std::vector<Entry>{{u"file:///Medical.tdjct", u"医学"},
                                {u"Law.tdjct", u"Law\tand order"},
                                {u"file:///Dict.tdjct", u"辞書"}}));
  EXPECT_EQ(
      DictionaryListFile::Read(folder_ / "list.hninf", DictionaryListFile::FilePrefix::kStrip),
      (std::vector<Entry>{{u"Medical.tdjct", u"医学"},
                          {u"Law.tdjct", u"Law\tand order"},
                          {u"Dict.tdjct", u"辞書"}}));
  // A missing file is not an error; it reads as an empty list.
  EXPECT_TRUE(
      DictionaryListFile::Read(folder_ / "missing.hninf", DictionaryListFile::FilePrefix::kKeep)
          .empty());
}

TEST_F(ListFolder, DisplayNamesComeFromTheListsOnlyInJapanese) {
  // Both lines name the same dictionary when case is ignored. The first one wins, so "Second" must
  // never appear.
  Write(kTechnicalList, "file:///Medical.tdjct\t" + std::string(kMedicalSjis) +
                            "\r\nfile:///medical.tdjct\tSecond\r\n");
  Write(kUserList, "file:///Own.zdujct\tMine\r\n");
  DictionaryDisplayNames names(JCtEngineProfile(), folder_);
  struct Case {
    const char* what;
    std::u16string actual, expected;
  };
  const Case cases[] = {
      {"technical, Japanese, other folder and case",
       names.TechnicalDictionary(u"C:\\x\\MEDICAL.tdjct", u"Japanese"), u"医学"},
      {"technical, unlisted", names.TechnicalDictionary(u"file:///Law.tdjct", u"Japanese"), u"Law"},
      {"technical, English", names.TechnicalDictionary(u"file:///Medical.tdjct", u"English"),
       u"Medical"},
      {"language test is exact", names.TechnicalDictionary(u"file:///Medical.tdjct", u"japanese"),
       u"Medical"},
      {"user, Japanese", names.UserDictionary(u"Own.zdujct", u"Japanese"), u"Mine"},
      {"user, the list of the other kind is not used",
       names.UserDictionary(u"file:///Medical.tdjct", u"Japanese"), u"Medical"},
      {"system, Japanese", names.SystemDictionary(u"Japanese"), u"Halvorn J to Ct システム辞書"},
      {"system, English", names.SystemDictionary(u""), u"Halvorn J to Ct System Dictionary"},
      {"example sentences, Japanese", names.UserTmaFile(u"Japanese"), u"事例文ファイル（標準）"},
      {"example sentences, other", names.UserTmaFile(u"Spanish"), u"User TMA File (Default)"},
      {"other kinds", names.OtherDictionary(u"file:///Pre.sef"), u"Pre"},
      {"lone surrogate through the ANSI code page",
       names.OtherDictionary(std::u16string(u"a\xD800.x")), u"a\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST_F(ListFolder, DisplayNameCachesStayOnceFilledAndRetryWhileEmpty) {
  DictionaryDisplayNames names(JCtEngineProfile(), folder_);
  // The order of steps matters. With no list file yet, the lookup falls back to the bare name, and
  // that empty list must not be kept.
  EXPECT_EQ(names.UserDictionary(u"Own.zdujct", u"Japanese"), u"Own");
  Write(kUserList, "Own.zdujct\tMine\n");
  EXPECT_EQ(names.UserDictionary(u"Own.zdujct", u"Japanese"), u"Mine");
  // The list was filled by the lookup before, so this change goes unseen for the life of the
  // object.
  Write(kUserList, "Own.zdujct\tChanged\n");
  EXPECT_EQ(names.UserDictionary(u"Own.zdujct", u"Japanese"), u"Mine");
}

// Stricter than a plain read: clients get a one-dimensional array with lower bound 0 whose
// elements are VARIANTs holding BSTRs, and each of these is checked. The bound starts at -1 so
// that an unwritten result shows.
std::vector<std::u16string> NamesOf(const VARIANT& v) {
  std::vector<std::u16string> out;
  EXPECT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(SafeArrayGetDim(v.parray), 1u);
  LONG lower = -1;
  EXPECT_EQ(SafeArrayGetLBound(v.parray, 1, &lower), S_OK);
  EXPECT_EQ(lower, 0);
  SafeArrayDataLock data(v.parray);
  for (const VARIANT& element : data.Elements<VARIANT>()) {
    EXPECT_EQ(element.vt, VT_BSTR);
    out.emplace_back(BstrView(element.bstrVal));
  }
  return out;
}

TEST_F(ListFolder, AvailableDictionariesByKind) {
  // The middle line has no tab and is skipped, while the entries around it stay in file order with
  // their prefixes as written.
  Write(kTechnicalList, "file:///Medical.tdjct\tMedical\nbroken line\nLaw.tdjct\t" +
                            std::string(kMedicalSjis) + "\n");
  Write(kUserList, "file:///Own.zdujct\tMine\n");
  AvailableDictionaries available(JCtEngineProfile(), folder_);
  struct Case {
    long kind;
    std::vector<std::u16string> expected;
  };
  // Kinds are compared as whole values, not as bit flags. 66 is 64 + 2 and so contains the user
  // kind, 2, yet it gives nothing; the same holds for -2, which has that bit set too.
  const Case cases[] = {
      {AvailableDictionaries::kUserDictionaries, {u"file:///Own.zdujct"}},
      {AvailableDictionaries::kTmaFiles, {u"file:///_PellamUser.zdmjct"}},
      {AvailableDictionaries::kTechnicalDictionaries, {u"file:///Medical.tdjct", u"Law.tdjct"}},
      {0, {}},
      {1, {}},
      {8, {}},
      {16, {}},
      {32, {}},
      {66, {}},
      {-2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Variant names;
    // Starts with a type that no result has, so an empty answer passes only if the call really
    // sets VT_EMPTY. The error code starts at -1 for the same reason.
    names->vt = VT_I4;
    int error_code = -1;
    EXPECT_EQ(available.GetAvailableDictionaries(c.kind, names.get(), &error_code), S_OK);
    EXPECT_EQ(error_code, 0);
    // Nothing to list is reported as VT_EMPTY with S_OK and error code 0, not as an array of
    // length zero.
    if (c.expected.empty()) {
      EXPECT_EQ(names.vt(), VT_EMPTY);
    } else {
      EXPECT_EQ(NamesOf(*names), c.expected);
    }
  }
}

TEST_F(ListFolder, AvailableDictionariesWithoutListFiles) {
  AvailableDictionaries available(JCtEngineProfile(), folder_);
  Variant names;
  int error_code = -1;
  EXPECT_EQ(available.GetAvailableDictionaries(2, names.get(), &error_code), S_OK);
  EXPECT_EQ(names.vt(), VT_EMPTY);
  EXPECT_EQ(error_code, 0);
  // The example-sentence file is listed even in an empty folder, since its name does not come from
  // a list file.
  EXPECT_EQ(available.GetAvailableDictionaries(4, names.Receive(), &error_code), S_OK);
  EXPECT_EQ(NamesOf(*names), std::vector<std::u16string>{u"file:///_PellamUser.zdmjct"});

  Write(kUserList, "file:///Late.zdujct\tLate\n");
  // The same object answered this kind with nothing a moment ago. An empty answer is therefore not
  // remembered, and a list that arrives later is picked up.
  EXPECT_EQ(available.List(2), std::vector<std::u16string>{u"file:///Late.zdujct"});
}

}  // namespace
}  // namespace pellam::engine
