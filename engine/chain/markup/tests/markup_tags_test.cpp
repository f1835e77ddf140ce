/*
 * Checks how SGMLMarkupTags turns a piece of markup into a kind and a name, and how it answers
 * questions about elements, references and attribute lists from its tables. Many tests ask the
 * built-in HTML scheme, which is loaded once and shared as a constant; a test that needs changes
 * works on a clone or on an object of its own. Copies share one set of tables until one of them is
 * changed, so several tests compare table addresses or ask the source again afterwards. The
 * fixture near the end repeats the questions with tokens, whose texts come from a store that must
 * be attached to the scheme first.
 */
#include "engine/chain/markup/sgml_markup_tags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <string>

#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/token_text_store.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

// Takes a pointer to member, so a single helper can set whichever flag a test needs while the rest
// of the entry keeps its defaults.
MarkupTagInfo WithFlag(bool MarkupTagInfo::*flag) {
  MarkupTagInfo info;
  info.*flag = true;
  return info;
}

// The built-in HTML scheme, read once for all tests.
const SGMLMarkupTags& Html() {
  // A function-local static is initialized on the first call, even if several threads arrive
  // together. The cache lives only inside the lambda, so the returned scheme has to stand on its
  // own once loading is done.
  static const SGMLMarkupTags scheme = [] {
    SGMLMarkupTags tags;
    MarkupSchemeCache cache;
    MarkupSchemeLoader(cache).Load(tags, "builtin://HTMLMarkup", nullptr, nullptr);
    return tags;
  }();
  return scheme;
}

struct ParseCase {
  std::u16string text;
  bool parses;
  MarkupKind kind;  // also checked when the text does not parse, if markup started
  // Compared only when the text is expected to parse; the failing rows leave it blank.
  std::u16string name;
};

TEST(MarkupTagsTest, ParseMarkup) {
  // Declarations and processing instructions count as start tags and keep their leading mark in
  // the name, as in "!DOCTYPE" and "?xml". A name stops at the first character it cannot hold:
  // "<H1.a-b_c>" gives "H1.a-b", because dot and hyphen are accepted but the underscore is not. A
  // numeric reference drops the "#", so "&#x41;" gives "x41".
  const ParseCase cases[] = {
      {u"<P class=x>", true, MarkupKind::kStartTag, u"P"},
      {u"  <p>", true, MarkupKind::kStartTag, u"p"},
      {u"\t\n<p>", true, MarkupKind::kStartTag, u"p"},
      {u"</td>", true, MarkupKind::kEndTag, u"td"},
      {u"<!DOCTYPE HTML>", true, MarkupKind::kStartTag, u"!DOCTYPE"},
      {u"<!-- x -->", true, MarkupKind::kStartTag, u"!--"},
      {u"<?xml version=1?>", true, MarkupKind::kStartTag, u"?xml"},
      {u"<!", true, MarkupKind::kStartTag, u"!"},
      {u"&#160;", true, MarkupKind::kReference, u"160"},
      {u"&#x41;", true, MarkupKind::kReference, u"x41"},
      {u"&#;", true, MarkupKind::kReference, u";"},
      {u"&nbsp;", true, MarkupKind::kReference, u"nbsp"},
      {u"<H1.a-b_c>", true, MarkupKind::kStartTag, u"H1.a-b"},
      {u"<x", true, MarkupKind::kStartTag, u"x"},
      {u"&", false, MarkupKind::kReference, u""},
      {u"&#", false, MarkupKind::kReference, u""},
      {u"& x", false, MarkupKind::kReference, u""},
      {u"</", false, MarkupKind::kEndTag, u""},
      {u"</ p>", false, MarkupKind::kEndTag, u""},
      {u"< p>", false, MarkupKind::kStartTag, u""},
  };
  for (const ParseCase& c : cases) {
    std::u16string_view name;
    // Starts as a value that no row expects, so a parser that leaves the kind unset fails the
    // comparison below.
    MarkupKind kind = static_cast<MarkupKind>(-1);
    EXPECT_EQ(Html().ParseMarkup(c.text, &name, &kind), c.parses) << ToUtf8(c.text);
    EXPECT_EQ(kind, c.kind) << ToUtf8(c.text);
    if (c.parses) {
      EXPECT_EQ(name, c.name) << ToUtf8(c.text);
    }
  }
  // Nothing here begins markup, so the kind must stay untouched, unlike "</" above, which fails
  // but still reports an end tag. Spaces, tabs and line feeds may precede markup, but a carriage
  // return may not. The null name pointer shows that a caller may ask without wanting the name.
  for (const std::u16string text : {u"", u"   ", u"\r<p>", u"<", u"text"}) {
    MarkupKind kind = static_cast<MarkupKind>(-1);
    EXPECT_FALSE(Html().ParseMarkup(text, nullptr, &kind)) << ToUtf8(text);
    EXPECT_EQ(kind, static_cast<MarkupKind>(-1)) << ToUtf8(text);
  }
}

TEST(MarkupTagsTest, IsEmpty) {
  // References and declarations are empty by their kind, whatever the tables say, while an unknown
  // element such as FOO is not. An empty string counts as empty but plain text does not. The slash
  // closes a tag only in front of the bracket: "<P/>" is empty, "<A href=a/b>" is not.
  const std::pair<std::u16string, bool> cases[] = {
      {u"<BR>", true},
      {u"<br>", true},
      {u"</BR>", false},
      {u"<!DOCTYPE html>", true},
      {u"<?xml?>", true},
      {u"&amp;", true},
      {u"&#160;", true},
      {u"<FOO>", false},
      {u"<P>", false},
      {u"<img src=a>", true},
      {u"<SCRIPT>", false},
      {u"", true},
      {u"text", false},
      {u"&", false},
      // XML-style start tags close themselves, even of elements with content.
      {u"<a id=\"x\"/>", true},
      {u"<SCRIPT src=a.js />", true},
      {u"<P/>", true},
      {u"<A href=a/b>", false},
  };
  for (const auto& [text, empty] : cases) EXPECT_EQ(Html().IsEmpty(text), empty) << ToUtf8(text);
}

TEST(MarkupTagsTest, EndAndStartTagTexts) {
  // Only the name survives, in the case it was written: "  <Td\nalign=left>" loses its leading
  // spaces and its attributes and becomes "</Td>".
  const std::pair<std::u16string, std::u16string> ends[] = {
      {u"<P class=x>", u"</P>"},
      {u"<b>", u"</b>"},
      {u"  <Td\nalign=left>", u"</Td>"},
      {u"<H1>", u"</H1>"},
  };
  for (const auto& [start, end] : ends) EXPECT_EQ(Html().EndTagText(start), end) << ToUtf8(start);
  // Going the other way, the slash is taken out and the rest is kept, so " </p >" becomes "<p >"
  // with its inner space. Only the white space in front is lost.
  const std::pair<std::u16string, std::u16string> starts[] = {
      {u"</TD>", u"<TD>"},
      {u" </p >", u"<p >"},
  };
  for (const auto& [end, start] : starts) EXPECT_EQ(Html().StartTagText(end), start) << ToUtf8(end);
}

TEST(MarkupTagsTest, CanContain) {
  struct Case {
    std::u16string container, child;
    bool allowed;
  };
  // A refusal needs two known elements and a container whose list lacks the child. An unknown name
  // on either side, plain text, a reference or a declaration is therefore allowed. TITLE and B
  // show the strict end of the rule: both are known and TITLE lists nothing, so the answer is no.
  const Case cases[] = {
      {u"<P>", u"<DIV>", false},  // a known element outside P's list
      {u"<P>", u"<FOO>", true},   // unknown child
      {u"<DIV>", u"<P>", true},   // listed
      {u"<div class=x>", u"<p>", true},  {u"</P>", u"<DIV>", true},  // end tag as container
      {u"<TITLE>", u"<B>", false},                                   // no list: no known element
      {u"<FOO>", u"<DIV>", true},                                    // unknown container
      {u"<P>", u"</DIV>", false},     // end tags ask as their element
      {u"<P>", u"&amp;", true},       // references are no elements
      {u"<P>", u"<!-- c -->", true},  // declarations stand anywhere
      {u"<TITLE>", u"<!DOCTYPE>", true}, {u"<P>", u"text", true},       {u"<TD>", u"<LI>", true},
      {u"<PRE>", u"<IMG>", false},       {u"<PRE>", u"<B>", true},      {u"<A>", u"<A>", false},
      {u"<BUTTON>", u"<FORM>", false},   {u"<BUTTON>", u"<DIV>", true}, {u"<MAP>", u"<AREA>", true},
      {u"<MAP>", u"<A>", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Html().CanContain(c.container, c.child), c.allowed)
        << ToUtf8(c.container) << " " << ToUtf8(c.child);
}

TEST(MarkupTagsTest, IsRequiredContainer) {
  struct Case {
    std::u16string container, child;
    bool required;
  };
  // The default is the reverse of CanContain: the answer is yes only if the child is a known
  // element that names this container as required. The container must be a start tag, so "</TR>"
  // fails, while the child may be an end tag, so "<TR>" with "</TD>" holds. One child can have
  // several such containers, as TD has TR and TABLE.
  const Case cases[] = {
      {u"<tr>", u"<td>", true},         {u"<TR>", u"<TD>", true},  {u"<TABLE>", u"<TD>", true},
      {u"<DIV>", u"<TD>", false},       {u"<DIV>", u"<P>", false}, {u"</TR>", u"<TD>", false},
      {u"<TR>", u"</TD>", true},        {u"<UL>", u"<LI>", true},  {u"<MAP>", u"<AREA>", true},
      {u"<TR>", u"&amp;", false},       {u"text", u"<TD>", false}, {u"<TR>", u"<FOO>", false},
      {u"<SELECT>", u"<OPTION>", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Html().IsRequiredContainer(c.container, c.child), c.required)
        << ToUtf8(c.container) << " " << ToUtf8(c.child);
}

TEST(MarkupTagsTest, ElementComparisons) {
  // The start tag comes first and the end tag second; the swapped pair below is refused.
  EXPECT_TRUE(Html().IsMatchingEndTag(u"<Td>", u"</tD>"));
  EXPECT_TRUE(Html().IsMatchingEndTag(u"<P class=x>", u"</P>"));
  EXPECT_FALSE(Html().IsMatchingEndTag(u"</P>", u"<P>"));
  EXPECT_FALSE(Html().IsMatchingEndTag(u"<P>", u"</PRE>"));
  // Both sides must also be of the same kind, so a start tag and an end tag of one element are not
  // the same.
  EXPECT_FALSE(Html().IsSameElement(u"<P>", u"</P>"));
  EXPECT_TRUE(Html().IsSameElement(u"<P>", u"<p align=x>"));
  EXPECT_TRUE(Html().IsSameElement(u"</B>", u"</b>"));
  // Text without markup has no element, so it does not even match itself.
  EXPECT_FALSE(Html().IsSameElement(u"text", u"text"));
  EXPECT_TRUE(Html().IsElement(u"</Title>", u"TITLE"));
  // The name of a reference is compared too, without regard to case, although FindReference does
  // tell the cases apart.
  EXPECT_TRUE(Html().IsElement(u"&amp;", u"AMP"));
  EXPECT_FALSE(Html().IsElement(u"<TITLE>", u"TIT"));
}

TEST(MarkupTagsTest, FlagsAndAttributeLists) {
  EXPECT_TRUE(Html().IsBreaking(u"<div>"));
  EXPECT_TRUE(Html().IsBreaking(u"</DIV>"));
  EXPECT_FALSE(Html().IsBreaking(u"<B>"));
  EXPECT_FALSE(Html().IsBreaking(u"<FOO>"));
  // The entry is dereferenced unchecked, so SCRIPT has to be in the scheme; a name without an
  // entry gives null, as the next line shows for a reference.
  EXPECT_TRUE(Html().FindTagEntry(u"<script type=x>")->treat_as_empty);
  EXPECT_EQ(Html().FindTagEntry(u"&amp;"), nullptr);
  EXPECT_TRUE(Html().HasTranslateAttributes(u"<IMG src=x alt=y>"));
  EXPECT_FALSE(Html().HasTranslateAttributes(u"<P>"));
  // Names in the lists come back in upper case, however the markup that asks is written.
  EXPECT_THAT(Html().GetTranslateAttributes(u"<area>"), testing::ElementsAre(u"ALT"));
  // An unknown element gives an empty list, so callers can walk the result without asking first
  // whether the element is known.
  EXPECT_TRUE(Html().GetTranslateAttributes(u"<FOO>").empty());
  EXPECT_TRUE(Html().HasDontCopyAttributes(u"<FONT face=x>"));
  EXPECT_THAT(Html().GetDontCopyAttributes(u"<font>"), testing::ElementsAre(u"FACE"));
  EXPECT_FALSE(Html().HasDontCopyAttributes(u"<IMG>"));
  EXPECT_THAT(Html().GetGlobalTranslateAttributes(), testing::ElementsAre(u"TITLE"));
}

TEST(MarkupTagsTest, ReferencesMatchWholeNamesFirst) {
  // Unlike tag names, reference names depend on case: "Aacute" and "aacute" are different
  // characters, and "AMP" is not "amp".
  EXPECT_EQ(Html().FindReference(u"notin"), U'\u2209');
  EXPECT_EQ(Html().FindReference(u"not"), U'\u00AC');
  EXPECT_EQ(Html().FindReference(u"Aacute"), U'\u00C1');
  EXPECT_EQ(Html().FindReference(u"aacute"), U'\u00E1');
  EXPECT_EQ(Html().FindReference(u"AMP"), std::nullopt);
  EXPECT_EQ(Html().FindReference(u""), std::nullopt);

  // The longest name that begins the text wins. "notin" is taken whole, while "notit" departs from
  // it at the last letter and falls back to "not"; "sup2x" gives "sup2" although "sup" is a name
  // as well.
  const std::tuple<std::u16string, std::u16string, char32_t> prefixes[] = {
      {u"notin", u"notin", 0x2209}, {u"notit", u"not", 0xAC},  {u"ampersand", u"amp", 0x26},
      {u"supe ", u"supe", 0x2287},  {u"sup2x", u"sup2", 0xB2}, {u"sup", u"sup", 0x2283},
  };
  for (const auto& [text, name, code] : prefixes) {
    const auto found = Html().FindLongestReferencePrefix(text);
    // Stops the test here when nothing is found, since the result is dereferenced right below.
    ASSERT_TRUE(found) << ToUtf8(text);
    EXPECT_EQ(found->name, name);
    EXPECT_EQ(found->code, code);
  }
  EXPECT_FALSE(Html().FindLongestReferencePrefix(u"xyz"));
  EXPECT_FALSE(Html().FindLongestReferencePrefix(u""));
}

TEST(MarkupTagsTest, CopiesShareTablesUntilChanged) {
  const std::unique_ptr<MarkupTags> clone = Html().Clone();
  // Compares addresses, not contents: the clone has to hold the very same tables, not equal ones.
  EXPECT_EQ(&clone->Tables(), &Html().Tables());
  EXPECT_EQ(clone->text_store(), nullptr);

  // The first change must give the clone tables of its own. If it wrote into the shared ones,
  // BLINK would turn up in the scheme that the other tests use.
  clone->AddTag(u"blink", WithFlag(&MarkupTagInfo::breaking));
  EXPECT_NE(&clone->Tables(), &Html().Tables());
  EXPECT_TRUE(clone->IsBreaking(u"<BLINK>"));
  EXPECT_EQ(Html().FindTagEntry(u"<BLINK>"), nullptr);
  // One more than the source shows that the whole table was copied before the new entry went in.
  EXPECT_EQ(clone->Tables().tags.size(), Html().Tables().tags.size() + 1);
}

// The units that can begin a character with a reference, worked out from the
// reference table itself.
std::bitset<0x10000> UnitsOfReferences(const MarkupTables& tables) {
  // One bit for each UTF-16 unit, so a text can be tested unit by unit without decoding it first.
  std::bitset<0x10000> units;
  for (const auto& [code, name] : tables.references) {
    if (code < 0x10000) {
      units.set(code);
    } else if (code <= 0x10FFFF) {
      // Beyond 0xFFFF a character begins with its high surrogate. For 0x1D538 the offset is
      // 0xD538, shifted right by ten it is 0x35, and the unit is 0xD835. Codes above 0x10FFFF are
      // left out, because the sum would pass the last high surrogate: 0x110000 would give 0xDC00.
      units.set(0xD800 + ((code - 0x10000) >> 10));
    }
  }
  return units;
}

TEST(MarkupTagsTest, ReferenceUnitsFollowTheReferenceTable) {
  // The built-in scheme's references, as loaded and as added to a copy.
  EXPECT_EQ(Html().Tables().reference_units, UnitsOfReferences(Html().Tables()));
  EXPECT_TRUE(Html().Tables().reference_units.test(u'&'));
  EXPECT_TRUE(Html().Tables().reference_units.test(0xA0));
  EXPECT_FALSE(Html().Tables().reference_units.test(u'a'));
  EXPECT_FALSE(Html().Tables().reference_units.test(0x65E5));

  const std::unique_ptr<MarkupTags> tags = Html().Clone();
  // Chosen at the edges: two codes that share one high surrogate, the first and last codes that
  // need a pair, the last that fits one unit, and two beyond Unicode that must set no bit.
  const char32_t codes[] = {0x1D538, 0x1D539, 0x10000, 0x10FFFF, 0xFFFF, 0x110000, 0xFFFFFFFF};
  for (const char32_t code : codes)
    tags->AddCharacterReference(code, u"r" + ToUtf16(std::to_string(code)));
  // A second name of a code kept already changes nothing.
  tags->AddCharacterReference(u'a', u"a1");
  tags->AddCharacterReference(u'a', u"a2");
  EXPECT_EQ(tags->Tables().reference_units, UnitsOfReferences(tags->Tables()));
  EXPECT_TRUE(tags->Tables().reference_units.test(0xD835));  // 0x1D538, 0x1D539
  EXPECT_TRUE(tags->Tables().reference_units.test(0xD800));  // 0x10000
  EXPECT_TRUE(tags->Tables().reference_units.test(0xDBFF));  // 0x10FFFF
  EXPECT_TRUE(tags->Tables().reference_units.test(0xFFFF));
  EXPECT_TRUE(tags->Tables().reference_units.test(u'a'));
  // This is the unit 0x110000 would set if the upper limit were not checked.
  EXPECT_FALSE(tags->Tables().reference_units.test(0xDC00));
  // The shared tables are left as they were.
  EXPECT_FALSE(Html().Tables().reference_units.test(0xD835));

  // Tables filled by CopyFrom into tables of their own.
  SGMLMarkupTags own;
  // Gives the object an entry before the copy, so the units have to be merged rather than taken
  // over. 0x1F600 begins with 0xD83D, and that bit must still be set afterwards.
  own.AddCharacterReference(0x1F600, u"grin");
  own.CopyFrom(*tags);
  EXPECT_EQ(own.Tables().reference_units, UnitsOfReferences(own.Tables()));
  EXPECT_TRUE(own.Tables().reference_units.test(0xD83D));
}

TEST(MarkupTagsTest, TagNamesAreFoundInAnyCase) {
  // Short names and names longer than the short form kept without an
  // allocation are both matched without regard to case.
  const std::u16string long_name(40, u'x');
  SGMLMarkupTags tags;
  tags.AddTag(u"para", WithFlag(&MarkupTagInfo::breaking));
  tags.AddTag(long_name, WithFlag(&MarkupTagInfo::breaking));
  tags.AddTag(u"box", WithFlag(&MarkupTagInfo::empty));
  struct Case {
    std::u16string markup;
    bool breaking;
  };
  // The last two rows guard against matching by prefix or by a cut-off length: "par" is shorter
  // than "para", and 41 letters are one more than the stored name.
  const Case cases[] = {
      {u"<para>", true},
      {u"<PARA class=x>", true},
      {u"</PaRa>", true},
      {u"<" + long_name + u">", true},
      {u"<" + std::u16string(40, u'X') + u">", true},
      {u"<par>", false},
      {u"<" + std::u16string(41, u'x') + u">", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tags.IsBreaking(c.markup), c.breaking) << ToUtf8(c.markup);
  }
  // A child is looked up the same way when a container is asked about it.
  MarkupTagInfo box = WithFlag(&MarkupTagInfo::breaking);
  // The list gets the name in upper case although the tag was added as "para", and the question
  // below spells it "Para"; all three must meet.
  box.can_contain.insert(u"PARA");
  tags.AddTag(u"list", box);
  EXPECT_TRUE(tags.CanContain(u"<list>", u"<Para>"));
  // BOX is refused because it was added above and is not in the list. An element that was not
  // added is allowed on the next line.
  EXPECT_FALSE(tags.CanContain(u"<list>", u"<BOX>"));
  EXPECT_TRUE(tags.CanContain(u"<list>", u"<unknown>"));
}

// The names an object remembers never answer for another name, nor for
// tables it no longer has.
TEST(MarkupTagsTest, RememberedNamesFollowTheTables) {
  SGMLMarkupTags tags;
  tags.AddTag(u"title", WithFlag(&MarkupTagInfo::breaking));
  tags.AddTag(u"table", WithFlag(&MarkupTagInfo::empty));
  // Names of one length and the same first and last characters, asked in
  // turn and again, in both cases.
  for (int round = 0; round < 2; ++round) {
    for (const std::u16string_view markup : {u"<TITLE>", u"<TABLE>", u"<title>", u"</Table>"}) {
      // Tells the two names apart by letters that only "title" contains, which is enough for the
      // four spellings in this loop.
      const bool title = markup.find(u"it") != std::u16string_view::npos ||
                         markup.find(u"IT") != std::u16string_view::npos;
      const MarkupTagInfo* entry = tags.FindTagEntry(markup);
      ASSERT_NE(entry, nullptr) << ToUtf8(std::u16string(markup));
      // Compares addresses, so the answer must be the table's own entry and not a copy. The keys
      // are in upper case although the tags were added in lower case, and at() throws if that
      // changes.
      EXPECT_EQ(entry, &tags.Tables().tags.at(title ? u"TITLE" : u"TABLE"));
    }
  }
  // A name found missing is found once it is added, also by a copy that
  // changes tables it shared.
  EXPECT_EQ(tags.FindTagEntry(u"<tbody>"), nullptr);
  // Cloned right after a miss, so a remembered "not found" could pass into the copy along with the
  // shared tables.
  const std::unique_ptr<MarkupTags> copy = tags.Clone();
  EXPECT_EQ(copy->FindTagEntry(u"<tbody>"), nullptr);
  copy->AddTag(u"TBODY", WithFlag(&MarkupTagInfo::breaking));
  EXPECT_TRUE(copy->IsBreaking(u"<tbody>"));
  EXPECT_EQ(tags.FindTagEntry(u"<tbody>"), nullptr);
  // Uses another flag than the copy did, so an answer taken from the wrong tables would show.
  tags.AddTag(u"tbody", WithFlag(&MarkupTagInfo::empty));
  EXPECT_TRUE(tags.IsEmpty(u"<tbody>"));
  // An empty object that takes over another's tables forgets its own answers.
  SGMLMarkupTags empty;
  // Asked before the copy on purpose, to leave a remembered miss that CopyFrom has to discard.
  EXPECT_EQ(empty.FindTagEntry(u"<title>"), nullptr);
  empty.CopyFrom(tags);
  EXPECT_TRUE(empty.IsBreaking(u"<title>"));
}

TEST(MarkupTagsTest, CopyFromKeepsEntriesAlreadyPresent) {
  SGMLMarkupTags own;
  // Contradicts the scheme's own entry for P, so the checks below can tell which of the two was
  // kept.
  own.AddTag(u"P", WithFlag(&MarkupTagInfo::empty));
  own.AddCharacterReference(0x26, u"ampersand");
  own.CopyFrom(Html());
  EXPECT_TRUE(own.FindTagEntry(u"<P>")->empty);
  EXPECT_FALSE(own.FindTagEntry(u"<P>")->breaking);
  EXPECT_TRUE(own.FindTagEntry(u"<DIV>")->breaking);
  // P is in both tables and counts once, so the merged size equals the source's size.
  EXPECT_EQ(own.Tables().tags.size(), Html().Tables().tags.size());
  // The table from code to name keeps the first name given for 0x26, yet the scheme's "amp" is
  // still found by name on the next line. The two directions are filled separately.
  EXPECT_EQ(own.Tables().references.at(0x26), u"ampersand");
  EXPECT_EQ(own.FindReference(u"amp"), U'&');
  EXPECT_EQ(own.Tables().references.at(0xA0), u"nbsp");
  EXPECT_TRUE(own.IsPreserved(u"nbsp"));
  // The source is left as it was.
  EXPECT_FALSE(Html().FindTagEntry(u"<P>")->empty);

  // Copying from itself must neither lose nor alter an entry.
  own.CopyFrom(own);
  EXPECT_TRUE(own.FindTagEntry(u"<P>")->empty);
}

// The built-in scheme over a store holding the texts of some tokens.
class MarkupTokenFormsTest : public testing::Test {
 protected:
  // The scheme is a copy of the shared one, so attaching a store here leaves Html() without any.
  MarkupTokenFormsTest() : scheme_(Html()) { scheme_.set_text_store(&store_); }

  // A new serial for each call keeps the tokens distinct, so one text does not replace another in
  // the store.
  Token Make(TokenType type, std::u16string_view text) {
    const Token token = MakeToken(type, ++serial_);
    store_.Set(token, text);
    return token;
  }
  // A token whose text was not stored, for checking what the scheme answers when the lookup finds
  // nothing.
  Token Missing(TokenType type) { return MakeToken(type, ++serial_); }

  // Declared before the scheme, which holds its address: members are destroyed in reverse order,
  // so the store outlives its user.
  TokenTextStore store_;
  SGMLMarkupTags scheme_;
  uint32_t serial_ = 0;
};

TEST_F(MarkupTokenFormsTest, EndAndStartTags) {
  using namespace token_type;
  // The type of the token decides before its text does: a word whose text is "<B>" gets no end
  // tag. No end tag is reported as an empty string, which also covers empty elements,
  // declarations, end tags and tokens without a text.
  const std::pair<Token, std::u16string> ends[] = {
      {Make(kStartTag, u"<B>"), u"</B>"},
      {Make(kStartTag, u"<td class=x>"), u"</td>"},
      {Make(kStartTag, u"<IMG src=a>"), u""},  // EMPTY
      {Make(kStartTag, u"<!DOCTYPE>"), u""},
      {Make(kEndTag, u"</B>"), u""},
      {Make(kWord, u"<B>"), u""},  // no element markup
      {Missing(kStartTag), u""},
  };
  for (const auto& [token, end] : ends) EXPECT_EQ(scheme_.EndTagFor(token), end) << token;

  // Only an end tag token yields a start tag; the same text under a word token yields nothing.
  EXPECT_EQ(scheme_.StartTagFor(Make(kEndTag, u"</TD>")), u"<TD>");
  EXPECT_EQ(scheme_.StartTagFor(Make(kStartTag, u"<TD>")), u"");
  EXPECT_EQ(scheme_.StartTagFor(Make(kWord, u"</TD>")), u"");
  EXPECT_EQ(scheme_.StartTagFor(Missing(kEndTag)), u"");

  EXPECT_TRUE(scheme_.IsDeclarationToken(Make(kStartTag, u"<!DOCTYPE html>")));
  EXPECT_FALSE(scheme_.IsDeclarationToken(Make(kWord, u"<!DOCTYPE html>")));
  EXPECT_FALSE(scheme_.IsDeclarationToken(Missing(kStartTag)));
}

TEST_F(MarkupTokenFormsTest, CanContainAndAttributeLists) {
  using namespace token_type;
  const Token p = Make(kStartTag, u"<P>");
  const Token div = Make(kStartTag, u"<DIV>");
  const Token word = Make(kWord, u"<DIV>");
  const Token lost = Missing(kStartTag);
  // A token that is not markup can stand anywhere and can hold anything, whatever its text says. A
  // markup token without a text is refused on either side, since its element cannot be told. With
  // a lost container and a word as child the word decides, and the answer is yes.
  EXPECT_FALSE(scheme_.CanContain(u"<P>", div));
  EXPECT_TRUE(scheme_.CanContain(u"<P>", word));
  EXPECT_FALSE(scheme_.CanContain(u"<P>", lost));
  EXPECT_FALSE(scheme_.CanContain(p, u"<DIV>"));
  EXPECT_TRUE(scheme_.CanContain(word, u"<P>"));
  EXPECT_FALSE(scheme_.CanContain(lost, u"<P>"));
  EXPECT_FALSE(scheme_.CanContain(p, div));
  EXPECT_TRUE(scheme_.CanContain(div, p));
  EXPECT_TRUE(scheme_.CanContain(p, word));
  EXPECT_TRUE(scheme_.CanContain(lost, word));
  EXPECT_FALSE(scheme_.CanContain(lost, div));

  EXPECT_THAT(scheme_.GetTranslateAttributes(Make(kStartTag, u"<img alt=x>")),
              testing::ElementsAre(u"ALT"));
  EXPECT_TRUE(scheme_.GetTranslateAttributes(Make(kWord, u"<img alt=x>")).empty());
  // An end tag token gives the list of its element just as a start tag would.
  EXPECT_THAT(scheme_.GetDontCopyAttributes(Make(kEndTag, u"</FONT>")),
              testing::ElementsAre(u"FACE"));
  EXPECT_TRUE(scheme_.GetDontCopyAttributes(Missing(kStartTag)).empty());
}

TEST_F(MarkupTokenFormsTest, WithoutTextStoreTokensHaveNoText) {
  // The token's text is in the fixture's store, but this copy has no store attached, so it finds
  // no text and gives no end tag.
  const SGMLMarkupTags bare(Html());
  EXPECT_EQ(bare.EndTagFor(Make(token_type::kStartTag, u"<B>")), u"");
  // Decided from the token's type alone, so no object and no store is needed.
  EXPECT_TRUE(MarkupTags::IsMarkupToken(MakeToken(token_type::kReference, 1)));
  EXPECT_FALSE(MarkupTags::IsMarkupToken(MakeToken(token_type::kWord, 1)));
}

TEST(MarkupTagsTest, EmptyTablesAnswerWithDefaults) {
  // Without entries, only answers that follow from the kind of markup remain: "&amp;" is still
  // empty while "<BR>" is not. Containment is allowed and no container is required, since no
  // element is known.
  const SGMLMarkupTags none;
  EXPECT_FALSE(none.IsEmpty(u"<BR>"));
  EXPECT_TRUE(none.IsEmpty(u"&amp;"));
  EXPECT_TRUE(none.CanContain(u"<P>", u"<DIV>"));
  EXPECT_FALSE(none.IsRequiredContainer(u"<TR>", u"<TD>"));
  EXPECT_FALSE(none.IsBreaking(u"<DIV>"));
  EXPECT_FALSE(none.FindReference(u"amp"));
  EXPECT_TRUE(none.GetGlobalTranslateAttributes().empty());
}

}  // namespace
}  // namespace pellam::chain
