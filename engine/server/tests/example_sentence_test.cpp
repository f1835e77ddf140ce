#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "common/paths/user_data_paths.h"
#include "common/server/engine_profile.h"
#include "engine/server/binding/user_tma.h"
#include "engine/server/tests/engine_binding_fixture.h"
#include "platform/com/class_factory.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr CLSID kSearchClsid = MakeGuid("5C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F");
// The reference build's example-sentence folder in the user's data.
const std::string kExampleFolder = "JCtTranslation\\TMA";

// Holds a search until the test lets it answer, as a busy server would.
class Gate {
 public:
  void Pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  bool WaitEntered(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return entered_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

// What the search server of these tests answers.
struct SearchScript {
  LONG open_result = 1;
  HRESULT search_result = S_OK;
  std::u16string translation;
  LONG score = -1;
  int searches = 0;
  Gate* gate = nullptr;  // searches wait at it when set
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
    if (g_script.gate) g_script.gate->Pass();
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
    auto factory = MakeClassFactory<FakeSearch>();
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
  UserTMA tma(kExampleFolder);
  EXPECT_FALSE(tma.Open("Japanese to ChineseT", "file:///Missing.zdmjct"));
  std::u16string found = u"kept";
  EXPECT_EQ(tma.Search("Japanese to ChineseT", u"a", u"", found), -1);
  EXPECT_EQ(found, u"kept");

  g_script.open_result = 0;
  EXPECT_FALSE(UserTMA(kExampleFolder).Open("Japanese to ChineseT", "file:///_PellamUser.zdmjct"));
  g_script.open_result = 1;
  UserTMA opened(kExampleFolder);
  ASSERT_TRUE(opened.Open("Japanese to ChineseT", "_PellamUser.zdmjct"));
  EXPECT_EQ(fs::path(opened.path()), file_);
}

// Start-up copies the shipped file under the name it ships with; the default
// style names it in another mix of case.
TEST_F(ExampleSentenceTest, TheShippedFileOpensByTheNameInTheDefaultStyle) {
  const EngineProfile& profile = JCtEngineProfile();
  fs::remove(file_);
  file_ = file_.parent_path() / profile.DefaultExamplesFile();
  std::ofstream(file_) << "examples";
  UserTMA tma(profile.ExampleFolder());
  ASSERT_TRUE(tma.Open(profile.LanguagePair(), ToUtf8(profile.DefaultExamplesReference())));
  EXPECT_EQ(fs::path(tma.path()), file_);
}

TEST_F(ExampleSentenceTest, SearchAnswers) {
  UserTMA tma(kExampleFolder);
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

TEST_F(ExampleSentenceTest, PassThroughFirstThenTheExampleScoredNinetyElseTheEngine) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///System.sdjct"});
  struct Case {
    std::u16string sentence;
    LONG score;
    std::u16string found;
    std::u16string translation;
    std::size_t words;
    int searches;
  };
  const std::u16string too_long(601, u'a');
  const Case cases[] = {
      {u"私たち", 90, u"例句们", u"例句们", 0, 1},  // as found: no script conversion, no records
      {u"私たち", 89, u"例句", u"我們", 1, 1},      // to the engine
      {u"私たち", 100, u"", u"我們", 1, 1},
      {u"", 100, u"例句", u"", 0, 0},  // passes through unsearched
      {too_long, 100, u"例句", too_long, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    g_script.searches = 0;
    g_script.score = c.score;
    g_script.translation = c.found;
    std::u16string translation;
    WordAlignments words;
    EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), c.sentence, translation, u"", words),
              nullptr);
    EXPECT_EQ(translation, c.translation);
    EXPECT_EQ(words.size(), c.words);
    EXPECT_EQ(g_script.searches, c.searches);
  }
}

TEST_F(ExampleSentenceTest, WithoutTheFileEverySentenceGoesToTheLibrary) {
  fs::remove(file_);
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///System.sdjct"});
  std::u16string translation;
  WordAlignments words;
  EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), u"私たち", translation, u"", words),
            nullptr);
  EXPECT_EQ(translation, u"我們");
  EXPECT_EQ(g_script.searches, 0);
}

// A matching example sentence is taken without a guard: without an engine
// library it still translates, and only a sentence left to the engine fails.
TEST_F(ExampleSentenceTest, AMatchNeedsNoEngine) {
  UseProgramFolder(fs::temp_directory_path() / "no-engine-here");
  const auto style = Style({u"file:///System.sdjct"});
  g_script.score = 95;
  g_script.translation = u"例句";
  std::u16string translation;
  WordAlignments words;
  EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), u"私たち", translation, u"", words),
            nullptr);
  EXPECT_EQ(translation, u"例句");
  g_script.score = 50;
  EXPECT_THROW(
      (void)CxXEngineLock::TranslateOneSentence(style.Get(), u"私たち", translation, u"", words),
      EngineDLLNotFound);
}

// The search server is another process: while one thread waits for its
// answer, the engine lock is free for the others.
TEST_F(ExampleSentenceTest, TheEngineServesOtherThreadsWhileASearchWaits) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///System.sdjct"});
  g_script.score = 95;
  g_script.translation = u"例句";
  Gate gate;
  g_script.gate = &gate;
  std::u16string searched;
  std::thread searching([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    WordAlignments words;
    EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), u"私たち", searched, u"", words),
              nullptr);
    CoUninitialize();
  });
  const bool entered = gate.WaitEntered(30s);
  std::future<std::u16string> other;
  if (entered) {
    other = std::async(std::launch::async, [&] {
      CxXEngineLock guard(style.Get());
      std::u16string translation;
      WordAlignments words;
      EXPECT_EQ(guard.TranslateWithEngine(u"私たち", translation, u"", words), nullptr);
      return translation;
    });
  }
  const bool served = entered && other.wait_for(30s) == std::future_status::ready;
  gate.Release();
  searching.join();
  g_script.gate = nullptr;
  ASSERT_TRUE(entered);
  EXPECT_TRUE(served) << "the engine lock was held across the search";
  EXPECT_EQ(other.get(), u"我們");
  EXPECT_EQ(searched, u"例句");
}

}  // namespace
}  // namespace pellam::engine
