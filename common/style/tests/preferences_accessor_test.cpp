/*
 * Checks how the accessor turns a preferences object's string values into lists, booleans, UTF-8
 * text, dictionary kinds and chain options, and which calls raise when the object cannot answer.
 * Most tests put a FakePreferences behind the accessor, fill or inspect its value map directly,
 * and set fail_reads to make reads fail. One uses an object without any preferences interface, and
 * one check passes a null object. Across them runs one split: plain reads, writes and validation
 * raise HresultException, while list, boolean, UTF-8 and kind calls fall back to empty or false.
 */
#include "common/style/preferences_accessor.h"

#include <gtest/gtest.h>

#include "common/testing/fake_preferences.h"
#include "platform/com/com_guard.h"

namespace pellam::engine {
namespace {

using testing::FakePreferences;

// An object that answers neither preferences interface.
class PlainObject final : public ComObject<PlainObject, DispatchImpl<IFeaturesSupported>> {
 public:
  HRESULT FeatureSupported(BSTR, LONG* supported) override {
    *supported = 0;
    return S_OK;
  }
};

TEST(PreferencesAccessorTest, NumberedListsWriteATerminatorAndStopAtTheFirstGap) {
  auto prefs = MakeComObject<FakePreferences>();
  PreferencesAccessor accessor(prefs.Get());
  accessor.SetDictionaryList({});
  // Even an empty list writes one value: the empty Dictionary_0 is the terminator that tells a
  // reader to stop at once.
  EXPECT_EQ(prefs->values, (std::map<std::u16string, std::u16string>{{u"Dictionary_0", u""}}));

  accessor.SetDictionaryList({u"file:///a.zdmjct", u"file:///b.zdujct", u"builtin://c.sdjct"});
  // Three items and the terminator make four values. The old terminator in Dictionary_0 is
  // overwritten by the first item.
  EXPECT_EQ(prefs->values.size(), 4u);
  EXPECT_EQ(prefs->values[u"Dictionary_2"], u"builtin://c.sdjct");
  EXPECT_EQ(prefs->values[u"Dictionary_3"], u"");
  EXPECT_EQ(accessor.GetDictionaryList().size(), 3u);

  // The empty Dictionary_1 ends the list, so Dictionary_2 is not reached although it holds text.
  // This is why a shorter list can be written over a longer one without removing the old tail.
  prefs->values = {
      {u"Dictionary_0", u"file:///a"}, {u"Dictionary_1", u""}, {u"Dictionary_2", u"x"}};
  EXPECT_EQ(accessor.GetDictionaryList(), std::vector<std::u16string>{u"file:///a"});
  prefs->values = {{u"List10", u"x"}};  // "List0" missing: empty list
  EXPECT_TRUE(accessor.GetNumberedList(u"List").empty());
  prefs->values = {{u"L0", u"one"}};
  prefs->fail_reads = E_ACCESSDENIED;  // a failing read ends the list
  EXPECT_TRUE(accessor.GetNumberedList(u"L").empty());
  EXPECT_TRUE(PreferencesAccessor(nullptr).GetNumberedList(u"L").empty());
}

TEST(PreferencesAccessorTest, TypedReads) {
  auto prefs = MakeComObject<FakePreferences>();
  PreferencesAccessor accessor(prefs.Get());
  struct Case {
    std::u16string value;  // empty with `missing`
    bool missing;
    bool expected;
  };
  // The value is read as a leading integer, and anything but zero is true: "  7x" gives 7 after
  // its blanks, "yes" has no digits and gives 0, and "+0" is zero despite its sign. A number too
  // large for 32 bits must still come out true.
  const Case cases[] = {
      {u"1", false, true},  {u"0", false, false},   {u"", false, false},
      {u"", true, false},   {u"yes", false, false}, {u"  7x", false, true},
      {u"-2", false, true}, {u"+0", false, false},  {u"99999999999999", false, true},
  };
  for (const Case& c : cases) {
    // Emptying the map keeps the previous case's HTML value from standing in for a missing one.
    prefs->values.clear();
    if (!c.missing) prefs->values[u"HTML"] = c.value;
    EXPECT_EQ(accessor.GetBoolPreference("HTML"), c.expected)
        << std::string(c.value.begin(), c.value.end());
  }
  // The stored value has nine units with a null after the fourth, and reading stops there, leaving
  // "café". The narrow form of the same value is UTF-8, where é takes the two bytes C3 A9.
  prefs->values = {{u"Name", std::u16string(u"caf\u00e9\0tail", 9)}};
  EXPECT_EQ(accessor.GetPreference(u"Name"), u"café");
  EXPECT_EQ(accessor.GetPreferenceA("Name"), "caf\xc3\xa9");
  EXPECT_EQ(accessor.GetPreference(u"Unknown"), u"");

  prefs->fail_reads = E_ACCESSDENIED;
  try {
    accessor.GetPreference(u"Name");
    ADD_FAILURE() << "a failing read must raise";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
  }
  // The same failing read that raises above comes back here as an empty string, so callers of
  // these two forms cannot tell a failure from an empty value.
  EXPECT_EQ(accessor.GetPreferenceNoThrow(u"Name"), u"");
  EXPECT_EQ(accessor.GetPreferenceA("Name"), "");
}

TEST(PreferencesAccessorTest, ObjectWithoutPreferencesInterfaces) {
  auto plain = MakeComObject<PlainObject>();
  PreferencesAccessor accessor(plain.Get());
  EXPECT_THROW(accessor.GetPreference(u"HTML"), HresultException);
  EXPECT_TRUE(accessor.GetDictionaryList().empty());
  EXPECT_EQ(accessor.GetPreferenceA("HTML"), "");
  EXPECT_FALSE(accessor.GetBoolPreference("HTML"));
  // The suffix would fit, yet the answer is false: the kind comes from asking the object, and this
  // one has no interface to ask.
  EXPECT_FALSE(accessor.IsSystemDictionaryName(u"x.sdjct"));
  EXPECT_FALSE(accessor.IsTMADictionaryName(u"x.zdmjct"));
  EXPECT_THROW(accessor.ValidateDictionary(u"x.zdmjct", nullptr), HresultException);
  try {
    accessor.SetPreferenceA("HTML", "1");
    ADD_FAILURE() << "a write without an interface must raise";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_NOINTERFACE);
  }
  // Reading the options must get through without raising, since it ends in defaults when nothing
  // can be read.
  const ChainOptions options = ChainOptions::Read(accessor);
  EXPECT_FALSE(options.html);
  EXPECT_FALSE(options.sgml);
  EXPECT_EQ(options.sgml_public_doc_type_id, u"");
}

TEST(PreferencesAccessorTest, DictionaryKindsAndChainOptions) {
  auto prefs = MakeComObject<FakePreferences>();
  PreferencesAccessor accessor(prefs.Get());
  EXPECT_TRUE(accessor.IsSystemDictionaryName(u"builtin://x.sdjct"));
  EXPECT_FALSE(accessor.IsSystemDictionaryName(u"file:///x.tdjct"));
  EXPECT_TRUE(accessor.IsTechnicalDictionaryName(u"file:///x.tdjct"));
  EXPECT_TRUE(accessor.IsUserDictionaryName(u"User.zdujct"));
  EXPECT_TRUE(accessor.IsTMADictionaryName(u"file:///x.zdmjct"));
  EXPECT_FALSE(accessor.IsTMADictionaryName(u"file:///x.zdujct"));
  // The same name was accepted as a TMA dictionary just above, so these three answers do not
  // follow from the suffix.
  EXPECT_FALSE(accessor.IsSEFDictionaryName(u"file:///x.zdmjct"));
  EXPECT_FALSE(accessor.IsPreEditDictionaryName(u"file:///x.zdmjct"));
  EXPECT_FALSE(accessor.IsPostEditDictionaryName(u"file:///x.zdmjct"));
  // The six are the system, technical, user and TMA questions above, with system and TMA asked
  // twice. The SEF, pre-edit and post-edit questions must not add to the count.
  EXPECT_EQ(prefs->kind_questions, 6) << "the newer tests ask the object itself";
  try {
    accessor.ValidateDictionary(u"file:///x.zdujct", nullptr);
    ADD_FAILURE() << "a refused reference must raise";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_NOTIMPL);
  }

  accessor.SetPreferenceA("HTMLBaseURL", "http://example.org/");
  accessor.SetPreferenceA("SGMLPublicDocTypeID", "-//X//DTD Y//EN");
  accessor.SetPreferenceA("SGML", "1");
  ChainOptions options = ChainOptions::Read(accessor);
  EXPECT_FALSE(options.html);
  // The base URL is already stored at this point, so an empty field shows that the HTML switch
  // decides whether it is looked up.
  EXPECT_EQ(options.html_base_url, u"") << "read only with HTML set";
  EXPECT_TRUE(options.sgml);
  EXPECT_EQ(options.sgml_public_doc_type_id, u"-//X//DTD Y//EN");
  accessor.SetPreferenceA("HTML", "1");
  // Setting HTML and reading again brings up the URL stored earlier, with no need to write it a
  // second time.
  options = ChainOptions::Read(accessor);
  EXPECT_TRUE(options.html);
  EXPECT_EQ(options.html_base_url, u"http://example.org/");
}

}  // namespace
}  // namespace pellam::engine
