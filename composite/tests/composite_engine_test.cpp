// The composite engine object over two in-process engines served under the
// ProgIDs of its engine table ("Japanese to English" and "English to Korean"
// installed, so "Japanese to Korean" goes through English): Translate
// through both, a missing output engine, and preferences handed to the
// sub-engines when they are made and at once afterwards.
// A process of its own: the installed engines are read once per process.
#include "composite/translation_engine.h"

#include <gtest/gtest.h>

#include "composite/tests/fake_engine.h"
#include "composite/tests/leg_preferences.h"
#include "composite/translation_preferences.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/reg_key.h"

namespace pellam::composite {
namespace {

using testing::FakeEngine;
using testing::LegPreferences;

constexpr std::u16string_view kEnginesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";

struct Leg {
  const char16_t* source;
  const char16_t* target;
  const char16_t* progid;
  GUID clsid;
};
constexpr Leg kInput{u"Japanese", u"English", u"P21JETranslationEngine.TranslationEngine",
                     MakeGuid("6A0C64B1-6E0B-4B0F-9F76-2D1C86A0E001")};
constexpr Leg kOutput{u"English", u"Korean", u"P21EKTranslationEngine.TranslationEngine",
                      MakeGuid("6A0C64B1-6E0B-4B0F-9F76-2D1C86A0E002")};

class CompositeEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int n = 0;
    for (const Leg& leg : {kInput, kOutput}) {
      auto entry = RegKey::Create(HKEY_LOCAL_MACHINE, std::u16string(kEnginesKey) + u"\\Engine " +
                                                          std::u16string(1, u'a' + n++));
      ASSERT_TRUE(entry);
      ASSERT_EQ(entry->WriteString(u"SourceLanguage", leg.source), 0);
      ASSERT_EQ(entry->WriteString(u"TranslationLanguage", leg.target), 0);
      auto progid = RegKey::Create(HKEY_CLASSES_ROOT, std::u16string(leg.progid) + u"\\CLSID");
      ASSERT_TRUE(progid);
      ASSERT_EQ(progid->WriteString(u"", GuidToU16String(leg.clsid)), 0);
    }
  }
  void TearDown() override {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
  }

  // Serves `engine` as the engine of `leg`.
  void Serve(const Leg& leg, const ComPtr<FakeEngine>& engine) {
    auto factory =
        MakeComObject<ClassFactory>([engine] { return ComPtr<IUnknown>(engine->Identity()); });
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(leg.clsid, factory->Identity(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    cookies_.push_back(cookie);
  }

  ComPtr<TranslationEngine> engine_ = MakeComObject<TranslationEngine>(u"Japanese", u"Korean");
  ComPtr<FakeEngine> input_ = MakeComObject<FakeEngine>(u"<JE>", u"Japanese", u"English");
  ComPtr<FakeEngine> output_ = MakeComObject<FakeEngine>(u"<EK>", u"English", u"Korean");
  std::vector<DWORD> cookies_;
};

ComPtr<TranslationPreferences> CompositePreferences(const ComPtr<LegPreferences>& input,
                                                    const ComPtr<LegPreferences>& output) {
  TranslationPreferences::Legs legs;
  legs.composite_pair = u"Japanese to Korean";
  legs.input_pair = u"Japanese to English";
  legs.output_pair = u"English to Korean";
  legs.input = static_cast<IDispatch*>(input.Get());
  legs.output = static_cast<IDispatch*>(output.Get());
  return MakeComObject<TranslationPreferences>(std::move(legs));
}

IDispatch* AsDispatch(const ComPtr<TranslationPreferences>& preferences) {
  return static_cast<IDispatch*>(static_cast<ITranslationPreferences2*>(preferences.Get()));
}

TEST_F(CompositeEngineTest, PreferencesReachTheSubEnginesWhenTheyAreMadeAndAtOnceAfter) {
  Serve(kInput, input_);
  Serve(kOutput, output_);
  auto input_leg = MakeComObject<LegPreferences>();
  auto output_leg = MakeComObject<LegPreferences>();
  ASSERT_EQ(engine_->put_Preferences(AsDispatch(CompositePreferences(input_leg, output_leg))),
            S_OK);
  EXPECT_FALSE(input_->preferences()) << "no sub-engine is made for the preferences";

  Bstr translated;
  ASSERT_EQ(engine_->Translate(Bstr(u"ab").Get(), translated.Receive()), S_OK);
  EXPECT_EQ(translated.view(), u"<EK><JE>ab");
  EXPECT_EQ(input_->preferences().Get(), static_cast<IDispatch*>(input_leg.Get()));
  EXPECT_EQ(output_->preferences().Get(), static_cast<IDispatch*>(output_leg.Get()));
  // Each leg learns which side of the chain it is and the pair's languages.
  EXPECT_EQ(input_leg->Get(u"CompositeInputEnginePrefixes"), u"1");
  EXPECT_EQ(output_leg->Get(u"CompositeInputEnginePrefixes"), u"0");
  EXPECT_EQ(output_leg->Get(u"CompositeOutputEnginePrefixes"), u"1");
  EXPECT_EQ(output_leg->Get(u"CompositeInputLanguage"), u"Japanese");
  EXPECT_EQ(input_leg->Get(u"CompositeOutputLanguage"), u"Korean");

  auto other_input = MakeComObject<LegPreferences>();
  auto other_output = MakeComObject<LegPreferences>();
  ASSERT_EQ(engine_->put_Preferences(AsDispatch(CompositePreferences(other_input, other_output))),
            S_OK);
  EXPECT_EQ(input_->preferences().Get(), static_cast<IDispatch*>(other_input.Get()));
  EXPECT_EQ(output_->preferences().Get(), static_cast<IDispatch*>(other_output.Get()));

  // Preferences that are not a composite style cannot be split between them.
  EXPECT_EQ(engine_->put_Preferences(static_cast<IDispatch*>(other_input.Get())), E_NOINTERFACE);
}

// A missing output engine: nothing is started, and Translate fails rather
// than hand back an empty text as the translation, both when the style
// cannot be handed over (the first time) and when the run finds the engine
// missing (later).
TEST_F(CompositeEngineTest, AMissingOutputEngineFailsTranslateAndStartsNothing) {
  Serve(kInput, input_);
  ASSERT_EQ(engine_->put_Preferences(AsDispatch(CompositePreferences(
                MakeComObject<LegPreferences>(), MakeComObject<LegPreferences>()))),
            S_OK);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Bstr translated;
    EXPECT_EQ(engine_->Translate(Bstr(u"ab").Get(), translated.Receive()), E_NOINTERFACE);
    EXPECT_TRUE(translated.IsNull());
  }
  EXPECT_EQ(input_->starts, 0);
}

}  // namespace
}  // namespace pellam::composite
