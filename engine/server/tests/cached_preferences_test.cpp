// The style as one job reads it: each preference and each dictionary-kind
// answer asked of the client's object once, failures asked again, writes
// passed on and seen by later reads.
#include <gtest/gtest.h>

#include "common/style/preferences_accessor.h"
#include "common/testing/fake_preferences.h"
#include "common/testing/recording_error_sink.h"
#include "engine/server/binding/cached_preferences.h"
#include "platform/com/bstr.h"

namespace pellam::engine {
namespace {

using testing::FakePreferences;

// The fake counts the reads of each name and the kind questions it receives, which is how the
// tests tell a cached answer from a fresh one. "Missing" is left unset on purpose.
ComPtr<FakePreferences> ClientStyle() {
  auto style = MakeComObject<FakePreferences>();
  style->values[u"HTML"] = u"1";
  style->values[u"Dictionary_0"] = u"file:///System.sdjct";
  return style;
}

TEST(CachedPreferencesTest, EachAnswerIsAskedOnce) {
  const auto client = ClientStyle();
  const ComPtr<IDispatch> cached = CachedStyle(client.Get());
  // A wrapper must come back here; the client's own object would answer correctly too, but without
  // caching.
  ASSERT_NE(cached.Get(), static_cast<IDispatch*>(client.Get()));
  const PreferencesAccessor accessor(cached.Get());
  // Three rounds ask two kind questions each, six in all, yet the client may see only two: one per
  // kind for the same name. The false answer has to be kept just like the true one.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(accessor.GetPreference(u"HTML"), u"1");
    EXPECT_EQ(accessor.GetPreference(u"Missing"), u"") << "a missing name is an answer too";
    EXPECT_TRUE(accessor.IsSystemDictionaryName(u"file:///System.sdjct"));
    EXPECT_FALSE(accessor.IsUserDictionaryName(u"file:///System.sdjct"));
  }
  EXPECT_EQ(client->reads[u"HTML"], 1);
  EXPECT_EQ(client->reads[u"Missing"], 1);
  EXPECT_EQ(client->kind_questions, 2);
}

TEST(CachedPreferencesTest, AFailedReadIsAskedAgain) {
  const auto client = ClientStyle();
  const ComPtr<IDispatch> cached = CachedStyle(client.Get());
  ComPtr<ITranslationPreferences2> style;
  // Goes through the raw interface because the test needs the HRESULT, which must reach the caller
  // unchanged.
  ASSERT_EQ(cached.As(&style), S_OK);
  client->fail_reads = RPC_E_DISCONNECTED;
  Bstr value;
  EXPECT_EQ(style->get_Preference(Bstr(u"HTML").Get(), value.Receive()), RPC_E_DISCONNECTED);
  client->fail_reads = S_OK;
  ASSERT_EQ(style->get_Preference(Bstr(u"HTML").Get(), value.Receive()), S_OK);
  EXPECT_EQ(value.view(), u"1");
  // One failed read plus one successful read. Had the failure been cached, the count would have
  // stayed at 1 and the second call would have failed as well.
  EXPECT_EQ(client->reads[u"HTML"], 2);
}

TEST(CachedPreferencesTest, WritesReachTheClientAndLaterReadsSeeThem) {
  const auto client = ClientStyle();
  const ComPtr<IDispatch> cached = CachedStyle(client.Get());
  PreferencesAccessor accessor(cached.Get());
  EXPECT_EQ(accessor.GetPreference(u"HTML"), u"1");
  accessor.SetPreference(u"HTML", u"0");
  EXPECT_EQ(client->values[u"HTML"], u"0");
  EXPECT_EQ(accessor.GetPreference(u"HTML"), u"0");
  // One read before the write and one after it. The write drops the remembered value and does not
  // store the new one, so the client has the last word on what it kept.
  EXPECT_EQ(client->reads[u"HTML"], 2);
}

// The sink is an IDispatch without the style interface, so there is nothing to cache and the very
// same pointer comes back. Null likewise gives null.
TEST(CachedPreferencesTest, AnObjectThatIsNoStyleIsLeftAsItIs) {
  const auto not_a_style = MakeComObject<testing::RecordingErrorSink>();
  const auto given = static_cast<IDispatch*>(not_a_style.Get());
  EXPECT_EQ(CachedStyle(given).Get(), given);
  EXPECT_EQ(CachedStyle(nullptr).Get(), nullptr);
}

}  // namespace
}  // namespace pellam::engine
