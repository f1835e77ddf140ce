/*
 * Checks the built-in HTML markup scheme both as raw text and as the tables the loader fills from
 * it. The selected variant is state shared by the whole program: the lookup by name and the loader
 * read it without being passed it. The first fixture selects nothing and relies on the variant
 * with copy rules being in effect, while the second switches variants and puts that one back after
 * each test. Loader complaints are collected in a recording sink, so a test can demand that there
 * are none.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/chain/markup/builtin_markup_schemes.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/testing/test_error_sink.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class HtmlMarkupSchemeTest : public testing::Test {
 protected:
  // The cache lives only for this call, so each test loads the scheme afresh and the filled scheme
  // has to stay usable once the cache is gone.
  void SetUp() override {
    MarkupSchemeCache cache;
    MarkupSchemeLoader(cache).Load(scheme_, "builtin://HTMLMarkup", nullptr, &sink_);
  }

  // A missing name makes at() throw, which fails the test instead of comparing against a default
  // entry.
  const MarkupTagInfo& Tag(const char16_t* name) const { return scheme_.Tables().tags.at(name); }

  // The member pointer chooses the flag to filter by, so one helper serves them all;
  // &MarkupTagInfo::empty, for example, gives the 13 names from AREA to PARAM.
  std::vector<std::u16string> TagsWith(bool MarkupTagInfo::*flag) const {
    std::vector<std::u16string> names;
    for (const auto& [name, info] : scheme_.Tables().tags)
      if (info.*flag) names.push_back(name);
    // The table keeps no order.
    std::sort(names.begin(), names.end());
    return names;
  }

  SGMLMarkupTags scheme_;
  RecordingErrorSink sink_;
};

TEST_F(HtmlMarkupSchemeTest, LoadsWithoutWarnings) {
  EXPECT_THAT(sink_.reports, IsEmpty());
}

TEST_F(HtmlMarkupSchemeTest, TextIsCrlfWithTheHeaderFirst) {
  // The name is found in lower case here and in other spellings below, so the lookup ignores case.
  const std::string_view text = *FindBuiltinMarkupScheme("htmlmarkup");
  EXPECT_TRUE(text.starts_with("<HALVORNSGML VERSION=0.0>\r\n"));
  EXPECT_TRUE(text.ends_with("\r\n"));
  // Steps from one line feed to the next and looks one character back. ASSERT_EQ leaves the test
  // at the first bare one, so a text with wrong line ends gives one message and not one for each
  // line.
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
    ASSERT_EQ(text[at - 1], '\r') << "bare line feed at " << at;
  // A name has to match as a whole; the beginning of HTMLMARKUP is not enough.
  EXPECT_FALSE(FindBuiltinMarkupScheme("HTML"));
}

TEST_F(HtmlMarkupSchemeTest, HasTheEntitiesOfHtml401) {
  const MarkupTables& tables = scheme_.Tables();
  EXPECT_EQ(tables.references.size(), 252u);
  EXPECT_EQ(tables.codes.size(), 252u);
  const std::pair<std::u16string, char32_t> samples[] = {
      {u"nbsp", 0xA0},      {u"cent", 0xA2},      {u"yuml", 0xFF},    {u"quot", 0x22},
      {u"amp", 0x26},       {u"lt", 0x3C},        {u"gt", 0x3E},      {u"OElig", 0x152},
      {u"euro", 0x20AC},    {u"fnof", 0x192},     {u"Omega", 0x3A9},  {u"sigmaf", 0x3C2},
      {u"thetasym", 0x3D1}, {u"alefsym", 0x2135}, {u"crarr", 0x21B5}, {u"there4", 0x2234},
      {u"lang", 0x2329},    {u"rang", 0x232A},    {u"loz", 0x25CA},   {u"diams", 0x2666},
  };
  // Each sample is checked in both directions, since references is keyed by code: the name quot
  // must give 0x22, and 0x22 must give quot.
  for (const auto& [name, code] : samples) {
    EXPECT_EQ(scheme_.FindReference(name), code) << ToUtf8(name);
    EXPECT_EQ(tables.references.at(code), name);
  }
  EXPECT_THAT(tables.preserved, ElementsAre(u"nbsp"));
  EXPECT_THAT(tables.global_translate_attributes, ElementsAre(u"TITLE"));
}

TEST_F(HtmlMarkupSchemeTest, HasTheElementsAndFlags) {
  EXPECT_EQ(scheme_.Tables().tags.size(), 91u);
  // With 91 elements in all, 61 breaking ones leave 30 that do not break; the two loops below
  // spot-check both sides.
  EXPECT_EQ(TagsWith(&MarkupTagInfo::breaking).size(), 61u);
  EXPECT_THAT(TagsWith(&MarkupTagInfo::empty),
              ElementsAre(u"AREA", u"BASE", u"BASEFONT", u"BR", u"COL", u"FRAME", u"HR", u"IMG",
                          u"INPUT", u"ISINDEX", u"LINK", u"META", u"PARAM"));
  EXPECT_THAT(TagsWith(&MarkupTagInfo::treat_as_empty), ElementsAre(u"SCRIPT", u"STYLE"));
  // STYLE is not among them: its element is carried through whole, as SCRIPT's is.
  EXPECT_THAT(TagsWith(&MarkupTagInfo::dont_copy), ElementsAre(u"B", u"BASEFONT", u"I"));
  EXPECT_THAT(TagsWith(&MarkupTagInfo::dont_translate), ElementsAre(u"CODE"));
  for (const char16_t* inline_name : {u"A", u"B", u"SPAN", u"IMG", u"CENTER", u"ADDRESS"})
    EXPECT_FALSE(Tag(inline_name).breaking) << ToUtf8(inline_name);
  // Breaking is wider than block layout: BR, SCRIPT and TITLE have the flag as well.
  for (const char16_t* block_name : {u"P", u"DIV", u"TD", u"BR", u"SCRIPT", u"TITLE"})
    EXPECT_TRUE(Tag(block_name).breaking) << ToUtf8(block_name);
}

TEST_F(HtmlMarkupSchemeTest, HasTheListsOfTheContentTable) {
  std::vector<std::u16string> translated, dont_copied;
  // Inside the loop each non-empty list must hold exactly the one expected attribute; the element
  // names gathered on the way are compared after it. Together this also catches a list on an
  // element that should have none.
  for (const auto& [name, info] : scheme_.Tables().tags) {
    if (!info.translate_attributes.empty()) {
      EXPECT_THAT(info.translate_attributes, ElementsAre(u"ALT"));
      translated.push_back(name);
    }
    if (!info.dont_copy_attributes.empty()) {
      EXPECT_THAT(info.dont_copy_attributes, ElementsAre(u"FACE"));
      dont_copied.push_back(name);
    }
    // Every name a list holds is an element of the scheme.
    for (const auto* list : {&info.can_contain, &info.required_containers})
      for (const std::u16string& member : *list)
        EXPECT_TRUE(scheme_.Tables().tags.contains(member))
            << ToUtf8(name) << ": " << ToUtf8(member);
  }
  // The names arrive in table order, which is not fixed, so three of them need a matcher that
  // ignores order; a single name does not.
  EXPECT_THAT(translated, UnorderedElementsAre(u"APPLET", u"AREA", u"IMG"));
  EXPECT_THAT(dont_copied, ElementsAre(u"FONT"));

  // Sizes that tell the groups apart: inline 33, special 8, block 23, items 10.
  const std::pair<const char16_t*, size_t> sizes[] = {
      {u"P", 41},   {u"CITE", 33}, {u"A", 40},     {u"ADDRESS", 42}, {u"PRE", 32},    {u"DIV", 74},
      {u"TD", 65},  {u"TR", 66},   {u"TABLE", 72}, {u"APPLET", 75},  {u"BUTTON", 54}, {u"MAP", 33},
      {u"HEAD", 8}, {u"HTML", 3},  {u"DL", 2},     {u"TITLE", 0},    {u"AREA", 0},
  };
  // CITE's 33 equals the inline group, P's 41 is 33 + 8, and DIV's 74 is 33 + 8 + 23 + 10. A
  // change to one group therefore shows in several rows at once.
  for (const auto& [name, size] : sizes)
    EXPECT_EQ(Tag(name).can_contain.size(), size) << ToUtf8(name);

  EXPECT_THAT(Tag(u"LI").required_containers, ElementsAre(u"DIR", u"MENU", u"OL", u"UL"));
  EXPECT_THAT(Tag(u"TD").required_containers, ElementsAre(u"TABLE", u"TR"));
  EXPECT_THAT(Tag(u"OPTION").required_containers, ElementsAre(u"OPTGROUP", u"SELECT"));
  EXPECT_THAT(Tag(u"TBODY").required_containers, ElementsAre(u"TABLE"));
  EXPECT_TRUE(Tag(u"P").required_containers.empty());
}

// The variant without copy rules differs from the other in those rules only.
class PlainHtmlMarkupSchemeTest : public testing::Test {
 protected:
  // The selection outlives the test. Without this reset, a HtmlMarkupSchemeTest run later in the
  // same process would load whichever variant was left behind. TearDown also runs when an ASSERT
  // has ended the test body early.
  void TearDown() override { SelectHtmlMarkupVariant(HtmlMarkupVariant::kWithCopyRules); }

  // The variant must be selected before the load, because the loader is given only a name. The
  // cache is local for the same reason: both variants answer to HTMLMARKUP, so a shared cache
  // could hand the second load the tables of the first.
  SGMLMarkupTags Load(HtmlMarkupVariant variant) {
    SelectHtmlMarkupVariant(variant);
    SGMLMarkupTags scheme;
    MarkupSchemeCache cache;
    MarkupSchemeLoader(cache).Load(scheme, "builtin://HTMLMARKUP", nullptr, &sink_);
    return scheme;
  }

  RecordingErrorSink sink_;
};

TEST_F(PlainHtmlMarkupSchemeTest, HasNoCopyRulesAndTheSameTagsAndReferences) {
  const SGMLMarkupTags with_rules = Load(HtmlMarkupVariant::kWithCopyRules);
  // This load comes second because the text lookup at the end of the test reads the variant that
  // is selected last.
  const SGMLMarkupTags plain = Load(HtmlMarkupVariant::kWithoutCopyRules);
  EXPECT_THAT(sink_.reports, IsEmpty());
  const MarkupTables& tables = plain.Tables();
  EXPECT_EQ(tables.tags.size(), 91u);
  EXPECT_EQ(tables.references.size(), 252u);
  EXPECT_EQ(tables.references, with_rules.Tables().references);
  // The reference nbsp is still known with its code; only its place in the preserved list is gone.
  EXPECT_EQ(plain.FindReference(u"nbsp"), 0xA0u);
  EXPECT_THAT(tables.preserved, IsEmpty());
  for (const auto& [name, info] : tables.tags) {
    EXPECT_FALSE(info.dont_copy) << ToUtf8(name);
    EXPECT_TRUE(info.dont_copy_attributes.empty()) << ToUtf8(name);
    // at() throws for a name the other scheme lacks, so the loop also compares the element names
    // and not just their flags.
    const MarkupTagInfo& other = with_rules.Tables().tags.at(name);
    EXPECT_EQ(info.breaking, other.breaking) << ToUtf8(name);
    EXPECT_EQ(info.empty, other.empty) << ToUtf8(name);
    EXPECT_EQ(info.treat_as_empty, other.treat_as_empty) << ToUtf8(name);
    EXPECT_EQ(info.dont_translate, other.dont_translate) << ToUtf8(name);
    EXPECT_EQ(info.can_contain, other.can_contain) << ToUtf8(name);
    EXPECT_EQ(info.translate_attributes, other.translate_attributes) << ToUtf8(name);
  }
  // The preserving declaration stays in the text as a comment.
  const std::string_view text = *FindBuiltinMarkupScheme("HTMLMARKUP");
  EXPECT_NE(text.find("<!-- <CHARREF name=\"nbsp\" unicodehex=\"A0\" preserve> -->\r\n"),
            std::string_view::npos);
}

// The proxy's second name: the same text, loaded and cached as an entry of
// its own; the engines' variant has no such name.
TEST_F(PlainHtmlMarkupSchemeTest, AnswersToASecondNameCachedApart) {
  SelectHtmlMarkupVariant(HtmlMarkupVariant::kWithoutCopyRules);
  // Two failed lookups would compare equal too; the loads below, which must bring no report, rule
  // that out.
  EXPECT_EQ(FindBuiltinMarkupScheme("HTMLMarkupJ"), FindBuiltinMarkupScheme("HTMLMARKUP"));
  MarkupSchemeCache cache;
  SGMLMarkupTags first;
  SGMLMarkupTags second;
  MarkupSchemeLoader(cache).Load(first, "builtin://HTMLMarkup", nullptr, &sink_);
  MarkupSchemeLoader(cache).Load(second, "builtin://HTMLMarkupJ", nullptr, &sink_);
  EXPECT_THAT(sink_.reports, IsEmpty());
  EXPECT_EQ(second.Tables().tags.size(), first.Tables().tags.size());
  SGMLMarkupTags cached;
  // Cache keys are in upper case and have no slashes, although the addresses above were in mixed
  // case. A hit on each key shows that the second name did not reuse the entry of the first.
  EXPECT_TRUE(cache.Lookup("builtin:HTMLMARKUP", std::nullopt, cached));
  EXPECT_TRUE(cache.Lookup("builtin:HTMLMARKUPJ", std::nullopt, cached));
  const auto style = second.Tables().tags.at(u"STYLE");
  EXPECT_TRUE(style.breaking && style.treat_as_empty && !style.dont_copy);
  SelectHtmlMarkupVariant(HtmlMarkupVariant::kWithCopyRules);
  EXPECT_FALSE(FindBuiltinMarkupScheme("HTMLMARKUPJ"));
}

TEST_F(PlainHtmlMarkupSchemeTest, AProgramWithoutSchemeFindsNone) {
  // With no scheme selected, the load must not throw: it leaves the tables empty and makes one
  // report.
  SelectHtmlMarkupVariant(HtmlMarkupVariant::kNone);
  EXPECT_FALSE(FindBuiltinMarkupScheme("HTMLMARKUP"));
  SGMLMarkupTags scheme;
  MarkupSchemeCache cache;
  MarkupSchemeLoader(cache).Load(scheme, "builtin://HTMLMARKUP", nullptr, &sink_);
  EXPECT_TRUE(scheme.Tables().tags.empty());
  EXPECT_EQ(sink_.reports.size(), 1u);
}

}  // namespace
}  // namespace pellam::chain
