/*
 * Drives the translation engine object through its COM interfaces, with the services it depends on
 * replaced by fakes. The fixture supplies factories for styles and background translations and
 * keeps the last object each one made, so a test can look at what the engine did with it. Tests
 * steer failures and reports through fixture fields, which the factories read when they are
 * called. The engine is expected to follow changes to the service table made after its
 * construction, and to turn exceptions thrown by services into HRESULTs.
 */
#include "engine/server/translation_engine.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/testing/fake_preferences.h"
#include "common/testing/recording_error_sink.h"
#include "engine/server/markup/translation_context.h"
#include "common/testing/fake_background_translation.h"
#include "engine/testing/fake_sources.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"

namespace pellam::engine {
namespace {

using testing::FakeBackgroundTranslation;
using testing::FakePreferences;

// The server lock count, read without changing it.
ULONG ServerLocks() {
  // CoAddRefServerProcess returns the count after its own increment, so one is taken off: with 2
  // locks held it returns 3, and 2 is the answer. The release must follow, or each reading would
  // add a lock.
  const ULONG count = CoAddRefServerProcess() - 1;
  CoReleaseServerProcess();
  return count;
}

// The factories capture this, so an engine must not call them after the fixture is gone. A service
// that matters at construction, such as make_preferences, has to be set before MakeEngine; others
// can be replaced later.
class TranslationEngineTest : public ::testing::Test {
 protected:
  TranslationEngineTest() {
    services_.make_preferences = [this] {
      ++preferences_made_;
      auto made = MakeComObject<FakePreferences>();
      // Keeps only the newest style, which is the engine's own until something else asks the
      // factory for one.
      last_preferences_ = made;
      return ComPtr<IDispatch>(static_cast<ITranslationPreferences2*>(made.Get()));
    };
    services_.make_background_translation = [this]() -> ComPtr<IBackgroundTranslation2> {
      // The two failures are thrown before anything is made, so last_background_ then still holds
      // the object of an earlier call. One carries an HRESULT, the other is a plain allocation
      // failure.
      if (FAILED(make_background_failure_)) throw HresultException(make_background_failure_);
      if (background_out_of_memory_) throw std::bad_alloc();
      auto made = MakeComObject<FakeBackgroundTranslation>();
      // Start result and reports are handed over when the object is made, so a test has to set
      // them before the call that translates.
      made->start_result = start_result_;
      made->reports = reports_;
      last_background_ = made;
      return made;
    };
  }

  ComPtr<TranslationEngine> MakeEngine() {
    return MakeComObject<TranslationEngine>(JCtEngineProfile(), services_);
  }

  // Returns the text and hands the HRESULT back through hr, so that a failing call can be checked
  // for its empty result as well.
  static std::u16string Translate(TranslationEngine& engine, const char16_t* text, HRESULT* hr) {
    // A null text becomes a null BSTR, which is a different argument from an empty one.
    Bstr source = text ? Bstr(text) : Bstr();
    Bstr result;
    *hr = engine.Translate(source.Get(), result.Receive());
    return result.str();
  }

  EngineServices services_;
  int preferences_made_ = 0;
  ComPtr<FakePreferences> last_preferences_;
  ComPtr<FakeBackgroundTranslation> last_background_;
  // S_OK lets the factory go on; a failing code is thrown by it.
  HRESULT make_background_failure_ = S_OK;
  bool background_out_of_memory_ = false;
  HRESULT start_result_ = S_OK;
  // Severity and text of each report the fake run makes. Severity 2 stands for a warning here and
  // 3 for an error.
  std::vector<std::pair<LONG, std::u16string>> reports_;
};

TEST_F(TranslationEngineTest, NewEngineHoldsTheDefaultStyle) {
  auto engine = MakeEngine();
  ComPtr<IDispatch> preferences;
  ASSERT_EQ(engine->get_Preferences(preferences.GetAddressOf()), S_OK);
  ASSERT_TRUE(preferences);
  // The whole map is compared, so an additional value fails the test as much as a missing one.
  // This has to come before GetDefaultPreferences, which makes last_preferences_ point to another
  // object.
  EXPECT_EQ(last_preferences_->values,
            (std::map<std::u16string, std::u16string>{
                {u"Dictionary_0", u"file:///_PellamUser.zdmjct"},
                {u"Dictionary_1", u"file:///User.zdujct"},
                {u"Dictionary_2", u"builtin://Halvorn J to Ct Dictionary.sdjct"},
                {u"Dictionary_3", u""},
                {u"UseLearningFolder", u"file:///User.lrnjct"},
                {u"HandleInputEMailPrefixes", u"1"},
                {u"HTML", u"0"},
                {u"SGML", u"0"},
            }));
  // GetDefaultPreferences makes another object and leaves the engine's alone.
  ComPtr<IDispatch> other;
  ASSERT_EQ(engine->GetDefaultPreferences(other.GetAddressOf()), S_OK);
  EXPECT_NE(other, preferences);
  ComPtr<IDispatch> still;
  engine->get_Preferences(still.GetAddressOf());
  EXPECT_EQ(still, preferences);
  EXPECT_EQ(engine->GetDefaultPreferences(nullptr), E_INVALIDARG);
}

TEST_F(TranslationEngineTest, EmptyHeldPointersReadAsNull) {
  auto engine = MakeEngine();
  // A pointer that is not null and is never followed: the getter must overwrite it with null, not
  // merely leave it alone.
  IDispatch* error_interface = reinterpret_cast<IDispatch*>(0x1);
  EXPECT_EQ(engine->get_ErrorInterface(&error_interface), S_OK);
  EXPECT_EQ(error_interface, nullptr);
  engine->put_Preferences(nullptr);
  IDispatch* preferences = reinterpret_cast<IDispatch*>(0x1);
  EXPECT_EQ(engine->get_Preferences(&preferences), S_OK);
  EXPECT_EQ(preferences, nullptr);
  // Without a preferences object to make, the engine starts with none.
  services_.make_preferences = nullptr;
  // The style is made while the engine is constructed, so it takes a new engine to see the effect
  // of the missing factory.
  auto bare = MakeEngine();
  EXPECT_EQ(bare->get_Preferences(&preferences), S_OK);
  EXPECT_EQ(preferences, nullptr);
}

TEST_F(TranslationEngineTest, StartTranslationGivesANewDefaultStyleWhenNoneIsHeld) {
  auto engine = MakeEngine();
  engine->put_Preferences(nullptr);
  // Counted from here because the engine's construction has already made one style.
  const int made_before = preferences_made_;
  ComPtr<IDispatch> background;
  ASSERT_EQ(engine->StartTranslation(nullptr, nullptr, nullptr, nullptr, background.GetAddressOf()),
            S_OK);
  EXPECT_EQ(preferences_made_, made_before + 1);
  ComPtr<IDispatch> held;
  engine->get_Preferences(held.GetAddressOf());
  ASSERT_TRUE(held);
  // The engine keeps the style it made: the getter and the background translation must both show
  // the same object.
  EXPECT_EQ(last_background_->preferences, held) << "the new style is the one started with";
}

TEST_F(TranslationEngineTest, TranslateRunsABackgroundTranslationToTheEnd) {
  auto engine = MakeEngine();
  HRESULT hr = E_FAIL;
  // The fake translates by changing the text to upper case, so the result shows that the whole
  // source went through it.
  EXPECT_EQ(Translate(*engine, u"one. two. three.", &hr), u"ONE. TWO. THREE.");
  EXPECT_EQ(hr, S_OK);
  Bstr source(u"ab");
  Bstr result;
  EXPECT_EQ(engine->TranslateOneSentence(source.Get(), result.Receive()), S_OK);
  EXPECT_EQ(result.view(), u"AB");
  EXPECT_EQ(Translate(*engine, u"", &hr), u"");
  EXPECT_EQ(hr, S_OK);
  // A null source is accepted and gives the same result as an empty one.
  EXPECT_EQ(Translate(*engine, nullptr, &hr), u"");
  EXPECT_EQ(hr, S_OK);
  // The explicit length of 5 keeps the NUL and what follows it; a plain pointer would end the text
  // after "ab".
  Bstr embedded(std::u16string_view(u"ab\0cd", 5));
  EXPECT_EQ(engine->Translate(embedded.Get(), result.Receive()), S_OK);
  EXPECT_EQ(result.view(), std::u16string_view(u"AB\0CD", 5)) << "a NUL is a character too";
}

// The run's reports reach the client's error object; an error among them
// (not a warning) makes Translate fail with the first error's text, also
// for a client that set no error object.
TEST_F(TranslationEngineTest, TranslateFailsWithTheFirstErrorItsRunReported) {
  auto engine = MakeEngine();
  const auto errors = MakeComObject<testing::RecordingErrorSink>();
  ASSERT_EQ(engine->put_ErrorInterface(errors.Get()), S_OK);
  // A warning alone must not make the call fail: the translation is still returned with S_OK.
  reports_ = {{2, u"a warning"}};
  HRESULT hr = E_FAIL;
  EXPECT_EQ(Translate(*engine, u"ab", &hr), u"AB");
  EXPECT_EQ(hr, S_OK);
  reports_ = {{2, u"a warning"}, {3, u"the first error"}, {3, u"the second error"}};
  for (const bool with_error_object : {true, false}) {
    SCOPED_TRACE(with_error_object);
    ASSERT_EQ(engine->put_ErrorInterface(with_error_object ? errors.Get() : nullptr), S_OK);
    // Error information belongs to the thread and would outlast the first pass. Clearing it makes
    // sure the description read below was set by this call.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(Translate(*engine, u"ab", &hr), u"");
    EXPECT_EQ(hr, E_FAIL);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
    Bstr description;
    info->GetDescription(description.Receive());
    EXPECT_EQ(description.view(), u"the first error");
  }
  // One warning from the first run and three reports from the second make 4; the third run had no
  // error object to pass its reports to.
  EXPECT_EQ(errors->reports().size(), 4u) << "every report is passed on";
}

TEST_F(TranslationEngineTest, TranslateFailures) {
  auto engine = MakeEngine();
  struct Case {
    HRESULT make_failure;
    bool out_of_memory;
    HRESULT start_result;
    HRESULT expected;
  };
  const Case cases[] = {
      {E_ACCESSDENIED, false, S_OK, E_ACCESSDENIED},  // a raised HRESULT stays
      {S_OK, true, S_OK, E_OUTOFMEMORY},              // allocation failure
      {S_OK, false, E_INVALIDARG, E_INVALIDARG},      // Start refused
  };
  // Each case sets all three fields, so no failure carries over from the case before it.
  for (const Case& c : cases) {
    make_background_failure_ = c.make_failure;
    background_out_of_memory_ = c.out_of_memory;
    start_result_ = c.start_result;
    HRESULT hr = S_OK;
    Translate(*engine, u"x", &hr);
    EXPECT_EQ(hr, c.expected);
  }
  // The engine already exists, so this checks that it looks the service up at the time of the
  // call. With none there it answers E_NOTIMPL before start_result_ can matter.
  services_.make_background_translation = nullptr;
  HRESULT hr = S_OK;
  Translate(*engine, u"x", &hr);
  EXPECT_EQ(hr, E_NOTIMPL);
}

// Writers and readers share one engine, so a getter has to take its own reference before another
// thread's put can release the object. The reference counts at the end show whether each one was
// paired.
TEST_F(TranslationEngineTest, PreferencesSwappedFromManyThreads) {
  auto engine = MakeEngine();
  auto a = MakeComObject<FakePreferences>();
  auto b = MakeComObject<FakePreferences>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Threads 0 and 2 write, threads 1 and 3 read.
        if (t % 2 == 0) {
          engine->put_Preferences(static_cast<ITranslationPreferences2*>((i % 2 ? a : b).Get()));
          // Null goes in when i is 0, 3, 6 and so on, so readers also meet an empty pointer in the
          // middle of the swapping.
          engine->put_ErrorInterface(i % 3 ? static_cast<ITranslationPreferences2*>(a.Get())
                                           : nullptr);
        } else {
          ComPtr<IDispatch> read;
          engine->get_Preferences(read.GetAddressOf());
          // Drops the reference from the first getter before the second one writes over the
          // pointer.
          engine->get_ErrorInterface(read.ReleaseAndGetAddressOf());
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The engine's own references have to go before the counts are read.
  engine->put_Preferences(nullptr);
  engine->put_ErrorInterface(nullptr);
  // AddRef returns the new count: the test's reference plus the one just added make 2. A leaked
  // reference would give 3 or more.
  EXPECT_EQ(a->AddRef(), 2u) << "no reference leaked or lost";
  a->Release();
  EXPECT_EQ(b->AddRef(), 2u);
  b->Release();
}

TEST_F(TranslationEngineTest, FeatureSupported) {
  auto engine = MakeEngine();
  struct Case {
    const char16_t* name;
    LONG supported;
  };
  // The match ignores case but needs the full name: "UD" is too short and "UDs " has a blank too
  // many. An unknown, empty or null name answers 0 and is not an error.
  const Case cases[] = {
      {u"UDs", 1},
      {u"uds", 1},
      {u"CANTCREATEUDS", 1},
      {u"cantCreateUds", 1},
      {u"TMAs", 1},
      {u"AddWordToUDCommand", 1},
      {u"AddSentencesToTMA", 1},
      {u"InflectOtherWordFromAlternateWord", 1},
      {u"CantCreateTMAs", 1},
      {u"UD", 0},
      {u"CantCreate", 0},
      {u"", 0},
      {nullptr, 0},
      {u"UDs ", 0},
  };
  for (const Case& c : cases) {
    Bstr name = c.name ? Bstr(c.name) : Bstr();
    // Starts at -1, so an answer of 0 has to be written by the call.
    LONG supported = -1;
    EXPECT_EQ(engine->FeatureSupported(name.Get(), &supported), S_OK);
    EXPECT_EQ(supported, c.supported) << (c.name ? std::string(c.name, c.name + 1) : "null");
  }
}

TEST_F(TranslationEngineTest, AnalyzeFileOnlyForSgmlFiles) {
  int documents = 0;
  // Counts the documents made, to show that the factory is not asked for files of other kinds.
  services_.make_sgml_document = [&](IDispatch*) {
    ++documents;
    return ComPtr<IDispatch>(
        static_cast<ITranslationPreferences2*>(MakeComObject<FakePreferences>().Get()));
  };
  auto engine = MakeEngine();
  struct Case {
    const char16_t* name;
    bool document;
  };
  // The ending counts only in the last part of the path and without regard to case. "x.sgml\doc"
  // has it on the folder and "sgml" has no dot, so neither gives a document.
  const Case cases[] = {
      {u"a.sgm", true}, {u"DOC.SGML", true},     {u"c:\\x.y\\doc.Sgml", true}, {u"doc.xml", false},
      {u"sgml", false}, {u"x.sgml\\doc", false}, {u"doc.sgmlx", false},        {u"", false},
  };
  for (const Case& c : cases) {
    Bstr name(c.name);
    IDispatch* document = nullptr;
    // A file of another kind is no failure: the call returns S_OK and gives no document.
    EXPECT_EQ(engine->AnalyzeFile(name.Get(), nullptr, &document), S_OK);
    EXPECT_EQ(document != nullptr, c.document)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    // The out pointer carries a reference that belongs to the caller.
    if (document) document->Release();
  }
  // Three of the eight names qualify, so the factory must have run exactly three times.
  EXPECT_EQ(documents, 3);
}

TEST_F(TranslationEngineTest, SideMembersCheckTheirArguments) {
  services_.make_alternate_words = [](const AlternateWordRequest& request) {
    // The sentence "abcde" has 5 characters, so the end of 99 asked for below arrives here as 5.
    EXPECT_EQ(request.word_end, 5u) << "the end is cut to the sentence";
    return ComPtr<IDispatch>(
        static_cast<ITranslationPreferences2*>(MakeComObject<FakePreferences>().Get()));
  };
  services_.pos_code_to_name = [](UINT code) -> std::u16string {
    return code == 1 ? u"Noun" : u"Unknown";
  };
  auto engine = MakeEngine();
  Bstr sentence(u"abcde");
  IDispatch* alternates = nullptr;
  // Refused ranges: start 2 with end 2 is empty, and start 5 lies at the end of the sentence, so
  // cutting 9 to 5 would leave nothing. A null sentence is refused as well.
  EXPECT_EQ(engine->GenerateAlternateWords(sentence.Get(), 2, 2, 0, nullptr, 0, 0, &alternates),
            E_INVALIDARG);
  EXPECT_EQ(engine->GenerateAlternateWords(sentence.Get(), 5, 9, 0, nullptr, 0, 0, &alternates),
            E_INVALIDARG);
  EXPECT_EQ(engine->GenerateAlternateWords(nullptr, 0, 1, 0, nullptr, 0, 0, &alternates),
            E_INVALIDARG);
  ASSERT_EQ(engine->GenerateAlternateWords(sentence.Get(), 1, 99, 0, nullptr, 0, 0, &alternates),
            S_OK);
  alternates->Release();

  Bstr name;
  EXPECT_EQ(engine->GetHighLevelPOSName(1, name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"Noun");
  // The service answers "Unknown" for code 2, and the engine turns that into an empty string that
  // is not null.
  EXPECT_EQ(engine->GetHighLevelPOSName(2, name.Receive()), S_OK);
  EXPECT_FALSE(name.IsNull());
  EXPECT_EQ(name.view(), u"");

  IDispatch* clone = nullptr;
  EXPECT_EQ(engine->ShallowClone(&clone), E_NOTIMPL);
  IDispatch* browsing = nullptr;
  EXPECT_EQ(engine->GetDictionaryBrowsingInterface(nullptr, &browsing), E_INVALIDARG);
  UINT end = 7;
  EXPECT_EQ(engine->FindNextEnd(nullptr, 0, nullptr, &end), E_INVALIDARG);

  ComPtr<ISupportErrorInfo> info;
  ASSERT_EQ(ComPtr<TranslationEngine>(engine).As(&info), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_ITranslationEngine3), S_OK);
  // S_FALSE is a success code, so it has to be compared exactly; SUCCEEDED would not tell it from
  // S_OK.
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IFeaturesSupported), S_FALSE);
}

TEST_F(TranslationEngineTest, SentenceEnds) {
  // The fake's answer depends on the start: from 10 on there are no more ends, 7 throws, and any
  // other start gives two ends, 3 and 5 further on.
  services_.find_sentence_ends = [](const SentenceEndRequest& request) -> std::vector<UINT> {
    if (request.start_from >= 10) return {};
    if (request.start_from == 7) throw HresultException(E_ACCESSDENIED);
    return {request.start_from + 3, request.start_from + 5};
  };
  auto engine = MakeEngine();
  auto source = MakeComObject<FakePreferences>();
  IDispatch* src = static_cast<ITranslationPreferences2*>(source.Get());
  UINT end = 99;
  // Starting at 2 the service gives 5 and 7, and the single-result call hands out the first.
  EXPECT_EQ(engine->FindNextEnd(src, 2, nullptr, &end), S_OK);
  EXPECT_EQ(end, 5u);
  end = 99;
  EXPECT_EQ(engine->FindNextEnd(src, 10, nullptr, &end), S_OK);
  EXPECT_EQ(end, 99u) << "the end of the input leaves the result unwritten";
  // The thrown E_ACCESSDENIED comes out as E_FAIL here, whereas Translate keeps a thrown HRESULT.
  EXPECT_EQ(engine->FindNextEnd(src, 7, nullptr, &end), E_FAIL);

  Variant ends;
  // Starting at 1 gives both ends, 4 and 6, as an array of unsigned 32-bit values.
  ASSERT_EQ(engine->FindNextEndsTimed(src, 1, nullptr, 100, ends.get()), S_OK);
  ASSERT_EQ(ends.vt(), VT_ARRAY | VT_UI4);
  // Declared after the Variant, so the lock is let go before the Variant destroys the array.
  SafeArrayDataLock data(ends->parray);
  EXPECT_EQ(std::vector<ULONG>(data.Elements<ULONG>().begin(), data.Elements<ULONG>().end()),
            (std::vector<ULONG>{4, 6}));
  Variant none;
  EXPECT_EQ(engine->FindNextEndsTimed(src, 7, nullptr, 100, none.get()), E_FAIL);
}

TEST_F(TranslationEngineTest, ContextsFollowTheStyle) {
  std::vector<std::u16string> seen_initial;
  auto errors = MakeComObject<testing::RecordingErrorSink>();
  services_.build_markup_context = [&](IDispatch*, IDispatch*, IDispatch*,
                                       const std::vector<std::u16string>& initial) {
    // Records what the engine read out of the initial context, which is the only way the test can
    // see it.
    seen_initial = initial;
    return std::vector<std::u16string>{u"state"};
  };
  auto engine = MakeEngine();
  engine->put_ErrorInterface(static_cast<ITranslationError*>(errors.Get()));
  const auto text = chain::testing::ChunkSource::Split(u"text", 2);
  IDispatch* source = static_cast<ITranslationSource*>(text.Get());
  LONG has = -1;
  EXPECT_EQ(engine->HasContext(&has), S_OK);
  EXPECT_EQ(has, 0);
  ComPtr<IDispatch> context;
  // A style that calls for no markup still gives a context object, one with no strings in it.
  ASSERT_EQ(engine->BuildContext(nullptr, source, context.GetAddressOf()), S_OK);
  ComPtr<IStringArrayTranslationContext> strings;
  ASSERT_EQ(context.As(&strings), S_OK);
  UINT count = 9;
  strings->GetStringCount(&count);
  EXPECT_EQ(count, 0u) << "a plain style has no context";

  // Changes the engine's own style in place, since no other style has been made since its
  // construction. The next HasContext must see the new value, so the answer cannot be fixed when
  // the style is set.
  last_preferences_->values.insert_or_assign(u"SGML", std::u16string(1, u'1'));
  EXPECT_EQ(engine->HasContext(&has), S_OK);
  EXPECT_EQ(has, 1);
  auto initial = MakeComObject<TranslationContext>(std::vector<std::u16string>{u"a", u"b"});
  ASSERT_EQ(engine->BuildContext(static_cast<IStringArrayTranslationContext*>(initial.Get()),
                                 source, context.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(seen_initial, (std::vector<std::u16string>{u"a", u"b"}));
  // An initial context without the string interface starts empty.
  auto plain = MakeComObject<FakePreferences>();
  ASSERT_EQ(engine->BuildContext(static_cast<ITranslationPreferences2*>(plain.Get()), source,
                                 context.ReleaseAndGetAddressOf()),
            S_OK);
  // The previous call left a and b here, so an empty list proves that the service ran again with
  // nothing in it.
  EXPECT_TRUE(seen_initial.empty());
  services_.build_markup_context = nullptr;
  EXPECT_EQ(engine->BuildContext(nullptr, source, context.ReleaseAndGetAddressOf()), E_FAIL);
  // The missing markup reader (E_NOTIMPL) is reported as a failing call.
  ASSERT_EQ(errors->reports().size(), 1u);
  EXPECT_EQ(errors->reports()[0].severity, 3);
  EXPECT_EQ(errors->reports()[0].code, 13);
  // The caller sees only E_FAIL; the cause, E_NOTIMPL, travels in the first argument of the
  // report.
  EXPECT_EQ(errors->reports()[0].arguments[0]->scode, E_NOTIMPL);
  EXPECT_EQ(engine->BuildContext(nullptr, nullptr, nullptr), E_INVALIDARG);
}

// The lists themselves are read by AvailableDictionaries (its own tests);
// here: the engine answers through it, with no list file beside the program.
TEST_F(TranslationEngineTest, AvailableDictionaries) {
  auto engine = MakeEngine();
  struct Case {
    LONG kind;
    std::vector<std::u16string> names;
  };
  // Only kind 4 has a name to give in this setup. The other kinds succeed with no names.
  const Case cases[] = {
      {4, {u"file:///_PellamUser.zdmjct"}}, {1, {}}, {8, {}}, {16, {}}, {32, {}}, {0, {}},
  };
  for (const Case& c : cases) {
    Variant names;
    INT error_code = -1;
    EXPECT_EQ(engine->GetAvailableDictionaries(c.kind, names.get(), &error_code), S_OK);
    EXPECT_EQ(error_code, 0);
    if (c.names.empty()) {
      // Without names the result stays an empty VARIANT, not an array of length 0, so a caller has
      // to check the type before locking it.
      EXPECT_EQ(names.vt(), VT_EMPTY) << c.kind;
      continue;
    }
    ASSERT_EQ(names.vt(), VT_ARRAY | VT_VARIANT) << c.kind;
    SafeArrayDataLock data(names->parray);
    std::vector<std::u16string> got;
    // The strings belong to the array, so they are copied out while the lock is held.
    for (const VARIANT& v : data.Elements<VARIANT>()) got.emplace_back(BstrView(v.bstrVal));
    EXPECT_EQ(got, c.names) << c.kind;
  }
  INT error_code = 0;
  EXPECT_EQ(engine->CreateDictionary(2, nullptr, &error_code), E_NOTIMPL);
}

TEST_F(TranslationEngineTest, SpecificationAnswersAndKeepsItsEngine) {
  auto engine = MakeEngine();
  ComPtr<IDispatch> first, second;
  ASSERT_EQ(engine->get_TranslationEngineSpecification(first.GetAddressOf()), S_OK);
  ASSERT_EQ(engine->get_TranslationEngineSpecification(second.GetAddressOf()), S_OK);
  // Each request makes a new description object.
  EXPECT_NE(first, second);
  ComPtr<ITranslationEngineSpecification> description;
  ASSERT_EQ(first.As(&description), S_OK);
  using Getter = HRESULT (ITranslationEngineSpecification::*)(BSTR*);
  // Pointers to the getters let one loop call them all on the same object.
  struct Case {
    Getter getter;
    const char16_t* expected;
  };
  const Case cases[] = {
      {&ITranslationEngineSpecification::get_FullName,
       u"Pellam2020 J to Ct Translation Engine 11.0"},
      {&ITranslationEngineSpecification::get_VersionIndependentFullName,
       u"Pellam2020 J to Ct Translation Engine"},
      {&ITranslationEngineSpecification::get_FamilyName, u"Pellam2020"},
      {&ITranslationEngineSpecification::get_MajorVersionName, u"11.0"},
      {&ITranslationEngineSpecification::get_DetailedVersionInfo,
       u"Pellam2020 J to Ct Translation Engine [21.0.0.3] [Jun 26 2019]"},
      {&ITranslationEngineSpecification::get_LanguagePair, u"Japanese to ChineseT"},
      {&ITranslationEngineSpecification::get_SourceLanguage, u"Japanese"},
      {&ITranslationEngineSpecification::get_TargetLanguage, u"ChineseT"},
      {&ITranslationEngineSpecification::get_TranslationEngineProgID,
       u"P21JCtTranslationEngine.TranslationEngine.1"},
      {&ITranslationEngineSpecification::get_PreferencesEditorProgID, u".1"},
      {&ITranslationEngineSpecification::get_DictionaryBrowserProgID,
       u"P21DictionaryBrowserLight.Application"},
      {&ITranslationEngineSpecification::get_UserDictionaryEditorProgID,
       u"P21JxCDictionaryBrowser.Application"},
      {&ITranslationEngineSpecification::get_TMAEditorProgID, u"P21MultiTMAEditor.Application"},
      {&ITranslationEngineSpecification::get_FuzzyMatchEditorProgID, u""},
  };
  for (const Case& c : cases) {
    Bstr value;
    EXPECT_EQ(((*description).*c.getter)(value.Receive()), S_OK);
    // A getter with nothing to tell still returns a string that is not null.
    EXPECT_FALSE(value.IsNull());
    EXPECT_EQ(value.view(), c.expected);
  }
  ComPtr<IDispatch> remote;
  ASSERT_EQ(description->GetRemoteTranslationEngine(remote.GetAddressOf()), S_OK);
  ComPtr<ITranslationEngine3> typed;
  ASSERT_EQ(remote.As(&typed), S_OK);
  // Both sides are taken as ITranslationEngine3 because an object with several interfaces can have
  // a different address for each. Equal pointers show that the caller gets the engine itself.
  EXPECT_EQ(typed.Get(), static_cast<ITranslationEngine3*>(engine.Get()));
}

TEST_F(TranslationEngineTest, LongLivedObjectsHoldTheServerLock) {
  // Everything below is measured from this count, so locks held elsewhere in the process do not
  // matter.
  const ULONG base = ServerLocks();
  auto engine = MakeEngine();
  EXPECT_EQ(ServerLocks(), base + 1);
  ComPtr<IDispatch> description, context;
  engine->get_TranslationEngineSpecification(description.GetAddressOf());
  const auto text = chain::testing::ChunkSource::Split(u"", 1);
  engine->BuildContext(nullptr, static_cast<ITranslationSource*>(text.Get()),
                       context.GetAddressOf());
  // Engine, description and context hold one lock each; the text source adds none.
  EXPECT_EQ(ServerLocks(), base + 3);
  engine.reset();
  EXPECT_EQ(ServerLocks(), base + 3) << "the TranslationEngineSpecification keeps its engine alive";
  description.reset();
  // Two locks go at once: the description held the last reference to the engine. The context
  // remains, which shows that it does not keep the engine alive.
  EXPECT_EQ(ServerLocks(), base + 1);
  context.reset();
  EXPECT_EQ(ServerLocks(), base);
}

}  // namespace
}  // namespace pellam::engine
