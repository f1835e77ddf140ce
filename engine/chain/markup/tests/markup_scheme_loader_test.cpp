/*
 * Feeds markup scheme text to the loader and checks the tag and reference tables it fills and the
 * errors it reports. The first tests call Read on string streams with a loader that has no cache,
 * so they see the parsing alone. The later ones call Load with a location, which picks a built-in
 * scheme or a file and goes through a cache that the loaders of one test share. Reports land in a
 * recording sink, whose codes are compared in order. Damaged text still counts as a successful
 * Read; only a stream that fails makes it return false.
 */
#include "engine/chain/markup/markup_scheme_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "engine/chain/markup/builtin_markup_schemes.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/testing/failing_stream_buffer.h"
#include "engine/testing/test_error_sink.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Loads scheme text through Read, without the cache.
SGMLMarkupTags ReadScheme(const std::string& text, RecordingErrorSink& sink) {
  SGMLMarkupTags scheme;
  std::istringstream input(text);
  MarkupSchemeLoader loader;
  // EXPECT rather than ASSERT, because an ASSERT returns without a value and so cannot stand in a
  // function that returns the scheme. Each test that comes through here therefore also checks that
  // its text, however broken, is read to the end.
  EXPECT_TRUE(loader.Read(scheme, "test", input, &sink));
  return scheme;
}

// Looks a tag up by its stored name, which is upper case whatever the scheme text used. A missing
// name fails the test and yields a default entry, so the caller's next check reads valid memory
// instead of the end iterator. The reference points into the scheme's own table, so the scheme has
// to outlive it.
const MarkupTagInfo& Tag(const MarkupTags& scheme, const std::u16string& name) {
  static const MarkupTagInfo kMissing;
  const auto found = scheme.Tables().tags.find(name);
  EXPECT_NE(found, scheme.Tables().tags.end()) << ToUtf8(name);
  return found == scheme.Tables().tags.end() ? kMissing : found->second;
}

TEST(MarkupSchemeReadTest, KeywordsFlagsAndNamesIgnoreCase) {
  RecordingErrorSink sink;
  // Item keyword, attribute name, flag and tag name are each written in another case than usual,
  // and the name has no quotes. The entry is still found as P.
  const SGMLMarkupTags scheme = ReadScheme("<tag Name=p breaking>", sink);
  EXPECT_THAT(sink.reports, IsEmpty());
  EXPECT_TRUE(Tag(scheme, u"P").breaking);
  EXPECT_FALSE(Tag(scheme, u"P").empty);
}

TEST(MarkupSchemeReadTest, LineBreakInsideTheTagItemChangesNothing) {
  RecordingErrorSink sink;
  // A line end of either kind and the indentation after it separate attributes just as a single
  // space does. The quotes around DIV are not part of the stored name.
  const SGMLMarkupTags scheme =
      ReadScheme("<TAG name=\"DIV\"\r\n    BREAKING\n DONTTRANSLATE>\r\n", sink);
  EXPECT_THAT(sink.reports, IsEmpty());
  EXPECT_TRUE(Tag(scheme, u"DIV").breaking);
  EXPECT_TRUE(Tag(scheme, u"DIV").dont_translate);
}

TEST(MarkupSchemeReadTest, ListsCollectNamesAcrossCommentsAndBlocks) {
  RecordingErrorSink sink;
  // Shows the ways a list can end: by its own end form, by the start of another list, or by the
  // end form of the tag. CANCONTAIN occurs twice for X and both blocks go into one set. The
  // comment between p and Div is skipped without ending the list.
  const SGMLMarkupTags scheme = ReadScheme(
      "<TAG name=X>\n"
      "  <CANCONTAIN> p <!-- note --> Div </CANCONTAIN>\n"
      "  <REQUIREDCONTAINERS> body\n"
      "  <CANCONTAIN> SPAN\n"
      "  <DONTCOPYATTRIBUTES> face </DONTCOPYATTRIBUTES>\n"
      "  <TRANSLATEATTRIBUTES> alt title\n"
      "</TAG>\n"
      "<TAG name=Y>",
      sink);
  EXPECT_THAT(sink.reports, IsEmpty());
  const MarkupTagInfo& x = Tag(scheme, u"X");
  // Names come back upper case and sorted, not in written order: p, Div, SPAN give DIV, P, SPAN.
  EXPECT_THAT(x.can_contain, ElementsAre(u"DIV", u"P", u"SPAN"));
  EXPECT_THAT(x.required_containers, ElementsAre(u"BODY"));
  EXPECT_THAT(x.dont_copy_attributes, ElementsAre(u"FACE"));
  EXPECT_THAT(x.translate_attributes, ElementsAre(u"ALT", u"TITLE"));
  // Y follows directly after X's lists, so an empty set here shows that collected names do not
  // leak into the next entry.
  EXPECT_TRUE(Tag(scheme, u"Y").can_contain.empty());
}

TEST(MarkupSchemeReadTest, StrayWordEndsTheEntryAndIsReported) {
  RecordingErrorSink sink;
  // The word comes after the list of A has been closed, where only another list or an end form
  // would fit. A is stored with what it has so far, the word is reported once, and reading goes on
  // with B, whose list is ended by the end of the text.
  const SGMLMarkupTags scheme = ReadScheme(
      "<TAG name=A>\n<CANCONTAIN> B\n</CANCONTAIN>\nstray\n<TAG name=B>\n<CANCONTAIN> A", sink);
  // ASSERT, because the lines below index the first report and must not run when there is none.
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].severity, 2);
  EXPECT_EQ(sink.reports[0].code, 28);
  EXPECT_EQ(sink.reports[0].argument, u"stray");
  EXPECT_EQ(sink.reports[0].summary, u"Ignoring unrecognized input in markup scheme file: 'stray'");
  EXPECT_THAT(Tag(scheme, u"A").can_contain, ElementsAre(u"B"));
  EXPECT_THAT(Tag(scheme, u"B").can_contain, ElementsAre(u"A"));
}

TEST(MarkupSchemeReadTest, FirstEntryOfANameWins) {
  RecordingErrorSink sink;
  // The second entry differs only in the case of its name, so it counts as the same tag. It is
  // dropped whole and silently: its EMPTY flag is not merged into the first entry, which keeps
  // BREAKING alone.
  const SGMLMarkupTags scheme = ReadScheme("<TAG name=P BREAKING>\n<TAG name=p EMPTY>\n", sink);
  EXPECT_THAT(sink.reports, IsEmpty());
  EXPECT_EQ(scheme.Tables().tags.size(), 1u);
  EXPECT_TRUE(Tag(scheme, u"P").breaking);
  EXPECT_FALSE(Tag(scheme, u"P").empty);
}

TEST(MarkupSchemeReadTest, CharacterReferences) {
  RecordingErrorSink sink;
  // The code may be written with or without a leading x and with or without quotes. An unknown
  // attribute such as FOO=1 passes silently here, while the same thing in a TAG item is reported
  // with code 30.
  const SGMLMarkupTags scheme = ReadScheme(
      "<CHARREF Name=amp UNICODEHEX=x26 FOO=1>\n"
      "<charref name=\"nbsp\" unicodehex=\"A0\" preserve>\n"
      "<CHARREF name=Amp unicodehex=26>\n"       // same code: the first name keeps it
      "<CHARREF name=grin unicodehex=1F600>\n",  // beyond 16 bits
      sink);
  EXPECT_THAT(sink.reports, IsEmpty());
  EXPECT_EQ(scheme.Tables().tags.size(), 0u);
  // This table maps a code to one name, and the first name given keeps the place, so 0x26 stays
  // with amp. Looking up in the other direction works for both names. Unlike tag names, reference
  // names keep the case they were written in.
  EXPECT_EQ(scheme.Tables().references.at(0x26), u"amp");
  EXPECT_EQ(scheme.FindReference(u"amp"), U'&');
  EXPECT_EQ(scheme.FindReference(u"Amp"), U'&');
  EXPECT_EQ(scheme.FindReference(u"nbsp"), U'\u00A0');
  EXPECT_EQ(scheme.FindReference(u"grin"), U'\U0001F600');
  // 1F600 cut down to 16 bits would be F600. The check makes sure that a code too large for the
  // table is left out of it rather than stored under a wrong key, while FindReference still
  // returns the full code.
  EXPECT_FALSE(scheme.Tables().references.contains(0xF600));
  EXPECT_TRUE(scheme.IsPreserved(u"nbsp"));
  EXPECT_FALSE(scheme.IsPreserved(u"amp"));
}

// One scheme text with the codes it must report, in order. The name becomes part of the test name,
// so it may hold only letters, digits and underscores and must be unique in the list. The argument
// is that of the first report and is not looked at when no report is expected.
struct ReportCase {
  const char* name;
  std::string text;
  std::vector<int> codes;
  std::u16string first_argument;
};

class MarkupSchemeReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(MarkupSchemeReportTest, Reports) {
  RecordingErrorSink sink;
  ReadScheme(GetParam().text, sink);
  EXPECT_EQ(sink.Codes(), GetParam().codes);
  // Guards the indexing for the cases that expect no report, and for a failed comparison above,
  // which does not end the test.
  if (!sink.reports.empty()) {
    EXPECT_EQ(sink.reports[0].argument, GetParam().first_argument);
    EXPECT_EQ(sink.reports[0].severity, 2);
  }
}

// The argument tells what each code is about: with 28 it is the whole markup item as written, with
// 30 just the attribute, with 31 the tag name. The bad codes sit at the edges: 12G has a character
// that is no hex digit, 110000 is one past the last Unicode code point 10FFFF, and D800 is the
// first surrogate. A comment ends only at two dashes directly followed by a bracket, so the TAG
// after "-- >" is still comment text.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupSchemeReportTest,
    testing::Values(
        ReportCase{"TagEndFormAtTopLevel", "</TAG>", {28}, u"</TAG>"},
        ReportCase{"ListEndFormAtTopLevel", "</CANCONTAIN>", {28}, u"</CANCONTAIN>"},
        ReportCase{"ListOutsideATag", "<CANCONTAIN>", {28}, u"<CANCONTAIN>"},
        ReportCase{"UnknownMarkup", "<FOO bar>", {28}, u"<FOO bar>"},
        ReportCase{"UnknownAttribute", "<TAG name=A BOLD>", {30}, u"BOLD"},
        ReportCase{"NameWithoutEquals", "<TAG name>", {30}, u"name"},
        ReportCase{"EmptyAndAtomic", "<TAG NAME=X EMPTY TREATASEMPTY>", {31}, u"X"},
        ReportCase{"CharRefWithoutCode", "<CHARREF name=x>", {28}, u"<CHARREF name=x>"},
        ReportCase{"CharRefWithBadHex",
                   "<CHARREF name=x unicodehex=12G>",
                   {28},
                   u"<CHARREF name=x unicodehex=12G>"},
        ReportCase{"CharRefBeyondUnicode",
                   "<CHARREF name=x unicodehex=110000>",
                   {28},
                   u"<CHARREF name=x unicodehex=110000>"},
        ReportCase{"CharRefSurrogate",
                   "<CHARREF name=x unicodehex=D800>",
                   {28},
                   u"<CHARREF name=x unicodehex=D800>"},
        ReportCase{
            "CharRefWithoutName", "<CHARREF unicodehex=41>", {28}, u"<CHARREF unicodehex=41>"},
        ReportCase{"CommentWithBracketInside", "<!-- a > b -->", {}, u""},
        ReportCase{"DashesBeforeSpaceDoNotEndAComment", "<!-- a -- > <TAG> -->", {}, u""},
        ReportCase{"HeaderOnly", "<HALVORNSGML VERSION=0.0>\r\n", {}, u""}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(MarkupSchemeReadTest, EmptyAndAtomicKeepsTheAtomicFlag) {
  RecordingErrorSink sink;
  // The two flags exclude each other and TREATASEMPTY wins, although EMPTY is written first. The
  // report shows the name as written, 'x', while the entry is stored under X.
  const SGMLMarkupTags scheme = ReadScheme("<TAG NAME=x EMPTY TREATASEMPTY>", sink);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].summary,
            u"Ignoring EMPTY attribute because 'x' is also marked as atomic (TREATASEMPTY).");
  EXPECT_TRUE(Tag(scheme, u"X").treat_as_empty);
  EXPECT_FALSE(Tag(scheme, u"X").empty);
}

TEST(MarkupSchemeReadTest, TagWithoutNameGetsTheEmptyName) {
  RecordingErrorSink sink;
  // Without an equals sign, name is taken for an unknown flag and reported. The rest of the item
  // is still read, so BREAKING takes effect on an entry whose key is the empty string.
  const SGMLMarkupTags scheme = ReadScheme("<TAG name BREAKING>", sink);
  EXPECT_EQ(sink.Codes(), std::vector<int>{30});
  EXPECT_TRUE(Tag(scheme, u"").breaking);
}

TEST(MarkupSchemeReadTest, GlobalTranslateAttributesWithoutEndForm) {
  RecordingErrorSink sink;
  // Outside a tag entry this list applies to the whole scheme instead of one tag. The start of the
  // CHARREF item ends it, and that item is then read normally rather than swallowed as part of the
  // list.
  const SGMLMarkupTags scheme =
      ReadScheme("<TRANSLATEATTRIBUTES>\n title Alt\n<CHARREF name=lt unicodehex=3C>", sink);
  EXPECT_THAT(sink.reports, IsEmpty());
  EXPECT_THAT(scheme.GetGlobalTranslateAttributes(), ElementsAre(u"ALT", u"TITLE"));
  EXPECT_EQ(scheme.FindReference(u"lt"), U'<');
}

// Damaged schemes: whatever can be read is kept, the rest is reported, and
// reading always ends.
struct DamagedCase {
  // Expected outcome for a broken text: the codes in order, and the sizes of the tag and reference
  // tables afterwards.
  const char* name;
  std::string text;
  std::vector<int> codes;
  size_t tags;
  size_t references;
};

class DamagedSchemeTest : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedSchemeTest, LoadsWhatCanBeRead) {
  RecordingErrorSink sink;
  const SGMLMarkupTags scheme = ReadScheme(GetParam().text, sink);
  EXPECT_EQ(sink.Codes(), GetParam().codes);
  EXPECT_EQ(scheme.Tables().tags.size(), GetParam().tags);
  EXPECT_EQ(scheme.Tables().references.size(), GetParam().references);
}

// An item cut off by the end of the text is reported and not stored, but a list or comment cut off
// there ends silently and its tag is kept. A stray opening bracket takes everything up to the next
// closing bracket with it, so "<<<<TAG name=A>" gives one report and no tag. The binary case
// passes its length of 20 because its zero bytes would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedSchemeTest,
    testing::Values(
        DamagedCase{"Empty", "", {}, 0, 0},
        DamagedCase{"TruncatedTagItem", "<TAG name=A>\n<TAG name=B BREAK", {28}, 1, 0},
        DamagedCase{"TruncatedList", "<TAG name=A>\n<CANCONTAIN>\n B C", {}, 1, 0},
        DamagedCase{
            "TruncatedCharRef", "<CHARREF name=lt unicodehex=3C>\n<CHARREF name=gt", {28}, 0, 1},
        DamagedCase{"UnterminatedComment", "<TAG name=A>\n<!-- <TAG name=B>", {}, 1, 0},
        DamagedCase{"UnterminatedCommentInList", "<TAG name=A><CANCONTAIN> B <!-- C", {}, 1, 0},
        DamagedCase{"LoneBrackets", "<\n<TAG name=A>\n</\n>>>//", {28, 28}, 0, 0},
        DamagedCase{"BinaryGarbage",
                    std::string("\x00\xff\x01<\xfe\x00>\x80<TAG name=\x00>", 20),
                    {28, 28, 28},
                    1,
                    0},
        DamagedCase{"NestedBrackets", "<<<<TAG name=A>", {28}, 0, 0},
        DamagedCase{"EndFormsOnly", "</TAG></CANCONTAIN></REQUIREDCONTAINERS>", {28, 28, 28}, 0, 0},
        DamagedCase{"TagEndFormEndsTheEntry", "<TAG name=A></TAG></TAG>", {28}, 1, 0}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Damaged copies of the built-in scheme (bytes replaced by the scheme's own
// delimiters and by odd bytes, the text cut short) read to their end.
TEST(MarkupSchemeReadTest, DamagedCopiesOfTheBuiltinSchemeReadToTheEnd) {
  const std::string_view original = *FindBuiltinMarkupScheme("HTMLMARKUP");
  // The explicit length keeps the zero byte inside the literal, which would otherwise cut the
  // string short.
  const std::string replacements("<>/!-\" =\n\r\0\xff", 13);
  // A fixed seed gives the same damage on every run, so the round number in a failure message is
  // enough to reproduce it.
  std::mt19937 random(20261217);
  for (int round = 0; round < 200; ++round) {
    // The added one lets the cut fall at the very end, leaving the text whole, or at 0, leaving it
    // empty. The loop below skips an empty text, since the remainder by its size would divide by
    // zero.
    std::string text(original.substr(0, random() % (original.size() + 1)));
    for (int i = 0; i < 40 && !text.empty(); ++i)
      text[random() % text.size()] = replacements[random() % replacements.size()];
    RecordingErrorSink sink;
    SGMLMarkupTags scheme;
    std::istringstream input(text);
    MarkupSchemeLoader loader;
    EXPECT_TRUE(loader.Read(scheme, "damaged", input, &sink)) << "round " << round;
    // The intact scheme has 91 tags. The bound allows one more for each of the 40 bytes replaced,
    // so damage may rename or split entries but not multiply them.
    EXPECT_LE(scheme.Tables().tags.size(), 91u + 40u);
  }
}

TEST(MarkupSchemeReadTest, ScannerFailureKeepsWhatWasRead) {
  // The scanner reads 8192 bytes at a time; the comment runs into the read
  // that fails.
  FailingStreamBuffer buffer("<TAG name=A BREAKING>\n<CHARREF name=lt unicodehex=3C>\n<!--" +
                             std::string(10000, 'x'));
  // The two entries and the comment opener take 58 bytes, so the first read of 8192 holds both
  // entries complete and ends inside the comment.
  std::istream input(&buffer);
  SGMLMarkupTags scheme;
  RecordingErrorSink sink;
  MarkupSchemeLoader loader;
  // The path is just the name used in reports; nothing is opened there, as the text comes from the
  // stream.
  EXPECT_FALSE(loader.Read(scheme, "/schemes/x.scm", input, &sink));
  ASSERT_EQ(sink.Codes(), std::vector<int>{29});
  EXPECT_EQ(sink.reports[0].argument, u"/schemes/x.scm");
  EXPECT_EQ(sink.reports[0].summary, u"Could not read all of markup scheme file '/schemes/x.scm'");
  // What was stored before the failure stays in the scheme. The caller learns that it is
  // incomplete from the false result and the single report.
  EXPECT_TRUE(Tag(scheme, u"A").breaking);
  EXPECT_EQ(scheme.FindReference(u"lt"), U'<');
}

// A sink that fails every report does not stop the reading.
class ThrowingSink : public MarkupSchemeErrorSink {
 public:
  void LogError(int, int, std::u16string_view, std::u16string_view) override {
    // Counted before the throw, so the total includes reports that failed.
    ++calls;
    throw std::runtime_error("client gone");
  }
  int calls = 0;
};

TEST(MarkupSchemeReadTest, FailingReportsAreIgnored) {
  std::istringstream input("stray <TAG name=A BOLD> more <TAG name=B>");
  SGMLMarkupTags scheme;
  ThrowingSink sink;
  MarkupSchemeLoader loader;
  EXPECT_TRUE(loader.Read(scheme, "test", input, &sink));
  // The three reports are for stray, BOLD and more. A count of 3 shows that the loader goes on
  // reporting after the first exception instead of giving up on the sink. Both tags are stored as
  // well.
  EXPECT_EQ(sink.calls, 3);
  EXPECT_EQ(scheme.Tables().tags.size(), 2u);
}

// Gives each test an empty folder and, as the framework builds a new fixture object per test, an
// empty cache.
class MarkupSchemeLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the test's name so that tests do not disturb each other's files. It is
    // also removed before use, because a run that was aborted never reached TearDown.
    folder_ =
        std::filesystem::path(testing::TempDir()) /
        ("schemes-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder_ / name;
    // Binary mode keeps line ends exactly as given. The stream is a temporary and closes at the
    // end of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  void Load(SGMLMarkupTags& scheme, const std::string& location) {
    // A new loader for every call: whatever two loads share can have come only through the cache.
    MarkupSchemeLoader loader(cache_);
    loader.Load(scheme, location, nullptr, &sink_);
  }

  std::filesystem::path folder_;
  MarkupSchemeCache cache_;
  RecordingErrorSink sink_;
};

TEST_F(MarkupSchemeLoadTest, LocationsWithoutAKnownPrefixLoadNothing) {
  for (const char* location : {"", "HTMLMARKUP", "Builtin://HTMLMarkup", "FILE:///tmp/x",
                               "file://tmp/x", "http://host/x"}) {
    SGMLMarkupTags scheme;
    Load(scheme, location);
    EXPECT_TRUE(scheme.Tables().tags.empty()) << location;
  }
  EXPECT_THAT(sink_.reports, IsEmpty());
}

TEST_F(MarkupSchemeLoadTest, BuiltinSchemeIsReadOnceThenShared) {
  SGMLMarkupTags first, second;
  Load(first, "builtin://HTMLMarkup");
  Load(second, "builtin://htmlmarkup");
  EXPECT_THAT(sink_.reports, IsEmpty());
  EXPECT_EQ(first.Tables().tags.size(), 91u);
  // Comparing addresses proves that the second load shares the first one's tables instead of
  // reading an equal copy. The part after the prefix ignores case, so both spellings meet in one
  // cache entry.
  EXPECT_EQ(&first.Tables(), &second.Tables());
}

TEST_F(MarkupSchemeLoadTest, MissingBuiltinSchemeIsReportedEveryTime) {
  // Loaded twice to show that a failure is not remembered: the second caller gets its own report
  // rather than a silent empty scheme.
  for (int i = 0; i < 2; ++i) {
    SGMLMarkupTags scheme;
    Load(scheme, "builtin://NoSuchScheme");
    EXPECT_TRUE(scheme.Tables().tags.empty());
  }
  ASSERT_EQ(sink_.Codes(), (std::vector<int>{27, 27}));
  EXPECT_EQ(sink_.reports[0].severity, 3);
  EXPECT_EQ(sink_.reports[0].argument, u"NoSuchScheme");
  EXPECT_EQ(sink_.reports[0].summary, u"Cannot find the markup scheme file 'NoSuchScheme'");
}

TEST_F(MarkupSchemeLoadTest, MissingFileIsReported) {
  const std::string path = (folder_ / "absent.scm").string();
  SGMLMarkupTags scheme;
  Load(scheme, "file:///" + path);
  ASSERT_EQ(sink_.Codes(), std::vector<int>{27});
  EXPECT_EQ(sink_.reports[0].argument, ToUtf16(path));
}

TEST_F(MarkupSchemeLoadTest, FileIsReadAgainWhenItChanges) {
  const std::string path = Write("a.scm", "<TAG name=A>");
  const auto first_time = std::filesystem::last_write_time(path);
  SGMLMarkupTags first, unchanged, changed;
  Load(first, "file:///" + path);
  Load(unchanged, "file:///" + path);
  EXPECT_EQ(&first.Tables(), &unchanged.Tables());

  Write("a.scm", "<TAG name=B>");
  // Two writes in quick succession can get the same time stamp on a coarse file system clock.
  // Moving it two seconds on makes the change visible to the cache for certain.
  std::filesystem::last_write_time(path, first_time + std::chrono::seconds(2));
  Load(changed, "file:///" + path);
  EXPECT_TRUE(changed.Tables().tags.contains(u"B"));
  EXPECT_FALSE(changed.Tables().tags.contains(u"A"));
  // Reading the file again gives the cache new tables and leaves those already handed out alone,
  // so the earlier scheme still has A.
  EXPECT_TRUE(first.Tables().tags.contains(u"A"));
  EXPECT_THAT(sink_.reports, IsEmpty());
}

TEST_F(MarkupSchemeLoadTest, VanishedFileIsACacheMissReportedAsNotFound) {
  const std::string path = Write("gone.scm", "<TAG name=A>");
  SGMLMarkupTags cached, after;
  Load(cached, "file:///" + path);
  std::filesystem::remove(path);
  // Asking for the time of a missing file can throw in the filesystem library. The loader has to
  // turn that into the ordinary not-found report.
  EXPECT_NO_THROW(Load(after, "file:///" + path));
  EXPECT_TRUE(after.Tables().tags.empty());
  EXPECT_EQ(sink_.Codes(), std::vector<int>{27});

  // The entry is gone: a new file of that name is read, whatever its time.
  Write("gone.scm", "<TAG name=B>");
  SGMLMarkupTags renewed;
  Load(renewed, "file:///" + path);
  EXPECT_TRUE(renewed.Tables().tags.contains(u"B"));
}

TEST_F(MarkupSchemeLoadTest, SchemeReadPartWayIsNotCached) {
  // A folder opens but cannot be read: the scanner fails at once.
  std::filesystem::create_directory(folder_ / "dir.scm");
  const std::string location = "file:///" + (folder_ / "dir.scm").string();
  SGMLMarkupTags first, second;
  Load(first, location);
  Load(second, location);
  // Code 29 and not 27, since opening succeeds and reading fails. It appears twice because the
  // partial result of the first load was not kept for the second.
  EXPECT_EQ(sink_.Codes(), (std::vector<int>{29, 29}));
}

TEST_F(MarkupSchemeLoadTest, LoadingAddsToTheTableAndSetsTheTextStore) {
  const std::string path = Write("b.scm", "<TAG name=P EMPTY>\n<TAG name=Q>");
  SGMLMarkupTags scheme;
  MarkupTagInfo breaking;
  breaking.breaking = true;
  // Added before the load, so the rule that the first entry of a name wins also covers tags the
  // caller already had: P from the file is ignored and Q is added.
  scheme.AddTag(u"P", breaking);
  auto* store = reinterpret_cast<TokenTextStore*>(&scheme);  // only compared
  MarkupSchemeLoader loader(cache_);
  loader.Load(scheme, "file:///" + path, store, nullptr);
  EXPECT_EQ(scheme.text_store(), store);
  EXPECT_TRUE(Tag(scheme, u"P").breaking);
  EXPECT_FALSE(Tag(scheme, u"P").empty);
  EXPECT_TRUE(scheme.Tables().tags.contains(u"Q"));

  // A cache hit sets it too, and the cache holds the scheme alone.
  SGMLMarkupTags again;
  loader.Load(again, "file:///" + path, store, nullptr);
  EXPECT_EQ(again.text_store(), store);
  // This P has the flags from the file, not those of the scheme loaded before. The caller's own
  // tag was merged into its private tables and never reached the cached ones.
  EXPECT_TRUE(Tag(again, u"P").empty);
  EXPECT_FALSE(Tag(again, u"P").breaking);
}

TEST_F(MarkupSchemeLoadTest, ConcurrentLoadsShareOneCache) {
  const std::string location = "file:///" + Write("c.scm", "<TAG name=A>\n<TAG name=B>");
  std::vector<std::thread> threads;
  std::atomic<int> complete = 0;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop changes it while threads run.
    // Everything else is captured by reference and lives until the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        SGMLMarkupTags scheme;
        MarkupSchemeLoader loader(cache_);
        loader.Load(scheme, (i + t) % 2 ? location : "builtin://HTMLMARKUP", nullptr, nullptr);
        if (i % 3 == 0) scheme.AddTag(u"MINE", {});  // must not reach the cache
        // Odd sums load the file with 2 tags, even ones the built-in scheme with 91, and every
        // third round adds one. For t = 0 and i = 3 that is 2 + 1 = 3. Were MINE written into
        // shared tables, later loads would count one too many.
        const size_t expected = ((i + t) % 2 ? 2u : 91u) + (i % 3 == 0 ? 1 : 0);
        if (scheme.Tables().tags.size() == expected) ++complete;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 8 threads times 50 rounds. The workers only count, and the comparison is made once after all
  // have been joined.
  EXPECT_EQ(complete, 400);
}

}  // namespace
}  // namespace pellam::chain
