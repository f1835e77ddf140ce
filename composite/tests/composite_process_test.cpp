// The composite server end to end, each engine a process of its own: the
// composite locator lists the pairs a pivot joins, its specifications make
// engines, and a translation runs through two chained engine servers; the
// pivot text reaches an intermediate sink; Terminate and a sub-engine killed
// mid-run each end the client's run with one Done; a composite style's
// record crosses from the client's stream to three processes whole.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "common/testing/recording_error_sink.h"
#include "engine/testing/engine_client.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/gated_source.h"
#include "engine/testing/recording_client_objects.h"
#include "interfaces/composite_engine.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/storage/memory_stream.h"
#include "platform/text/utf.h"
#include "standins/testing/translate_through.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;
using chain::testing::SentenceSource;
using engine::testing::FancyRecordingSink;
using engine::testing::GatedSource;
using engine::testing::PlainRecordingSink;
using engine::testing::RecordingErrorSink;
using engine::testing::RecordingProgress;
using engine_client::ServerOf;
using testing::TranslateThrough;

// Each test gets an engine for a language pair from the composite locator and compares what it
// does with what the single engine servers do when called directly. Expected texts are thus
// computed at run time from the same installed engines and are not written down here. The programs
// listed here are registered once for the suite, before the locator is first asked for its pairs.
// Run tests hand over recording sinks and a progress object, wait for Done, release the background
// object and only then count the Dones, so that an extra one would show.
constexpr const char* kEngines[] = {"P21CsJTranslationEngine", "P21JCtTranslationEngine",
                                    "P21CtJTranslationEngine", "P21JCsTranslationEngine",
                                    "P21EJTranslationEngine",  "P21JETranslationEngine"};

// The process of `program` started on this test's bus, or 0.
pid_t ServerPid(const std::string& program) {
  // Several buses can have a server of the same name, so the program name alone does not settle
  // it: the process must also carry this test's bus address in its environment. With the variable
  // unset, the wanted text ends at the equals sign and matches only a process whose variable is
  // set but empty.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string wanted = std::string("DBUS_SESSION_BUS_ADDRESS=") + (bus ? bus : "");
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names under /proc are processes: "4711" goes on, "self" and "meminfo" are
    // passed over. This also keeps std::stoi below from throwing on a name that is no number.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    // The error_code overload matters: a process may end during the walk, or its link may not be
    // readable, and either must skip the entry instead of throwing.
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (error || exe.filename() != program) continue;
    std::ifstream environ_file(entry.path() / "environ", std::ios::binary);
    std::string variable;
    // The entries of environ are separated by NUL bytes, not line ends, hence the delimiter. The
    // whole entry is compared, so an address that merely begins with the wanted one does not
    // match.
    while (std::getline(environ_file, variable, '\0')) {
      if (variable == wanted) return static_cast<pid_t>(std::stoi(name));
    }
  }
  return 0;
}

std::vector<ComPtr<ITranslationEngineSpecification>> Specifications(const VARIANT& list) {
  std::vector<ComPtr<ITranslationEngineSpecification>> out;
  // A variant of another type yields an empty list and no failure here; the callers notice it when
  // the pair they look for is absent.
  if (list.vt != (VT_ARRAY | VT_DISPATCH)) return out;
  // These starting values describe an empty range, so the loop does not run if the bounds cannot
  // be read. The upper bound is inclusive: bounds 0 and 3 mean four elements.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(list.parray, 1, &lower);
  SafeArrayGetUBound(list.parray, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    ComPtr<IDispatch> item;
    // SafeArrayGetElement adds a reference to the interface it copies out, and the ComPtr gives it
    // back at the end of the pass. The array itself stays with the caller's variant.
    EXPECT_EQ(SafeArrayGetElement(list.parray, &i, item.GetAddressOf()), S_OK);
    ComPtr<ITranslationEngineSpecification> typed;
    EXPECT_EQ(item.As(&typed), S_OK);
    out.push_back(typed);
  }
  return out;
}

// The expectation does not stop a failed call: the text is then whatever the Bstr holds, and the
// test is already marked as failed.
std::u16string PairOf(ITranslationEngineSpecification* specification) {
  Bstr pair;
  EXPECT_EQ(specification->get_LanguagePair(pair.Receive()), S_OK);
  return std::u16string(pair.view());
}

// Registration is done once for all tests, while each test gets a locator of its own. A fatal
// failure in SetUp keeps the test body from running, so the bodies use locator_ without checking
// it.
class CompositeProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    RegisterStorageIdl();
    for (const char* program : kEngines) {
      // The ProgID lookups in SetUp and in the tests depend on these registrations, so a server
      // that does not register stops the suite here, with its name in the message.
      ASSERT_EQ(engine_client::RunServer(ServerOf(program), "-RegServer"), 0) << program;
    }
    ASSERT_EQ(engine_client::RunServer(ServerOf("P21CompoTransEngine"), "-RegServer"), 0);
  }

  void SetUp() override {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"P21CompositeTranslationEngine.CompositeEngineLocator", &clsid),
              S_OK);
    ComPtr<IDispatch> locator;
    // CLSCTX_LOCAL_SERVER admits only a server in another process, which keeps the calls of these
    // tests crossing a process boundary.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(locator.GetAddressOf())),
              S_OK);
    ASSERT_EQ(locator.As(&locator_), S_OK);
  }

  // The engine of the listed pair `pair`.
  ComPtr<ITranslationEngine3> EngineFor(std::u16string_view pair) {
    // The list is read anew on each call, and the first specification with exactly this name is
    // used. The helper returns a value, so it cannot use the ASSERT macros; it may return null,
    // and callers have to assert on the result before they use it.
    Variant descriptions;
    EXPECT_EQ(locator_->get_AllTranslationEngineSpecs(descriptions.get()), S_OK);
    for (const auto& specification : Specifications(*descriptions)) {
      if (PairOf(specification.Get()) != pair) continue;
      ComPtr<IDispatch> engine;
      EXPECT_EQ(specification->GetRemoteTranslationEngine(engine.GetAddressOf()), S_OK);
      ComPtr<ITranslationEngine3> typed;
      // The conversion is tried only on an engine that was really made; otherwise the null result
      // reaches the caller, whose own assertion ends the test.
      if (engine) EXPECT_EQ(engine.As(&typed), S_OK);
      return typed;
    }
    ADD_FAILURE() << "not listed";
    return nullptr;
  }

  ComPtr<IWildCardTranslationEngineLocator2> locator_;
};

TEST_F(CompositeProcessTest, ListsThePairsAPivotJoinsAndNoDirectOne) {
  Variant descriptions;
  ASSERT_EQ(locator_->get_AllTranslationEngineSpecs(descriptions.get()), S_OK);
  std::vector<std::u16string> pairs;
  for (const auto& specification : Specifications(*descriptions)) {
    pairs.push_back(PairOf(specification.Get()));
  }
  // The count must be exactly 1, so a pair that is listed twice fails just as a missing one does.
  for (std::u16string_view pair : {u"ChineseS to ChineseT", u"ChineseT to ChineseS",
                                   u"English to ChineseT", u"ChineseS to English"}) {
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), pair), 1) << ToUtf8(pair);
  }
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), u"Japanese to ChineseT"), 0)
      << "an installed pair is never offered";

  ComPtr<ICompositeTranslationEngineLocator> composite;
  ASSERT_EQ(locator_.As(&composite), S_OK);
  Variant pivots;
  ASSERT_EQ(composite->get_AllPivotLanguagesForLanguagePair(
                Bstr(u"ChineseS").Get(), Bstr(u"ChineseT").Get(), 0, pivots.get()),
            S_OK);
  // The whole vector is compared, so a second pivot, or the same one given twice, would fail too.
  EXPECT_EQ(VariantToWStringVector(*pivots), std::vector<std::u16string>{u"Japanese"});
}

TEST_F(CompositeProcessTest, TranslatesAsTheTwoEnginesDoOneAfterTheOther) {
  const struct {
    std::u16string_view pair, source;
    const char16_t* input_engine;
    const char16_t* output_engine;
  } kCases[] = {
      {u"ChineseS to ChineseT", u"我是学生。今天天气很好。",
       u"P21CsJTranslationEngine.TranslationEngine", u"P21JCtTranslationEngine.TranslationEngine"},
      {u"ChineseT to ChineseS", u"我是學生。", u"P21CtJTranslationEngine.TranslationEngine",
       u"P21JCsTranslationEngine.TranslationEngine"},
      {u"English to ChineseT", u"I am a student. It is fine today.",
       u"P21EJTranslationEngine.TranslationEngine", u"P21JCtTranslationEngine.TranslationEngine"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.pair));
    // The reference text comes from running the source through the first engine and its result
    // through the second, without the composite server.
    const std::u16string expected = TranslateThrough(c.source, {c.input_engine, c.output_engine});
    // Without this check two empty texts would compare equal below, and the case would pass with
    // nothing translated.
    ASSERT_FALSE(expected.empty());
    const ComPtr<ITranslationEngine3> engine = EngineFor(c.pair);
    ASSERT_TRUE(engine);
    auto errors = MakeComObject<RecordingErrorSink>();
    // The sink is set before Translate so that it sees the whole run. A translation can return
    // S_OK with the right text and still have reported an error, which the last check of the case
    // would catch.
    ASSERT_EQ(engine->put_ErrorInterface(static_cast<ITranslationError*>(errors.Get())), S_OK);
    Bstr translated;
    ASSERT_EQ(engine->Translate(Bstr(c.source).Get(), translated.Receive()), S_OK);
    EXPECT_EQ(translated.view(), expected);
    EXPECT_TRUE(errors->reports().empty());
  }
}

// Records the pivot sentences of a composite translation.
class IntermediateRecorder final
    : public ComObject<IntermediateRecorder, DispatchImpl<IIntermediateTranslationSink>> {
 public:
  // Only the text is kept. It is copied because an incoming BSTR belongs to the caller and may be
  // freed after the call returns. The lock is needed because in a multithreaded apartment the call
  // can arrive on another thread than the one that reads the list.
  HRESULT WriteIntermediateSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                                    VARIANT, VARIANT, VARIANT, LONG, BSTR text) override {
    std::lock_guard lock(mu_);
    sentences_.emplace_back(BstrView(text));
    return S_OK;
  }
  // Hands out a copy made under the lock, so a caller can walk the list while further sentences
  // are still being written.
  std::vector<std::u16string> sentences() {
    std::lock_guard lock(mu_);
    return sentences_;
  }

 private:
  std::mutex mu_;
  std::vector<std::u16string> sentences_;
};

// A source sentence with its text alone; its other three members are left empty.
SentenceSource::Sentence Plain(std::u16string text) {
  return {std::move(text), {}, {}, {}};
}

TEST_F(CompositeProcessTest, StartWithIntermediateHandsOutThePivotSentences) {
  const ComPtr<ITranslationEngine3> engine = EngineFor(u"ChineseS to ChineseT");
  ASSERT_TRUE(engine);
  ComPtr<ICompositeTranslationEngine> composite;
  ASSERT_EQ(engine.As(&composite), S_OK);
  std::vector<SentenceSource::Sentence> sentences;
  sentences.push_back(Plain(u"我是学生。"));
  sentences.push_back(Plain(u"今天天气很好。"));
  auto source = MakeComObject<SentenceSource>(std::move(sentences));
  auto sink = MakeComObject<FancyRecordingSink>();
  auto intermediate = MakeComObject<IntermediateRecorder>();
  auto progress = MakeComObject<RecordingProgress>();
  ComPtr<IDispatch> background;
  ASSERT_EQ(composite->StartTranslationWithIntermediate(
                static_cast<IPOSSettingTranslationSource*>(source.Get()),
                static_cast<IFancyTranslationSink*>(sink.Get()),
                static_cast<IIntermediateTranslationSink*>(intermediate.Get()),
                static_cast<ISimpleTranslationProgress*>(progress.Get()), nullptr,
                background.GetAddressOf()),
            S_OK);
  // The recorders may be read only after Done: StartTranslationWithIntermediate returns while the
  // run can still be going on. The background object is then released before the Dones are
  // counted, so a second one sent up to that point is seen.
  ASSERT_TRUE(progress->WaitDone());
  background.reset();
  EXPECT_EQ(progress->done(), 1);

  const char16_t* kCsJ = u"P21CsJTranslationEngine.TranslationEngine";
  const char16_t* kJCt = u"P21JCtTranslationEngine.TranslationEngine";
  std::u16string pivot;
  // The pivot sentences arrive one by one, but the reference is a single text for both, so they
  // are joined in order of arrival before the comparison. The size check shows separately that two
  // source sentences gave two calls and not one call with everything.
  for (const std::u16string& sentence : intermediate->sentences()) pivot += sentence;
  ASSERT_EQ(intermediate->sentences().size(), 2u);
  EXPECT_EQ(pivot, TranslateThrough(u"我是学生。今天天气很好。", {kCsJ}));
  EXPECT_EQ(sink->text(), TranslateThrough(u"我是学生。今天天气很好。", {kCsJ, kJCt}));
}

TEST_F(CompositeProcessTest, TerminateEndsTheRunWithOneDone) {
  const ComPtr<ITranslationEngine3> engine = EngineFor(u"ChineseS to ChineseT");
  ASSERT_TRUE(engine);
  auto source = MakeComObject<GatedSource>(u"我是学生。");
  auto sink = MakeComObject<PlainRecordingSink>();
  auto progress = MakeComObject<RecordingProgress>();
  // One read is let through and the next is held back. Waiting for the second read therefore
  // proves that the run is under way and cannot finish by itself, which makes the check of
  // get_Running below independent of timing.
  source->Allow(1);
  ComPtr<IDispatch> background;
  ASSERT_EQ(engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()),
                                     static_cast<ITranslationSink*>(sink.Get()),
                                     static_cast<ISimpleTranslationProgress*>(progress.Get()),
                                     nullptr, background.GetAddressOf()),
            S_OK);
  source->WaitForReads(2);  // the input engine waits for more
  ComPtr<IBackgroundTranslation2> run;
  ASSERT_EQ(background.As(&run), S_OK);
  LONG running = 0;
  EXPECT_EQ(run->get_Running(&running), S_OK);
  EXPECT_EQ(running, 1);
  EXPECT_EQ(run->Terminate(), S_OK);
  source->Allow(1000);  // the source never ends: only Terminate stops the run
  ASSERT_TRUE(progress->WaitDone());
  // Both pointers refer to the background run, so this one has to go first for the release of the
  // other to be the test's last.
  run.reset();
  background.reset();  // waits for the composite run to end
  EXPECT_EQ(progress->done(), 1);
}

// A sub-engine's process that dies mid-run is seen at once through the bus.
TEST_F(CompositeProcessTest, AKilledSubEngineEndsTheRunWithAnErrorAndOneDone) {
  // The first round kills the engine on the input side of the chain, the second the one on the
  // output side. Each round asks for a new engine, since the one before has lost a sub-engine.
  for (const char* program : {"P21CsJTranslationEngine", "P21JCtTranslationEngine"}) {
    SCOPED_TRACE(program);
    const ComPtr<ITranslationEngine3> engine = EngineFor(u"ChineseS to ChineseT");
    ASSERT_TRUE(engine);
    auto errors = MakeComObject<RecordingErrorSink>();
    ASSERT_EQ(engine->put_ErrorInterface(static_cast<ITranslationError*>(errors.Get())), S_OK);
    auto source = MakeComObject<GatedSource>(u"我是学生。");
    auto sink = MakeComObject<PlainRecordingSink>();
    auto progress = MakeComObject<RecordingProgress>();
    source->Allow(1);
    ComPtr<IDispatch> background;
    ASSERT_EQ(engine->StartTranslation(static_cast<ITranslationSource*>(source.Get()),
                                       static_cast<ITranslationSink*>(sink.Get()),
                                       static_cast<ISimpleTranslationProgress*>(progress.Get()),
                                       nullptr, background.GetAddressOf()),
              S_OK);
    source->WaitForReads(2);
    const pid_t pid = ServerPid(program);
    // This has to end the test before the kill: ServerPid gives 0 when it finds nothing, and kill
    // with pid 0 signals every process in the caller's own process group, the test included.
    ASSERT_NE(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Well within the bus's call time-out.
    EXPECT_TRUE(progress->WaitDone(30s));
    // The source is opened only after the wait, so the Done counted below was brought about by the
    // kill and not by more text arriving.
    source->Allow(1000);
    background.reset();
    EXPECT_EQ(progress->done(), 1);
    const auto reports = errors->reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().code, 13);
    // The type is checked as well as the value because scode shares its storage with the variant's
    // other members and has a meaning only under VT_ERROR.
    EXPECT_EQ(reports.front().arguments[0]->vt, VT_ERROR);
    EXPECT_EQ(reports.front().arguments[0]->scode, RPC_E_DISCONNECTED);
  }
}

// Reads an answer by index from 0 to count - 1 and keeps the order, which the caller relies on for
// the word that comes first. An answer without the interface gives an empty list and a failed
// expectation.
std::vector<std::u16string> TargetWords(IDispatch* answer) {
  std::vector<std::u16string> out;
  ComPtr<IAlternateWordsInfo2> info;
  EXPECT_EQ(ComPtr<IDispatch>(answer).As(&info), S_OK);
  if (!info) return out;
  UINT count = 0;
  EXPECT_EQ(info->get_count(&count), S_OK);
  for (UINT i = 0; i < count; ++i) {
    Bstr text;
    EXPECT_EQ(info->GetTrgText(static_cast<INT>(i), text.Receive()), S_OK);
    out.emplace_back(text.view());
  }
  return out;
}

// Asks `progid`'s engine for the alternatives of the word at [start, end).
std::vector<std::u16string> DirectAlternates(const char16_t* progid, std::u16string_view sentence,
                                             UINT start, UINT end) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
  ComPtr<IAlternateWord3> engine;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IAlternateWord3::kIid,
                             reinterpret_cast<void**>(engine.GetAddressOf())),
            S_OK);
  // The failed creation is already recorded above; the return only keeps the null pointer from
  // being used. Each call makes an engine object of its own, so nothing set on the composite
  // engine's sub-engines comes into the answer.
  if (!engine) return {};
  ComPtr<IDispatch> answer;
  EXPECT_EQ(engine->GenerateAlternateWords(Bstr(sentence).Get(), start, end, 0, Bstr(u"").Get(), 0,
                                           0, answer.GetAddressOf()),
            S_OK);
  return answer ? TargetWords(answer.Get()) : std::vector<std::u16string>{};
}

TEST_F(CompositeProcessTest, AlternateWordsComeThroughThePivot) {
  const ComPtr<ITranslationEngine3> engine = EngineFor(u"ChineseS to ChineseT");
  ASSERT_TRUE(engine);
  ComPtr<IAlternateWord3> alternates;
  ASSERT_EQ(engine.As(&alternates), S_OK);
  ComPtr<IDispatch> answer;
  // Positions count UTF-16 units from 0 and the end is exclusive: in this sentence 2 to 4 covers 学
  // at 2 and 生 at 3, the word whose present translation is passed along.
  ASSERT_EQ(alternates->GenerateAlternateWords(Bstr(u"我是学生。").Get(), 2, 4, 0,
                                               Bstr(u"學生").Get(), 0, 2, answer.GetAddressOf()),
            S_OK);
  const std::vector<std::u16string> targets = TargetWords(answer.Get());
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.front(), u"學生") << "the present word first";
  // Every other word is an output-engine alternative of an input-engine one.
  std::vector<std::u16string> reachable;
  // Rebuilds the two steps by hand: each alternative of the input engine becomes a sentence of its
  // own, and the output engine is asked about all of it, from 0 to its size. A two-character pivot
  // is thus asked about as 0 to 2.
  for (const std::u16string& pivot :
       DirectAlternates(u"P21CsJTranslationEngine.TranslationEngine", u"我是学生。", 2, 4)) {
    for (std::u16string& target : DirectAlternates(u"P21JCtTranslationEngine.TranslationEngine",
                                                   pivot, 0, static_cast<UINT>(pivot.size()))) {
      reachable.push_back(std::move(target));
    }
  }
  // Starts at 1 because the first entry is the present word passed in by the test, which neither
  // engine needs to offer. The count runs over the whole list, so a later entry may not repeat the
  // present word either.
  for (std::size_t i = 1; i < targets.size(); ++i) {
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), targets[i]), reachable.end())
        << ToUtf8(targets[i]);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), targets[i]), 1);
  }
}

TEST_F(CompositeProcessTest, FeatureQueriesFollowTheSubEngines) {
  const ComPtr<ITranslationEngine3> engine = EngineFor(u"ChineseS to ChineseT");
  ASSERT_TRUE(engine);
  ComPtr<IFeaturesSupported> features;
  ASSERT_EQ(engine.As(&features), S_OK);
  // The start value is neither answer, so a call that returned S_OK without writing its result
  // would not pass for "not supported".
  LONG supported = -1;
  ASSERT_EQ(features->FeatureSupported(Bstr(u"tmas").Get(), &supported), S_OK);
  EXPECT_EQ(supported, 0) << "no sub-engine is made for the question";
  ComPtr<IFinePOSInfo> pos;
  ASSERT_EQ(engine.As(&pos), S_OK);
  Bstr name;
  EXPECT_EQ(pos->GetHighLevelPOSName(1u << 16, name.Receive()), E_FAIL);

  // This translation is what brings the sub-engines into being; the same question asked before and
  // after it may therefore get different answers.
  Bstr translated;
  ASSERT_EQ(engine->Translate(Bstr(u"我是学生。").Get(), translated.Receive()), S_OK);
  for (const char16_t* feature : {u"tmas", u"AddSentencesToTMA"}) {
    LONG expected = 0;
    for (const char16_t* progid : {u"P21CsJTranslationEngine.TranslationEngine",
                                   u"P21JCtTranslationEngine.TranslationEngine"}) {
      CLSID clsid{};
      ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
      ComPtr<IFeaturesSupported> direct;
      ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IFeaturesSupported::kIid,
                                 reinterpret_cast<void**>(direct.GetAddressOf())),
                S_OK);
      LONG answer = 0;
      ASSERT_EQ(direct->FeatureSupported(Bstr(feature).Get(), &answer), S_OK);
      // The logical or reduces the answers to 0 or 1: answers 0 and 0 expect 0, while a single
      // nonzero answer expects exactly 1. The composite engine must give that same value, not just
      // some nonzero one.
      expected = expected || answer;
    }
    EXPECT_EQ(features->FeatureSupported(Bstr(feature).Get(), &supported), S_OK);
    EXPECT_EQ(supported, expected) << ToUtf8(feature);
  }
  EXPECT_EQ(features->FeatureSupported(Bstr(u"SupportPOSSetting").Get(), &supported), S_OK);
  EXPECT_EQ(supported, 0) << "other features are never claimed";
}

// The composite style's record is its own part and then each leg's; the
// composite server reads its part from the client's stream and each engine
// server then reads its own from the same stream.
TEST_F(CompositeProcessTest, AStylesThreePartsLoadFromTheClientsStreamInTurn) {
  ComPtr<ITranslationEngine3> engine = EngineFor(u"ChineseS to ChineseT");
  ASSERT_TRUE(engine);
  // Each call asks the engine for another set of default preferences, so the changed style and the
  // one it is loaded into later are separate objects. The result is null if any step fails, and
  // callers assert on it.
  const auto style = [&] {
    ComPtr<IDispatch> made;
    EXPECT_EQ(engine->GetDefaultPreferences(made.GetAddressOf()), S_OK);
    ComPtr<IPersistStream> persist;
    if (made) {
      EXPECT_EQ(made.As(&persist), S_OK);
    }
    return persist;
  };
  const auto saved = [](IPersistStream* persist) {
    ComPtr<IStream> mine;
    EXPECT_EQ(CreateMemoryStream(mine.GetAddressOf()), S_OK);
    // FALSE leaves the object's changed mark as it was, so taking a record for comparison does not
    // alter the style's state.
    EXPECT_EQ(persist->Save(mine.Get(), FALSE), S_OK);
    std::vector<BYTE> bytes;
    EXPECT_EQ(ReadStreamBytes(mine.Get(), &bytes), S_OK);
    return bytes;
  };

  ComPtr<IPersistStream> changed = style();
  ASSERT_TRUE(changed);
  ComPtr<ITranslationPreferences2> values;
  ASSERT_EQ(changed.As(&values), S_OK);
  ASSERT_EQ(values->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
  const std::vector<BYTE> record = saved(changed.Get());
  ComPtr<IPersistStream> fresh = style();
  ASSERT_TRUE(fresh);
  // The two records must differ before the load; otherwise the final comparison would hold even if
  // Load did nothing.
  ASSERT_NE(saved(fresh.Get()), record);

  std::vector<BYTE> bytes = record;
  // Two foreign bytes follow the record. For a record of n bytes the stream holds n + 2, and the
  // position after the load must be n: a part that reads ahead to the end would leave it at n + 2,
  // and one that stops early would leave it short.
  bytes.insert(bytes.end(), {0xAA, 0xBB});
  ComPtr<IStream> mine;
  ASSERT_EQ(CreateMemoryStream(bytes, mine.GetAddressOf()), S_OK);
  ASSERT_EQ(fresh->Load(mine.Get()), S_OK);
  ULARGE_INTEGER after{};
  // Moving by zero from the current place changes nothing and reports the position, which is where
  // the last reader left the client's stream.
  ASSERT_EQ(mine->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &after), S_OK);
  EXPECT_EQ(after.QuadPart, record.size());
  EXPECT_EQ(saved(fresh.Get()), record);
}

}  // namespace
}  // namespace pellam
