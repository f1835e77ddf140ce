#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/paths/user_data_paths.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/server/binding/user_tma.h"
#include "engine/server/markup/cxx_translation_filter.h"
#include "engine/server/simple_piggy_translate_helper_with_progress_and_normal_sink.h"
#include "engine/server/tests/engine_binding_fixture.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/list_source.h"
#include "engine/testing/recording_client_objects.h"
#include "engine/variants/engine_profile.h"
#include "platform/com/class_factory.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/fs/library.h"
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

// One answer of the search server, and what it was asked.
struct SearchAnswer {
  LONG score = -1;
  std::u16string translation;
};
struct SearchQuestion {
  std::u16string sentence;
  std::u16string hint;
  bool operator==(const SearchQuestion&) const = default;
};

// What the search server of these tests answers: the answer given for the
// sentence, else the queued answers in order, then `translation` and
// `score`. Searches may come from several threads: they take turns.
struct SearchScript {
  LONG open_result = 1;
  HRESULT search_result = S_OK;
  std::u16string translation;
  LONG score = -1;
  std::map<std::u16string, SearchAnswer> by_sentence;
  std::vector<SearchAnswer> answers;
  std::vector<SearchQuestion> asked;
  int searches = 0;
  int searches_elsewhere = 0;  // on a thread other than `home`
  std::thread::id home;
  Gate* gate = nullptr;  // searches wait at it when set
};
SearchScript g_script;
std::mutex g_script_turns;

// The search server of these tests, with `Interface` as its face: the
// members of the first kind answer as g_script says.
template <typename Derived, typename Interface>
class ScriptedSearchObject : public ComObject<Derived, DispatchImpl<Interface>> {
 public:
  HRESULT Open(BSTR, LONG* result) override {
    *result = g_script.open_result;
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }
  HRESULT Search(BSTR, BSTR sentence, BSTR hint, BSTR* translation, LONG* score) override {
    if (g_script.gate) g_script.gate->Pass();
    const std::lock_guard lock(g_script_turns);
    ++g_script.searches;
    if (std::this_thread::get_id() != g_script.home) ++g_script.searches_elsewhere;
    g_script.asked.push_back({std::u16string(BstrView(sentence)), std::u16string(BstrView(hint))});
    if (FAILED(g_script.search_result)) return g_script.search_result;
    SearchAnswer answer{g_script.score, g_script.translation};
    if (const auto own = g_script.by_sentence.find(std::u16string(BstrView(sentence)));
        own != g_script.by_sentence.end()) {
      answer = own->second;
    } else if (!g_script.answers.empty()) {
      answer = g_script.answers.front();
      g_script.answers.erase(g_script.answers.begin());
    }
    SysFreeString(*translation);
    *translation = AllocBstr(answer.translation);
    *score = answer.score;
    return S_OK;
  }
};

// A search server of the first kind: one sentence a call.
class FakeSearch final : public ScriptedSearchObject<FakeSearch, IExampleSentenceSearch> {};

// What the batch search of BatchSearch answers besides the scripted
// searches: the sizes of the batches it was asked, and a failure or a
// damaged answer (one entry short) instead of the batch's answers.
struct BatchScript {
  std::vector<std::size_t> sizes;
  HRESULT result = S_OK;
  bool short_answer = false;
};
BatchScript g_batches;

// A search server that also searches many sentences in one call.
class BatchSearch final : public ScriptedSearchObject<BatchSearch, IExampleSentenceSearch2> {
 public:
  HRESULT SearchMany(BSTR, VARIANT sentences, VARIANT* translations, VARIANT* scores) override {
    const std::vector<std::u16string> asked = VariantToWStringVector(sentences);
    {
      const std::lock_guard lock(g_script_turns);
      g_batches.sizes.push_back(asked.size());
      if (FAILED(g_batches.result)) return g_batches.result;
    }
    std::vector<std::u16string> found;
    SafeArray found_scores = SafeArray::Vector(VT_I4, static_cast<ULONG>(asked.size()));
    SafeArrayDataLock data(found_scores.Get());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      Bstr sentence(asked[i]);
      Bstr hint(u"");
      BSTR translation = nullptr;
      LONG score = -1;
      const HRESULT hr = Search(nullptr, sentence.Get(), hint.Get(), &translation, &score);
      found.push_back(Bstr::Adopt(translation).str());
      if (FAILED(hr)) return hr;
      data.Elements<LONG>()[i] = score;
    }
    if (g_batches.short_answer && !found.empty()) found.pop_back();
    WStringVectorToBstrArray(found, translations);
    scores->vt = VT_ARRAY | VT_I4;
    scores->parray = found_scores.Detach();
    return S_OK;
  }
};

// Registers the search server in this process under its ProgID, and makes
// the example-sentence file the engine opens.
class ExampleSentenceTest : public EngineBindingTest {
 protected:
  void SetUp() override { Register(MakeClassFactory<FakeSearch>()); }

  // Registers the search server's class made by `factory`.
  template <typename Factory>
  void Register(const Factory& factory) {
    g_script = {};
    g_batches = {};
    static const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(joined));
    auto key = RegKey::Create(HKEY_CURRENT_USER,
                              u"Software\\Classes\\P21MultiTMASearch.Application\\CLSID");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteString(u"", GuidToU16String(kSearchClsid)), ERROR_SUCCESS);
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

// The markup chain searches the sentences after the one it translates: each
// sentence is answered by its own search, searched once.
TEST_F(ExampleSentenceTest, SentencesSearchedAheadAreAnsweredByTheirOwnSearches) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///System.sdjct"});
  ASSERT_TRUE(CxXEngineLock::SearchesExamplesAhead());
  chain::TokenAllocator allocator;
  chain::TokenTextStore store;
  chain::SGMLMarkupTags tags;
  chain::MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", &store, nullptr);
  chain::testing::ListSource source(&allocator);
  // Forty sentences, more than are gathered ahead; every third has an example.
  std::vector<std::u16string> expected;
  for (int i = 0; i < 40; ++i) {
    const std::u16string sentence = u"私たち" + std::u16string(static_cast<std::size_t>(i), u'、');
    const chain::Token token = allocator.NewToken(chain::token_type::kWord);
    store.Set(token, u" " + sentence + u"\n");
    source.tokens.push_back(token);
    source.tokens.push_back(allocator.NewToken(chain::token_type::kEndOfSentence));
    if (i % 3 == 0) {
      const std::u16string example = u"例句" + std::u16string(static_cast<std::size_t>(i), u'一');
      g_script.by_sentence[sentence] = {95, example};
      expected.push_back(u" " + example + u"\n");
    } else {
      g_script.by_sentence[sentence] = {0, u""};
      expected.push_back(u"");  // the engine's
    }
  }
  chain::WordAnnotationStore annotations;
  CxXTranslationFilter filter(&source, &allocator, &store, &annotations, &tags, style.Get(),
                              nullptr);
  g_script.home = std::this_thread::get_id();
  std::vector<std::u16string> translated(1);
  for (chain::Token token; chain::TypeOf(token = filter.Produce()) != chain::token_type::kEOF;) {
    if (chain::TypeOf(token) == chain::token_type::kEndOfSentence) {
      translated.emplace_back();
    } else {
      translated.back() += store.Text(token);
    }
  }
  translated.pop_back();
  ASSERT_EQ(translated.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i].empty()) {
      EXPECT_EQ(translated[i].find(u"例句"), std::u16string::npos) << "an example of another";
    } else {
      EXPECT_EQ(translated[i], expected[i]);
    }
  }
  const std::lock_guard lock(g_script_turns);
  EXPECT_EQ(g_script.searches, 40) << "each sentence searched once";
  EXPECT_GT(g_script.searches_elsewhere, 0) << "none searched ahead";
  std::set<std::u16string> asked;
  for (const SearchQuestion& question : g_script.asked) asked.insert(question.sentence);
  EXPECT_EQ(asked.size(), 40u);
}

// The plain road reads the sentences ahead of the one it translates and
// searches them meanwhile: each sentence is answered by its own search, and
// the characters taken are counted as of the sentence delivered.
TEST_F(ExampleSentenceTest, PlainTextIsSearchedAheadSentenceBySentence) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const auto style = Style({u"file:///System.sdjct"});
  std::u16string text;
  std::u16string expected;
  std::vector<std::size_t> ends;  // where each sentence ends in the text
  for (int i = 0; i < 50; ++i) {
    const std::u16string sentence = u"私たち" + std::u16string(static_cast<std::size_t>(i), u'、');
    text += sentence + u"。";
    ends.push_back(text.size());
    if (i % 3 == 0) {
      const std::u16string example = u"例句" + std::u16string(static_cast<std::size_t>(i), u'一');
      g_script.by_sentence[sentence + u"。"] = {95, example};
      expected += example;
    } else {
      g_script.by_sentence[sentence + u"。"] = {0, u""};
    }
  }
  const auto sink = MakeComObject<testing::PlainRecordingSink>();
  const auto progress = MakeComObject<testing::RecordingProgress>(0.0f);
  SimplePiggyTranslateHelperWithProgressAndNormalSink loop(
      chain::testing::ChunkSource::Split(text, 64).Get(), sink.Get(), progress.Get(), style.Get(),
      nullptr);
  g_script.home = std::this_thread::get_id();
  std::size_t sentences = 0;
  while (loop.TranslateNextSentence()) {
    ASSERT_LT(sentences, ends.size());
    EXPECT_EQ(loop.GetCharactersConsumed(), ends[sentences]) << "counted past the sentence";
    ++sentences;
  }
  EXPECT_EQ(sentences, 50u);
  EXPECT_EQ(loop.GetCharactersConsumed(), text.size());
  std::u16string examples;
  for (const auto& written : sink->written()) {
    if (written.text.starts_with(u"例句")) examples += written.text;
  }
  EXPECT_EQ(examples, expected) << "each example with its own sentence, in order";
  const std::lock_guard lock(g_script_turns);
  EXPECT_EQ(g_script.searches, 50) << "each sentence searched once";
  EXPECT_GT(g_script.searches_elsewhere, 0) << "none searched ahead";
}

// A search server that searches many sentences in one call.
class BatchExampleSentenceTest : public ExampleSentenceTest {
 protected:
  void SetUp() override { Register(MakeClassFactory<BatchSearch>()); }

  // Plain text of `count` sentences through the plain road, every fourth
  // the same one; every third distinct one has an example. Returns what the
  // sink was written, and the examples it should hold, in order.
  struct Road {
    std::u16string examples;
    std::u16string expected;
    int distinct = 0;
  };
  Road RunPlainRoad(int count) {
    const auto style = Style({u"file:///System.sdjct"});
    Road road;
    std::u16string text;
    for (int i = 0; i < count; ++i) {
      const bool repeated = i % 4 == 0;
      const std::u16string sentence =
          repeated ? u"同じ文。"
                   : u"私たち" + std::u16string(static_cast<std::size_t>(i), u'、') + u"。";
      text += sentence;
      if (!g_script.by_sentence.contains(sentence)) {
        ++road.distinct;
        g_script.by_sentence[sentence] =
            repeated || i % 3 == 0
                ? SearchAnswer{95, u"例句" + std::u16string(static_cast<std::size_t>(i), u'一')}
                : SearchAnswer{0, u""};
      }
      if (g_script.by_sentence[sentence].score == 95)
        road.expected += g_script.by_sentence[sentence].translation;
    }
    const auto sink = MakeComObject<testing::PlainRecordingSink>();
    const auto progress = MakeComObject<testing::RecordingProgress>(0.0f);
    SimplePiggyTranslateHelperWithProgressAndNormalSink loop(
        chain::testing::ChunkSource::Split(text, 64).Get(), sink.Get(), progress.Get(), style.Get(),
        nullptr);
    while (loop.TranslateNextSentence()) {
    }
    for (const auto& written : sink->written()) {
      if (written.text.starts_with(u"例句")) road.examples += written.text;
    }
    return road;
  }
};

// Sentences asked ahead go to the server many to a call, and a sentence the
// text repeats is searched once; each still gets its own example.
TEST_F(BatchExampleSentenceTest, SentencesAheadAreSearchedManyToACallRepeatsOnce) {
  UseProgramFolder(PELLAM_BIN_DIR);
  const Road road = RunPlainRoad(80);
  EXPECT_EQ(road.examples, road.expected);
  const std::lock_guard lock(g_script_turns);
  EXPECT_EQ(g_script.searches, road.distinct) << "a sentence searched twice, or one left out";
  std::size_t batched = 0;
  for (const std::size_t size : g_batches.sizes) batched += size;
  EXPECT_EQ(batched, static_cast<std::size_t>(road.distinct)) << "searched one by one";
  EXPECT_LT(g_batches.sizes.size() * 4, batched) << "batches of a few sentences";
}

// A batch the server fails, or answers with an answer of the wrong length,
// is searched again sentence by sentence: no sentence loses its example.
TEST_F(BatchExampleSentenceTest, AFailedBatchIsSearchedSentenceBySentence) {
  UseProgramFolder(PELLAM_BIN_DIR);
  struct Case {
    const char* name;
    HRESULT result;
    bool short_answer;
  };
  const Case cases[] = {{"failed", E_FAIL, false}, {"one short", S_OK, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DestroyGlobalEngines();  // forgets the answers kept
    g_script.by_sentence.clear();
    g_batches = {};
    g_batches.result = c.result;
    g_batches.short_answer = c.short_answer;
    const Road road = RunPlainRoad(40);
    EXPECT_EQ(road.examples, road.expected);
    EXPECT_FALSE(g_batches.sizes.empty());
  }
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

// A Chinese to Japanese build over the scripted library, which gives back
// the sentence it is given: its translation shows what reached the engine.
class ChineseSentenceStepTest : public ExampleSentenceTest {
 protected:
  static const EngineProfile& Profile(std::string_view program, uint32_t code_page) {
    static constexpr std::u16string_view kOptions[] = {u"UseLearningFolder", u"OutputFormality",
                                                       u"AutoDetectDialect"};
    static std::vector<std::unique_ptr<EngineProfile>> made;
    made.push_back(std::make_unique<EngineProfile>(EngineProfile{
        .pair = *FindEnginePair(program),
        .engine_folder = "JapaneseSChinese",
        .engine_library = "JpnSChSDK.dll",
        .script_converters = true,
        .example_sentences = true,
        .binding_options = kOptions,
        .sentence_source_code_page = code_page,
    }));
    return *made.back();
  }

  void Serve(const EngineProfile& profile) {
    UseProgramFolder(ProgramFolder("chinese-step", FakeEngine("scripted")));
    ConfigureEngineLock(profile, OpenMainEngineAndConverters());
    examples_ = fs::path(GetUserDataFolder(profile.ExampleFolder())) / "_PellamUser.zdm";
    examples_ += profile.pair.pair_suffix;
    std::ofstream(examples_) << "examples";
  }

  void TearDown() override {
    ExampleSentenceTest::TearDown();
    ConfigureEngineLock(JCtEngineProfile(), OpenMainEngineAndConverters());
    fs::remove(examples_);
  }

  static ComPtr<testing::FakePreferences> DialectStyle(std::u16string_view detect) {
    auto style = Style({u"file:///System.sdjct"});
    style->values[u"AutoDetectDialect"] = detect;
    return style;
  }

  fs::path examples_;
};

TEST_F(ChineseSentenceStepTest, ScriptAndKanaRulesPerBuildAndDialectDetection) {
  const std::u16string traditional = u"我們喜歡貓";
  const std::u16string simplified = u"我们喜欢猫";
  const std::u16string kana = u"我們の貓";
  struct Case {
    std::string_view program;
    uint32_t code_page;
    std::u16string_view detect;
    std::u16string sentence;
    std::u16string translation;  // what the engine was given
    std::vector<std::u16string> searched;
  };
  const Case cases[] = {
      // Without detection a sentence with kana is copied, unsearched.
      {"P21CtJTranslationEngine", 950, u"0", kana, kana, {}},
      {"P21CsJTranslationEngine", 936, u"", kana, kana, {}},
      // The Traditional build searches the sentence as it came and gives
      // the engine Simplified; the Simplified build gives it as it came.
      {"P21CtJTranslationEngine", 950, u"0", traditional, simplified, {traditional, simplified}},
      {"P21CsJTranslationEngine", 936, u"0", traditional, traditional, {traditional, traditional}},
      // With detection there is no kana rule, and both builds give the
      // engine Simplified; the Traditional one searches in Traditional.
      {"P21CtJTranslationEngine", 950, u"1", simplified, simplified, {traditional, simplified}},
      {"P21CtJTranslationEngine", 950, u"2", kana, kana, {kana, kana}},
      {"P21CsJTranslationEngine", 936, u"1", traditional, simplified, {simplified, simplified}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + ToUtf8(c.detect) + " " + ToUtf8(c.sentence));
    DestroyGlobalEngines();
    Serve(Profile(c.program, c.code_page));
    const auto style = DialectStyle(c.detect);
    g_script.asked.clear();
    std::u16string translation;
    WordAlignments words;
    EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), c.sentence, translation, u"", words),
              nullptr);
    EXPECT_EQ(translation, c.translation);
    std::vector<std::u16string> searched;
    for (const SearchQuestion& question : g_script.asked) searched.push_back(question.sentence);
    EXPECT_EQ(searched, c.searched);
  }
}

// The example is asked before the engine and again after it, with the
// engine's translation as the hint; the words come with the engine's
// translation whenever it is used, also after a search that found a
// sentence scored below 90.
TEST_F(ChineseSentenceStepTest, ExamplesBeforeAndAfterTheEngineWordsWithTheEnginesTranslation) {
  Serve(Profile("P21CtJTranslationEngine", 950));
  const auto style = DialectStyle(u"0");
  const std::u16string sentence = u"我们喜欢猫";
  struct Case {
    std::vector<SearchAnswer> answers;
    std::u16string translation;
    bool words;
    std::vector<SearchQuestion> asked;
  };
  const Case cases[] = {
      {{{95, u"例文"}}, u"例文", false, {{sentence, u""}}},
      {{{-1, u""}, {-1, u""}}, sentence, true, {{sentence, u""}, {sentence, sentence}}},
      {{{50, u"近い例"}, {-1, u""}}, sentence, true, {{sentence, u""}, {sentence, sentence}}},
      {{{50, u"近い例"}, {89, u"後の例"}}, sentence, true, {{sentence, u""}, {sentence, sentence}}},
      {{{-1, u""}, {90, u"後の例"}}, u"後の例", false, {{sentence, u""}, {sentence, sentence}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.translation));
    g_script.answers = c.answers;
    g_script.asked.clear();
    std::u16string translation;
    WordAlignments words;
    EXPECT_EQ(CxXEngineLock::TranslateOneSentence(style.Get(), sentence, translation, u"", words),
              nullptr);
    EXPECT_EQ(translation, c.translation);
    EXPECT_EQ(!words.empty(), c.words);
    EXPECT_EQ(g_script.asked, c.asked);
  }
}

TEST_F(ChineseSentenceStepTest, FormalityReachesTheEngineByExactName) {
  Serve(Profile("P21CtJTranslationEngine", 950));
  Library library(FakeEngine("scripted") / "libJpnSChSDK.so");
  const auto option = library.Get<int32_t (*)(int32_t)>("FakeTranslationOption");
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"Informal", 1}, {u"Polite", 2}, {u"polite", 0}, {u"", 0}, {u"Formal", 0}};
  for (const auto& [value, code] : cases) {
    SCOPED_TRACE(ToUtf8(value));
    auto style = DialectStyle(u"0");
    style->values[u"OutputFormality"] = value;
    CxXEngineLock guard(style.Get());
    EXPECT_EQ(option(7), code);
  }
}

}  // namespace
}  // namespace pellam::engine
