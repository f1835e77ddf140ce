// The shared object in one process, with the outside components replaced by
// objects of the test: cookie states and their notifications, the language
// lists, the saved state and the translation-helper face.
#include "tools/browser/ie_info_server.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/testing/test_streams.h"
#include "framework/styles/style_engine_titles.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/memory_stream.h"

namespace pellam::tools::browser {
namespace {

using Texts = std::vector<std::u16string>;

const Texts kDirect = {u"English to Japanese", u"Japanese to English", u"ChineseS to Japanese"};
const Texts kWithComposite = {u"English to Japanese", u"Japanese to English",
                              u"ChineseS to Japanese", u"ChineseS to English"};

// The filter: the pairs and languages it offers, and whether styles show.
class FakeFilter final : public ComObject<FakeFilter, DispatchImpl<ILanguagePairFilter2>> {
 public:
  HRESULT GetLanguagePairs(VARIANT* pairs) override {
    WStringVectorToBstrArray({u"English to Japanese", u"Japanese to English"}, pairs);
    return S_OK;
  }
  HRESULT GetLanguages(VARIANT* languages) override {
    WStringVectorToBstrArray({u"English", u"Japanese"}, languages);
    return S_OK;
  }
  HRESULT StylesEnabled(LONG* enabled) override {
    *enabled = styles_enabled;
    return S_OK;
  }
  static inline LONG styles_enabled = 1;
};

// What a client's callback heard, as "engine <pair>" or "style <pair>/<style>".
class RecordingCallback final
    : public ComObject<RecordingCallback, DispatchImpl<IIEInfoServerCallback>> {
 public:
  HRESULT TranslationEngineChanged(BSTR pair) override {
    heard.push_back(u"engine " + std::u16string(BstrView(pair)));
    if (during) during();
    return answer;
  }
  HRESULT TranslationStyleChanged(BSTR pair, BSTR style) override {
    heard.push_back(u"style " + std::u16string(BstrView(pair)) + u"/" +
                    std::u16string(BstrView(style)));
    if (during) during();
    return answer;
  }
  Texts heard;
  HRESULT answer = S_OK;
  std::function<void()> during;
};

class FakeHelper final : public ComObject<FakeHelper, DispatchImpl<IXlateHelper7>> {
 public:
  HRESULT SyncTranslate(BSTR source, BSTR* out) override {
    return AnswerBstr(u"[" + pair_ + u"/" + style_ + u"] " + std::u16string(BstrView(source)), out);
  }
  HRESULT GetPrefsNames(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetEnginePairAndPrefs(BSTR pair, BSTR style) override {
    pair_ = BstrView(pair);
    style_ = BstrView(style);
    return S_OK;
  }
  HRESULT LookupWords(BSTR, LONG, LONG, LONG, VARIANT*, VARIANT*, VARIANT*, LONG*) override {
    return E_NOTIMPL;
  }
  HRESULT GetUIPrefsNames2(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }

 private:
  std::u16string pair_, style_;
};

struct Locator {
  bool fails = false;
  int fails_after = -1;  // answers this many calls, then fails
  int calls = 0;
};

InfoServerServices FakeServices(Locator* locator) {
  InfoServerServices services;
  services.language_pairs = [locator](bool with_composite) {
    ++locator->calls;
    if (locator->fails || (locator->fails_after >= 0 && locator->calls > locator->fails_after)) {
      throw HresultException(CO_E_SERVER_EXEC_FAILURE);
    }
    return with_composite ? kWithComposite : kDirect;
  };
  services.make_filter = [] {
    return framework::LanguagePairFilter(ComPtr<IUnknown>(MakeComObject<FakeFilter>()->Identity()));
  };
  services.make_helper = [] { return ComPtr<IXlateHelper7>(MakeComObject<FakeHelper>().Get()); };
  return services;
}

class IEInfoServerTest : public ::testing::Test {
 protected:
  std::u16string Pair(LONG cookie) {
    Bstr pair;
    EXPECT_EQ(server->get_CurrentEnginePair(cookie, pair.Receive()), S_OK);
    return std::u16string(pair.view());
  }
  std::u16string Style(LONG cookie, std::u16string_view pair) {
    Bstr style;
    EXPECT_EQ(server->get_CurrentStyleName(cookie, Bstr(pair).Get(), style.Receive()), S_OK);
    return std::u16string(style.view());
  }
  HRESULT SetPair(LONG cookie, std::u16string_view pair) {
    return server->put_CurrentEnginePair(cookie, Bstr(pair).Get());
  }
  HRESULT SetStyle(LONG cookie, std::u16string_view pair, std::u16string_view style) {
    return server->put_CurrentStyleName(cookie, Bstr(pair).Get(), Bstr(style).Get());
  }
  ComPtr<RecordingCallback> Listen(LONG cookie) {
    auto callback = MakeComObject<RecordingCallback>();
    EXPECT_EQ(server->RegisterCallback(cookie, callback.Get()), S_OK);
    return callback;
  }
  std::vector<BYTE> Saved() {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
    EXPECT_EQ(server->Save(stream.Get(), TRUE), S_OK);
    std::vector<BYTE> bytes;
    EXPECT_EQ(ReadStreamBytes(stream.Get(), &bytes), S_OK);
    return bytes;
  }
  void Load(const std::vector<BYTE>& bytes) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateMemoryStream(bytes, stream.GetAddressOf()), S_OK);
    ASSERT_EQ(server->Load(stream.Get()), S_OK);
  }

  Locator locator;
  ComPtr<IEInfoServer> server = MakeComObject<IEInfoServer>(FakeServices(&locator));
};

TEST_F(IEInfoServerTest, ANewCookieStartsFromWhatAnyClientSetLast) {
  EXPECT_EQ(Pair(1), u" to ");
  EXPECT_EQ(SetPair(1, u"English to Japanese"), S_OK);
  EXPECT_EQ(Pair(2), u"English to Japanese");
  EXPECT_EQ(SetPair(2, u"Japanese to English"), S_OK);
  EXPECT_EQ(Pair(1), u"English to Japanese");  // each cookie keeps its own
  EXPECT_EQ(Pair(3), u"Japanese to English");
  // A null pair is the filter's default: Japanese as the target.
  EXPECT_EQ(server->put_CurrentEnginePair(4, nullptr), S_OK);
  EXPECT_EQ(Pair(4), u"English to Japanese");
}

TEST_F(IEInfoServerTest, OnlyTheCookiesOwnCallbacksHearOfItsChanges) {
  auto first = Listen(1);
  auto second = Listen(2);
  EXPECT_EQ(server->RegisterCallback(1, first.Get()), S_OK);  // kept once
  EXPECT_EQ(SetPair(1, u"English to Japanese"), S_OK);
  EXPECT_EQ(SetPair(1, u"English to Japanese"), S_OK);  // no change: nothing told
  EXPECT_EQ(SetStyle(1, u"Japanese to English", u"02"), S_OK);
  EXPECT_EQ(SetStyle(1, u"Japanese to English", u"02"), S_OK);  // the same style again
  EXPECT_EQ(SetStyle(1, u"", u"ignored"), S_OK);                // re-announces, stores nothing
  EXPECT_EQ(first->heard,
            (Texts{u"engine English to Japanese", u"engine Japanese to English",
                   u"style Japanese to English/02", u"style Japanese to English/02"}));
  EXPECT_TRUE(second->heard.empty());
  EXPECT_EQ(Style(2, u"Japanese to English"), u"");  // cookie 2 was made before the style
  EXPECT_EQ(Style(3, u"Japanese to English"), u"02");
  EXPECT_EQ(Style(3, u""), u"");

  EXPECT_EQ(server->RevokeCallback(1, first.Get()), S_OK);
  EXPECT_EQ(SetPair(1, u"ChineseS to Japanese"), S_OK);
  EXPECT_EQ(first->heard.size(), 4u);
}

TEST_F(IEInfoServerTest, AGoneClientIsDroppedAndTheOthersAreStillTold) {
  auto gone = Listen(1);
  auto failing = Listen(1);
  auto living = Listen(1);
  gone->answer = RPC_E_DISCONNECTED;
  failing->answer = E_ACCESSDENIED;
  EXPECT_EQ(SetPair(1, u"English to Japanese"), E_ACCESSDENIED);
  EXPECT_EQ(SetPair(1, u"Japanese to English"), E_ACCESSDENIED);
  EXPECT_EQ(gone->heard.size(), 1u);  // dropped after its first failure
  EXPECT_EQ(failing->heard.size(), 2u);
  EXPECT_EQ(living->heard.size(), 2u);
  // What the call stored stays stored.
  EXPECT_EQ(Pair(1), u"Japanese to English");
}

TEST_F(IEInfoServerTest, ACallbackMayCallBackIntoTheServer) {
  auto callback = Listen(1);
  std::u16string seen;
  callback->during = [&] { seen = Pair(1); };
  EXPECT_EQ(SetPair(1, u"English to Japanese"), S_OK);
  EXPECT_EQ(seen, u"English to Japanese");
}

TEST_F(IEInfoServerTest, CookieStatesAreBoundedTheOldestGoing) {
  auto callback = Listen(7);
  EXPECT_EQ(server->put_PropertyString(7, Bstr(u"Mode").Get(), Bstr(u"own").Get()), S_OK);
  EXPECT_EQ(server->put_PropertyString(0, Bstr(u"Mode").Get(), Bstr(u"zero").Get()), S_OK);
  for (LONG cookie = 1000; cookie < 1000 + LONG(IEInfoServer::kMaxCookieStates); ++cookie) {
    Pair(cookie);
  }
  // Cookie 7's state went with its callback; a new one is seeded afresh.
  EXPECT_EQ(SetPair(7, u"English to Japanese"), S_OK);
  EXPECT_TRUE(callback->heard.empty());
  Bstr mode;
  EXPECT_EQ(server->get_PropertyString(7, Bstr(u"Mode").Get(), mode.Receive()), S_OK);
  EXPECT_EQ(mode.view(), u"own");  // the shared property, set by cookie 7; cookie 0's is its own
  EXPECT_EQ(server->ReleaseAll(12345), S_OK);  // unknown: nothing
}

TEST_F(IEInfoServerTest, LanguageListsComeFromTheLocatorOnce) {
  const struct Case {
    LONG wild_card;
    Texts pairs, sources, targets;
  } cases[] = {
      {-1, kWithComposite, {u"English", u"Japanese", u"ChineseS"}, {u"Japanese", u"English"}},
      {1, kDirect, {u"English", u"Japanese", u"ChineseS"}, {u"Japanese", u"English"}},
      {0, kDirect, {u"English", u"Japanese", u"ChineseS"}, {u"Japanese", u"English"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wild_card);
    Variant list;
    EXPECT_EQ(server->GetAllLanguagePairs(c.wild_card, list.Receive()), S_OK);
    EXPECT_EQ(list->vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(VariantToWStringVector(*list), c.pairs);
    EXPECT_EQ(server->GetAllSourceLanguages(c.wild_card, list.Receive()), S_OK);
    EXPECT_EQ(VariantToWStringVector(*list), c.sources);
    EXPECT_EQ(server->GetAllTargetLanguages(c.wild_card, list.Receive()), S_OK);
    EXPECT_EQ(VariantToWStringVector(*list), c.targets);
  }
  EXPECT_EQ(locator.calls, 2);
}

TEST_F(IEInfoServerTest, PairChecksAnswerNoWhenTheLocatorFails) {
  EXPECT_EQ(SetPair(1, u"ChineseS to English"), S_OK);
  LONG answer = -1;
  EXPECT_EQ(server->IsValidCurrentEnginePair(1, &answer), S_OK);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(server->IsCrossEnginePair(1, &answer), S_OK);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(SetPair(1, u"ChineseS to Japanese"), S_OK);
  EXPECT_EQ(server->IsCrossEnginePair(1, &answer), S_OK);
  EXPECT_EQ(answer, 0);
  locator.fails = true;
  EXPECT_EQ(SetPair(1, u"ChineseS to English"), S_OK);
  EXPECT_EQ(server->IsCrossEnginePair(1, &answer), S_OK);
  EXPECT_EQ(answer, 0);
}

TEST_F(IEInfoServerTest, TheSavedStateComesBackAsTheLocatorAllows) {
  EXPECT_EQ(SetStyle(1, u"English to Japanese", u"01"), S_OK);
  EXPECT_EQ(SetStyle(1, u"ChineseS to English", u"03"), S_OK);
  EXPECT_EQ(server->put_CurrentViewType(1, 4), S_OK);
  EXPECT_EQ(server->put_PropertyString(1, Bstr(u"Font").Get(), Bstr(u"明朝").Get()), S_OK);
  const std::vector<BYTE> offered = Saved();
  EXPECT_EQ(SetPair(1, u"Korean to Japanese"), S_OK);
  const std::vector<BYTE> not_offered = Saved();

  const struct Case {
    const char* what;
    const std::vector<BYTE>* image;
    bool locator_fails;
    std::u16string pair;
    std::size_t styles;
    LONG view_type;
  } cases[] = {
      {"offered pair", &offered, false, u"ChineseS to English", 2, 4},
      // Reset to the default, styles emptied; the properties stay.
      {"pair no longer offered", &not_offered, false, u"English to Japanese", 0, 1},
      // A locator that fails for a moment wipes nothing.
      {"locator unavailable", &not_offered, true, u"Korean to Japanese", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Locator fresh{c.locator_fails};
    server = MakeComObject<IEInfoServer>(FakeServices(&fresh));
    Load(*c.image);
    EXPECT_EQ(Pair(1), c.pair);
    EXPECT_EQ(Style(1, u"English to Japanese") == u"01", c.styles > 0);
    LONG view_type = 0;
    EXPECT_EQ(server->get_CurrentViewType(1, &view_type), S_OK);
    EXPECT_EQ(view_type, c.view_type);
    Bstr font;
    EXPECT_EQ(server->get_PropertyString(1, Bstr(u"Font").Get(), font.Receive()), S_OK);
    EXPECT_EQ(font.view(), u"明朝");
  }
}

TEST_F(IEInfoServerTest, AnImageOfAnotherVersionGivesTheDefaultState) {
  Load({0x2D, 0x01, 0, 0, 1, 0, 0, 0, 'x', 0});
  EXPECT_EQ(Pair(1), u"English to Japanese");
  LONG view_type = 0;
  EXPECT_EQ(server->get_CurrentViewType(1, &view_type), S_OK);
  EXPECT_EQ(view_type, 1);
  EXPECT_EQ(server->Load(nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(IEInfoServerTest, AFailedSaveIsReportedAndTheStoredStateStays) {
  auto stream =
      MakeComObject<engine::testing::FaultyStream>(std::vector<BYTE>{}, 10, STG_E_MEDIUMFULL);
  EXPECT_EQ(server->Save(stream.Get(), FALSE), STG_E_MEDIUMFULL);
  EXPECT_EQ(SetStyle(1, u"English to Japanese", u"01"), S_OK);
  server->Store();
  // The next run restores it.
  Locator fresh;
  server = MakeComObject<IEInfoServer>(FakeServices(&fresh));
  server->Restore();
  EXPECT_EQ(Pair(1), u"English to Japanese");
  EXPECT_EQ(Style(1, u"English to Japanese"), u"01");
}

TEST_F(IEInfoServerTest, StyleIdsRunToTheFirstGapAndShowTheirNames) {
  const std::u16string names_key =
      u"Software\\Halvorn_Corp\\PellamV21\\CommonPreferences\\Translation Engine\\"
      u"Pellam2020 E to J Translation Engine 17.0\\Name";
  {
    std::optional<RegKey> key = RegKey::Create(HKEY_CURRENT_USER, names_key);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteString(u"01", u"Business"), ERROR_SUCCESS);
    ASSERT_EQ(key->WriteString(u"02", u"Casual"), ERROR_SUCCESS);
    ASSERT_EQ(key->WriteString(u"04", u"Lost"), ERROR_SUCCESS);
  }
  Variant ids;
  EXPECT_EQ(server->GetPrefsNames(Bstr(u"English to Japanese").Get(), ids.Receive()), S_OK);
  EXPECT_EQ(VariantToWStringVector(*ids), (Texts{u"", u"01", u"02"}));
  EXPECT_EQ(server->GetPrefsNames(Bstr(u"French to German").Get(), ids.Receive()), S_OK);
  EXPECT_EQ(VariantToWStringVector(*ids), (Texts{u""}));
  FakeFilter::styles_enabled = 0;
  EXPECT_EQ(server->GetPrefsNames(Bstr(u"English to Japanese").Get(), ids.Receive()), S_OK);
  EXPECT_EQ(VariantToWStringVector(*ids), (Texts{u""}));
  FakeFilter::styles_enabled = 1;

  Variant asked;
  WStringVectorToVariantArray({u"", u"02", u"09"}, asked.Receive());
  Variant names;
  EXPECT_EQ(server->GetUIPrefsNames2(Bstr(u"English to Japanese").Get(), *asked, names.Receive()),
            S_OK);
  EXPECT_EQ(VariantToWStringVector(*names), (Texts{u"一般", u"Casual", u"一般"}));
  Variant number(42);
  EXPECT_EQ(server->GetUIPrefsNames2(Bstr(u"English to Japanese").Get(), *number, names.Receive()),
            S_FALSE);
  EXPECT_EQ(names->vt, VT_EMPTY);
}

TEST_F(IEInfoServerTest, TranslationGoesToTheHelperOnceChosen) {
  Bstr out;
  EXPECT_EQ(server->SyncTranslate(Bstr(u"cat").Get(), out.Receive()), S_OK);
  EXPECT_TRUE(out.view().empty());
  EXPECT_EQ(server->SetEnginePairAndPrefs(Bstr(u"English to Japanese").Get(), Bstr(u"01").Get()),
            S_OK);
  EXPECT_EQ(server->SyncTranslate(Bstr(u"cat").Get(), out.Receive()), S_OK);
  EXPECT_EQ(out.view(), u"[English to Japanese/01] cat");
  LONG unused = 0;
  EXPECT_EQ(server->get_AutomaticTranslation(1, &unused), E_NOTIMPL);
}

}  // namespace
}  // namespace pellam::tools::browser
