// The TMX writer: the exact text of a file, the language table, the date in
// UTC, and hostile sentences that must still give well-formed XML (checked
// with the XML reader of the platform layer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "batch/documents/tmx_writer.h"
#include "platform/text/utf.h"
#include "platform/xml/xml_document.h"

namespace pellam::batch {
namespace {

// The last two members stay empty because the tests here look only at the two texts.
TranslatedSentence Sentence(std::u16string source, std::u16string translation) {
  return {std::move(source), std::move(translation), {}, {}};
}

// 2026-12-18 05:07:09 UTC.
constexpr std::time_t kTime = 1797570429;

TEST(TmxWriterTest, WritesHeaderUnitsAndClosingLinesExactly) {
  const TmxWriter writer(u"English", u"Japanese");
  // The first sentence has blanks in front and a line feed behind, and neither may reach its
  // segment. The second is nothing but white space, an ideographic space among it, so both its
  // segments come out empty, yet its unit is still written.
  const std::u16string text =
      writer.Header(kTime) +
      writer.Units({Sentence(u"  Hello & <you>.\n", u"\u3053\u3093\u306B\u3061\u306F\u3002"),
                    Sentence(u" \t", u"\u3000")}) +
      std::u16string(TmxWriter::kClosing);
  // The whole text is compared, so a changed tab, CR LF or blank line between units fails as
  // surely as a changed word.
  EXPECT_EQ(
      ToUtf8(text),
      "<?xml version=\"1.0\" ?>\r\n"
      "<!DOCTYPE tmx SYSTEM \"tmx11.dtd\">\r\n"
      "<tmx version=\"1.1\">\r\n"
      "<header\r\n"
      "\t creationtool=\"Pellam TMX Maker for Windows\"\r\n"
      "\t creationtoolversion=\"Edition 6 Build 438\"\r\n"
      "\t segtype=\"sentence\"\r\n"
      "\t o-tmf=\"TW4Win 2.0 Format\"\r\n"
      "\t adminlang=\"EN-US\"\r\n"
      "\t srclang=\"EN-US\"\r\n"
      "\t datatype=\"rtf\"\r\n"
      "\t creationdate=\"20261218T050709Z\"\r\n"
      "\t creationid=\"MT!\"\r\n"
      ">\r\n"
      "<prop type=\"RTFFontTable\">\r\n"
      "</prop>\r\n"
      "</header>\r\n"
      "<body>\r\n"
      "<tu creationid=\"MT!\">\r\n<tuv lang=\"EN-US\">\r\n<seg>Hello &amp; &lt;you&gt;.</seg>\r\n"
      "</tuv>\r\n<tuv lang=\"JA\">\r\n<seg>こんにちは。</seg>\r\n</tuv>\r\n</tu>\r\n\r\n"
      "<tu creationid=\"MT!\">\r\n<tuv lang=\"EN-US\">\r\n<seg></seg>\r\n"
      "</tuv>\r\n<tuv lang=\"JA\">\r\n<seg></seg>\r\n</tuv>\r\n</tu>\r\n\r\n"
      "</body>\r\n</tmx>\r\n");
}

// The lookup takes the name as it stands: "japanese" differs in case and "English " by a trailing
// blank, so both fall to "en". That differs from the "EN-US" of a real match, so a missed English
// cannot pass unseen.
TEST(TmxWriterTest, LanguageNamesMapExactlyAndEverythingElseIsEn) {
  const struct {
    std::u16string_view name;
    std::u16string_view code;
  } cases[] = {
      {u"English", u"EN-US"},  {u"Japanese", u"JA"}, {u"Spanish", u"es"},  {u"Arabic", u"ar"},
      {u"French", u"fr"},      {u"German", u"de"},   {u"PigLatin", u"EP"}, {u"ChineseS", u"zh-CN"},
      {u"ChineseT", u"zh-TW"}, {u"Russian", u"ru"},  {u"Italian", u"it"},  {u"Portuguese", u"pt"},
      {u"japanese", u"en"},    {u"", u"en"},         {u"Klingon", u"en"},  {u"English ", u"en"},
  };
  for (const auto& c : cases) EXPECT_EQ(TmxLanguageCode(c.name), c.code) << ToUtf8(c.name);

  // The table above tests the function alone; this shows that the codes of both constructor
  // arguments reach the units.
  const std::u16string units =
      TmxWriter(u"Japanese", u"ChineseT").Units({Sentence(u"\u79C1", u"\u6211")});
  EXPECT_NE(units.find(u"<tuv lang=\"JA\">"), std::u16string::npos);
  EXPECT_NE(units.find(u"<tuv lang=\"zh-TW\">"), std::u16string::npos);
}

TEST(TmxWriterTest, TheDateIsUtcWhateverTheLocalZone) {
  const char* zone = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv points to. Afterwards the pointer
  // serves only to tell an unset variable from an empty one.
  const std::string saved = zone != nullptr ? zone : "";
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  // The zone set above is nine hours ahead of UTC, so a writer using local time would give 140709
  // here and 090000 for the epoch below.
  EXPECT_EQ(ToUtf8(FormatTmxDate(kTime)), "20261218T050709Z");
  EXPECT_EQ(ToUtf8(FormatTmxDate(0)), "19700101T000000Z");
  // The environment belongs to the whole process, so later tests would otherwise run in the
  // changed zone.
  if (zone != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// Sentences XML cannot carry as they are: each file must parse, and each
// segment read back must be the sentence as the writer promises to keep it.
TEST(TmxWriterTest, HostileTextGivesWellFormedXml) {
  // Some literals are split after an escape because a hex escape swallows every hex digit behind
  // it, and "b" and "c" are such digits. The controls case gives its length of 9 because its text
  // holds a NUL, at which the string would otherwise end.
  const struct {
    const char* name;
    std::u16string source;
    std::u16string kept;  // what a reader gets back
  } cases[] = {
      {"markup characters", u"a & b < c > d \"e\" 'f'", u"a & b < c > d \"e\" 'f'"},
      {"entity look-alike", u"&amp; &#0; ]]> <!--", u"&amp; &#0; ]]> <!--"},
      {"controls",
       std::u16string(u"a\0b\x01\x08\x0B\x0C\x1F"
                      u"c",
                      9),
       u"abc"},
      {"tab, line feed and carriage return", u"a\tb\nc\rd", u"a\tb\nc\rd"},
      {"non-characters", u"a\uFFFEb\uFFFFc", u"abc"},
      {"lone high surrogate",
       u"a\xD83D"
       u"b",
       u"a\uFFFDb"},
      {"lone low surrogate",
       u"a\xDE00"
       u"b",
       u"a\uFFFDb"},
      {"high surrogate at the end", u"ab\xD83D", u"ab\uFFFD"},
      {"reversed pair", u"\xDE00\xD83D", u"\uFFFD\uFFFD"},
      {"pair kept",
       u"a\xD83D\xDE00"
       u"b",
       u"a\xD83D\xDE00"
       u"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TmxWriter writer(u"Japanese", u"English");
    // The same text is source and translation, so both segments go through every check.
    const std::u16string file = writer.Header(kTime) +
                                writer.Units({Sentence(c.source, c.source)}) +
                                std::u16string(TmxWriter::kClosing);
    // No unit XML 1.0 forbids is left (a lenient reader would not say so).
    for (std::size_t i = 0; i < file.size(); ++i) {
      const char16_t unit = file[i];
      EXPECT_FALSE(unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') << i;
      EXPECT_FALSE(unit == 0xFFFE || unit == 0xFFFF) << i;
      if (IsHighSurrogate(unit)) {
        // An ASSERT, since a high half without its partner leaves nothing sound to step over. The
        // increment below skips the low half, which would otherwise be reported as a lone one.
        ASSERT_TRUE(i + 1 < file.size() && IsLowSurrogate(file[i + 1])) << i;
        ++i;
      } else {
        EXPECT_FALSE(IsLowSurrogate(unit)) << i;
      }
    }
    // The declaration names no encoding; the reader takes the text from the
    // root element on.
    const XmlDocument document(std::u16string_view(file).substr(file.find(u"<tmx")));
    std::vector<std::u16string> segments;
    // The path down is body, unit, variant, segment. The header is passed over because it has
    // child elements of its own.
    for (const XmlElement& part : document.Root().Children()) {
      if (part.Name() != u"body") continue;
      for (const XmlElement& unit : part.Children())
        for (const XmlElement& variant : unit.Children())
          for (const XmlElement& seg : variant.Children()) segments.push_back(seg.Text());
    }
    // Comparing the whole list also catches a missing or an extra segment.
    EXPECT_EQ(segments, (std::vector<std::u16string>{c.kept, c.kept}));
  }
}

}  // namespace
}  // namespace pellam::batch
