#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/server/tests/engine_binding_fixture.h"
#include "engine/server/user_data_paths.h"
#include "engine/server/user_tma.h"
#include "platform/com/class_factory.h"
#include "platform/registry/reg_key.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;

constexpr CLSID kSearchClsid = MakeGuid("5C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F");

// What the search server of these tests answers.
struct SearchScript {
  LONG open_result = 1;
  HRESULT search_result = S_OK;
  std::u16string translation;
  LONG score = -1;
  int searches = 0;
};
SearchScript g_script;

class FakeSearch final : public ComObject<FakeSearch, DispatchImpl<IExampleSentenceSearch>> {
 public:
  HRESULT Open(BSTR, LONG* result) override {
    *result = g_script.open_result;
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }
  HRESULT Search(BSTR, BSTR, BSTR, BSTR* translation, LONG* score) override {
    ++g_script.searches;
    if (FAILED(g_script.search_result)) return g_script.search_result;
    SysFreeString(*translation);
    *translation = AllocBstr(g_script.translation);
    *score = g_script.score;
    return S_OK;
  }
};

// Registers the search server in this process under its ProgID, and makes
// the example-sentence file the engine opens.
class ExampleSentenceTest : public EngineBindingTest {
 protected:
  void SetUp() override {
    g_script = {};
    static const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(joined));
    auto key = RegKey::Create(HKEY_CURRENT_USER,
                              u"Software\\Classes\\P21MultiTMASearch.Application\\CLSID");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteString(u"", GuidToU16String(kSearchClsid)), ERROR_SUCCESS);
    auto factory = MakeComObject<ClassFactory<FakeSearch>>();
    ASSERT_EQ(CoRegisterClassObject(kSearchClsid, factory->Identity(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    // Objects of earlier tests may have taken the process's lock count to zero,
    // which suspends the class objects registered here.
    CoResumeClassObjects();
    file_ = fs::path(GetUserDataFolder("JCtTranslation\\TMA")) / "_PellamUser.zdmjct";
    std::ofstream(file_) << "examples";
  }
  void TearDown() override {
    EngineBindingTest::TearDown();
    CoRevokeClassObject(cookie_);
    fs::remove(file_);
  }
  DWORD cookie_ = 0;
  fs::path file_;
};

TEST_F(ExampleSentenceTest, OpenNeedsTheFileAndAnOpenAnswerOfOne) {
  UserTMA tma;
  EXPECT_FALSE(tma.Open("Japanese to ChineseT", "file:///Missing.zdmjct"));
  std::u16string found = u"kept";
  EXPECT_EQ(tma.Search("Japanese to ChineseT", u"a", u"", found), -1);
  EXPECT_EQ(found, u"kept");

  g_script.open_result = 0;
  EXPECT_FALSE(UserTMA().Open("Japanese to ChineseT", "file:///_PellamUser.zdmjct"));
  g_script.open_result = 1;
  UserTMA opened;
  ASSERT_TRUE(opened.Open("Japanese to ChineseT", "_PellamUser.zdmjct"));
  EXPECT_EQ(fs::path(opened.path()), file_);
}

TEST_F(ExampleSentenceTest, SearchAnswers) {
  UserTMA tma;
  ASSERT_TRUE(tma.Open("Japanese to ChineseT", "file:///_PellamUser.zdmjct"));
  std::u16string found;
  g_script.translation = u"例句";
  g_script.score = 95;
  EXPECT_EQ(tma.Search("Japanese to ChineseT", u"a", u"", found), 95);
  EXPECT_EQ(found, u"例句");
  g_script.translation = u"";
  EXPECT_EQ(tma.Search("Japanese to ChineseT", u"a", u"", found), -1);  // empty: no match
  found = u"before";
  g_script.search_result = E_FAIL;
  EXPECT_EQ(tma.Search("Japanese to ChineseT", u"a", u"", found), -1);
  EXPECT_EQ(found, u"before");
}

TEST_F(ExampleSentenceTest, ExampleScoredNinetyIsTakenAsFound) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///System.sdjct"});
  struct Case {
    LONG score;
    std::u16string found;
    std::u16string translation;
    std::size_t words;
  };
  const Case cases[] = {
      {90, u"例句们", u"例句们", 0},  // as found: no script conversion, no word records
      {89, u"例句", u"我們", 1},      // to the engine
      {100, u"", u"我們", 1},
  };
  CxXEngineLock guard(style.Get());
  for (const Case& c : cases) {
    g_script.score = c.score;
    g_script.translation = c.found;
    std::u16string translation;
    WordAlignments words;
    EXPECT_EQ(guard.TranslateOneSentence(u"私たち", translation, u"", words), nullptr);
    EXPECT_EQ(translation, c.translation) << c.score;
    EXPECT_EQ(words.size(), c.words) << c.score;
  }
  EXPECT_EQ(g_script.searches, 3);
}

TEST_F(ExampleSentenceTest, WithoutTheFileEverySentenceGoesToTheLibrary) {
  fs::remove(file_);
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///System.sdjct"});
  CxXEngineLock guard(style.Get());
  std::u16string translation;
  WordAlignments words;
  EXPECT_EQ(guard.TranslateOneSentence(u"私たち", translation, u"", words), nullptr);
  EXPECT_EQ(translation, u"我們");
  EXPECT_EQ(g_script.searches, 0);
}

}  // namespace
}  // namespace pellam::engine
