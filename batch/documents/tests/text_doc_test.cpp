/*
 * Exercises TextDoc from both ends: reading a source in chunks as decoded text, and writing
 * translated text, workspace parts or settings. Reading goes through Open, for HTML with a text
 * output also Prepare, and then repeated LoadMore calls, with the caller telling how much of the
 * text window it has used. Sources that are not plain text get theirs from importers, which the
 * tests replace with lambdas. Writing collects text with AppendTranslatedText and puts it on disk
 * with FlushText. The last test covers MemoryBufferDoc, which reads from and appends to one
 * caller-owned string.
 */
#include "batch/documents/text_doc.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <stdexcept>

#include "batch/documents/file_exceptions.h"
#include "batch/documents/memory_buffer_doc.h"
#include "framework/app/app_exceptions.h"
#include "platform/registry/reg_key.h"
#include "platform/testing/iconv_encode.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using testing::IconvEncode;

class TextDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("text_doc_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Binary mode keeps the CR and LF bytes exactly as given.
  fs::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
    return folder_ / name;
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The whole text loaded chunk by chunk, the engine consuming everything.
  static std::u16string LoadAll(TextDoc& doc, std::vector<long long>* chunks = nullptr) {
    std::u16string text;
    long long loaded = 0;
    // The first call passes 0 because nothing has been consumed yet.
    doc.LoadMore(0);
    for (;;) {
      text += doc.text_window();
      // loaded() is a running total, so the size of one chunk is the growth since the last call.
      if (chunks != nullptr) chunks->push_back(doc.loaded() - loaded);
      loaded = doc.loaded();
      // Tested after the window was added, because the last chunk can carry text as well as the
      // end mark.
      if (doc.end_of_input()) return text;
      // The argument is the number of units consumed. Passing the whole window leaves nothing over
      // to be added a second time.
      doc.LoadMore(doc.text_window().size());
    }
  }

  fs::path folder_;
};

// The s suffix keeps the length of the literal. Without it the string would stop at the embedded
// NUL, which is there to prove that a NUL does not end the text. Line ends are mixed on purpose,
// and the CrLf twin is what loading must give.
const std::u16string kJapanese = u"日本語のテキスト\nｶﾅと漢字 ABC\0x\r\n最後の行\r"s;
const std::u16string kJapaneseCrLf = u"日本語のテキスト\r\nｶﾅと漢字 ABC\0x\r\n最後の行\r\n"s;
const std::u16string kChinese = u"中文文本\r\n简体字 ABC\0y\n结束"s;
const std::u16string kChineseCrLf = u"中文文本\r\n简体字 ABC\0y\r\n结束"s;
const std::u16string kTraditional = u"中文繁體字\r測試 ABC\0z\r\n結束"s;
const std::u16string kTraditionalCrLf = u"中文繁體字\r\n測試 ABC\0z\r\n結束"s;

// Each small chunk size puts every character and every CR LF across a
// boundary somewhere in the file.
TEST_F(TextDocTest, LoadsFilesInChunksWithCharactersAndLineEndsWhole) {
  struct Case {
    const char* name;
    std::string code_page;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"Shift-JIS", "932", IconvEncode("CP932", kJapanese), kJapaneseCrLf},
      {"EUC-JP", "51932", IconvEncode("EUC-JP", kJapanese), kJapaneseCrLf},
      {"GB2312", "936", IconvEncode("GB2312", kChinese), kChineseCrLf},
      {"Big5", "950", IconvEncode("BIG5", kTraditional), kTraditionalCrLf},
      {"UTF-8", "", IconvEncode("UTF-8", kJapanese), kJapaneseCrLf},
      {"UTF-8 with BOM", "65001", IconvEncode("UTF-8", u"\uFEFF" + kJapanese), kJapaneseCrLf},
      {"UTF-16LE", "1200", IconvEncode("UTF-16LE", u"\uFEFF" + kJapanese), kJapaneseCrLf},
      {"UTF-16BE", "1201", IconvEncode("UTF-16BE", u"\uFEFF" + kJapanese), kJapaneseCrLf},
  };
  for (const Case& c : cases) {
    const fs::path path = Write("source.txt", c.bytes);
    // A chunk of 1 splits every multi-byte character, and the other sizes move the boundaries to
    // different places.
    for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
      TextDoc doc(path, nullptr, c.code_page);
      doc.set_chunk_size(chunk);
      ASSERT_NE(doc.Open("rb", DocumentKind::kText), nullptr);
      // For a file read directly the total is in bytes, the byte order mark included, although the
      // mark is missing from the loaded text.
      EXPECT_EQ(doc.GetTotalSize(), static_cast<long long>(c.bytes.size()));
      EXPECT_EQ(LoadAll(doc), c.text) << c.name << ", chunk " << chunk;
      doc.Close();
    }
  }
}

TEST_F(TextDocTest, RealChunkSizeKeepsACharacterAcrossTheBoundaryWhole) {
  // "日" is two bytes in Shift-JIS: an odd ASCII prefix puts one across
  // byte 32768; a CR ends the first chunk in the UTF-8 file.
  const std::u16string sjis_text = u"a" + std::u16string(20000, u'日') + u"\r\nend";
  // After the one-byte "a" each two-byte character starts at an odd offset. One therefore takes
  // bytes 32767 and 32768, on either side of the first boundary.
  const fs::path sjis = Write("sjis.txt", IconvEncode("CP932", sjis_text));
  TextDoc doc(sjis, nullptr, "932");
  doc.Open("rb", DocumentKind::kText);
  EXPECT_EQ(LoadAll(doc), sjis_text);

  // kChunkUnits - 1 letters leave room for just the CR in the first chunk. Its LF opens the
  // second, and the two must still come out as one line end.
  const std::u16string utf8_text = std::u16string(TextDoc::kChunkUnits - 1, u'x') + u"\r\nnext";
  const fs::path utf8 = Write("utf8.txt", IconvEncode("UTF-8", utf8_text));
  TextDoc second(utf8, nullptr, "");
  second.Open("rb", DocumentKind::kText);
  EXPECT_EQ(LoadAll(second), utf8_text);
}

TEST_F(TextDocTest, ChunksAreTheRealSizeAndTheLastOneSetsEndOfInput) {
  // 100000 is three chunks of 32768 plus 1696. 65536 fills two exactly, so the end shows only in a
  // further read that returns nothing, and an empty file needs one such read.
  struct Case {
    std::size_t bytes;
    std::vector<long long> chunks;
  } cases[] = {{100000, {32768, 32768, 32768, 1696}}, {65536, {32768, 32768, 0}}, {0, {0}}};
  for (const Case& c : cases) {
    TextDoc doc(Write("plain.txt", std::string(c.bytes, 'a')), nullptr, "");
    doc.Open("rb", DocumentKind::kText);
    std::vector<long long> chunks;
    EXPECT_EQ(LoadAll(doc, &chunks).size(), c.bytes);
    EXPECT_EQ(chunks, c.chunks) << c.bytes;
  }
}

TEST_F(TextDocTest, ACodePageThatCannotBeDecodedIsReported) {
  TextDoc doc(Write("any.txt", "abc"), nullptr, "437");
  doc.Open("rb", DocumentKind::kText);
  try {
    // Opening the file does not fail. The unusable code page comes to light when the first chunk
    // is decoded.
    doc.LoadMore(0);
    FAIL();
  } catch (const framework::CodePageNotInstalledException& error) {
    EXPECT_EQ(error.code_page, 437);
  }
}

TEST_F(TextDocTest, AWholeTextIsServedInChunksWithoutCuttingASurrogatePair) {
  TextDoc doc(folder_ / "imported.pdf", nullptr, "");
  // The emoji takes units 2 and 3, so a chunk of 3 units would end between its two halves.
  doc.set_whole_text(u"ab😀cd");
  doc.set_chunk_size(3);
  // Loading starts over with the new text and chunk size. Open is not called, and the named file
  // does not exist.
  doc.ResetLoading();
  EXPECT_EQ(LoadAll(doc), u"ab😀cd");
}

TEST_F(TextDocTest, ImportersGiveTheTextOfPdfAndOfficeSourcesAndTheirFailuresAreReported) {
  TextDoc pdf(folder_ / "a.pdf", nullptr, "");
  // The kind has to be set before Open, which uses it to pick the importer.
  pdf.set_kind(DocumentKind::kPdf);
  pdf.set_importers({.pdf_text = [](const fs::path&) { return std::u16string(u"a\r\nb\rc"); }});
  // There is no stream to return, as the text came from the importer. Its line ends become LF, not
  // the CR LF that text files are given.
  EXPECT_EQ(pdf.Open("rb", DocumentKind::kText), nullptr);
  EXPECT_EQ(LoadAll(pdf), u"a\nb\nc");

  TextDoc empty_pdf(folder_ / "b.pdf", nullptr, "");
  empty_pdf.set_kind(DocumentKind::kPdf);
  empty_pdf.set_importers({.pdf_text = [](const fs::path&) { return std::u16string(); }});
  // An empty result counts as a failure for a PDF, while the RTF below turns it into a single
  // blank.
  EXPECT_THROW(empty_pdf.Open("rb", DocumentKind::kText), PDFConnotReadException);

  TextDoc rtf(folder_ / "c.rtf", nullptr, "");
  rtf.set_kind(DocumentKind::kRtf);
  // The office importer returns no value, so the RTF importer is asked next.
  rtf.set_importers({.office_text = [](const fs::path&) { return std::optional<std::u16string>(); },
                     .rtf_text = [](const fs::path&) { return std::u16string(); }});
  EXPECT_EQ(rtf.Open("rb", DocumentKind::kTmx), nullptr);
  EXPECT_EQ(LoadAll(rtf), u" ");

  TextDoc word(folder_ / "d.doc", nullptr, "");
  word.set_kind(DocumentKind::kWord);
  // Without an importer a Word source fails for a text output. For a Word output no text is
  // wanted, so opening it again below succeeds.
  EXPECT_THROW(word.Open("rb", DocumentKind::kText), OfficeConnotReadException);
  EXPECT_EQ(word.Open("rb", DocumentKind::kWord), nullptr);
}

TEST_F(TextDocTest, HtmlWithoutAChosenCodePageIsReadInTheCharsetItDeclares) {
  const std::u16string page = u"<meta charset=\"EUC-JP\"><p>日本語</p>";
  TextDoc doc(Write("page.html", IconvEncode("EUC-JP", page)), nullptr, "");
  doc.set_kind(DocumentKind::kHtml);
  doc.Open("rb", DocumentKind::kHtml);
  // The code page is already known after Open, before anything is loaded.
  EXPECT_EQ(doc.code_page(), 51932);
  EXPECT_EQ(LoadAll(doc), page);

  // The same file declares EUC-JP, but the code page chosen for the job takes precedence.
  TextDoc chosen(folder_ / "page.html", nullptr, "932");
  chosen.set_kind(DocumentKind::kHtml);
  chosen.Open("rb", DocumentKind::kHtml);
  EXPECT_EQ(chosen.code_page(), 932);
}

TEST_F(TextDocTest, HtmlIsReadInEveryKindOfCharsetItMayDeclare) {
  // The declaration in ASCII, the body as an independent encoder writes it.
  struct Case {
    const char* charset;
    const char* encoder;
    std::u16string body;
    int code_page;
  } cases[] = {
      {"koi8-r", "KOI8-R", u"<p>Привет, мир</p>", 20866},
      {"koi8-ru", "KOI8-U", u"<p>Україна</p>", 21866},
      {"ibm866", "CP866", u"<p>Мир</p>", 866},
      {"cp852", "CP852", u"<p>čeština</p>", 852},
      {"iso-8859-2", "ISO-8859-2", u"<p>Łódź</p>", 28592},
      {"greek", "ISO-8859-7", u"<p>Ελλάδα</p>", 28597},
      {"iso-8859-9", "ISO-8859-9", u"<p>Türkçe</p>", 28599},
      {"asmo-708", "ISO-8859-6", u"<p>سلام</p>", 708},
      {"utf-7", "UTF-7", u"<p>日本 a+b</p>", 65000},
      {"iso-2022-kr", "ISO-2022-KR", u"<p>한국어</p>", 50225},
  };
  for (const Case& c : cases) {
    // The declaration reads as ASCII in each of these charsets, so it can be joined to a body that
    // was encoded separately.
    const std::string declaration = std::string("<meta charset=\"") + c.charset + "\">";
    const fs::path path = Write("page.html", declaration + IconvEncode(c.encoder, c.body));
    TextDoc doc(path, nullptr, "");
    doc.set_kind(DocumentKind::kHtml);
    doc.Open("rb", DocumentKind::kHtml);
    EXPECT_EQ(doc.code_page(), c.code_page) << c.charset;
    EXPECT_EQ(LoadAll(doc), std::u16string(declaration.begin(), declaration.end()) + c.body)
        << c.charset;
  }
}

TEST_F(TextDocTest, HtmlTakesTheCodePageItsCharsetNames) {
  TextDoc doc(Write("page.htm", IconvEncode("CP932", u"<p>日本</p>")), nullptr, "");
  doc.set_kind(DocumentKind::kHtml);
  // The page declares nothing itself. The importer supplies the charset name, which is then mapped
  // to code page 932.
  doc.set_importers({.html_charset = [](const fs::path&) { return std::string("Shift_JIS"); }});
  doc.Open("rb", DocumentKind::kHtml);
  EXPECT_EQ(doc.code_page(), 932);
  EXPECT_EQ(LoadAll(doc), u"<p>日本</p>");
}

// Gives Prepare the source language, which matters for a page that declares no charset.
AppDoc::PrepareContext Japanese() {
  AppDoc::PrepareContext context;
  context.source_language = u"Japanese";
  return context;
}

TEST_F(TextDocTest, HtmlForATextOutputIsTheTextOfItsBodyInItsCodePage) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* code_page;  // the job's choice
    DocumentKind output;
    int read_in;
  } cases[] = {
      {"declared", "<meta charset=\"EUC-JP\"><p>" + IconvEncode("EUC-JP", u"日本語。") + "</p>", "",
       DocumentKind::kText, 51932},
      {"undeclared, by the language", "<p>" + IconvEncode("CP932", u"日本語。") + "</p>", "",
       DocumentKind::kTmx, 932},
      {"undeclared UTF-8", "<p>日本語。</p>", "", DocumentKind::kPeldocWorkspace, 65001},
      {"chosen", "<p>" + IconvEncode("CP932", u"日本語。") + "</p>", "932", DocumentKind::kText,
       932},
  };
  // Two rows declare and choose nothing, yet end differently under the same Japanese context: the
  // UTF-8 bytes are read as 65001 and the Shift-JIS bytes as 932.
  for (const Case& c : cases) {
    TextDoc doc(Write("page.html", c.bytes), nullptr, c.code_page);
    doc.set_kind(DocumentKind::kHtml);
    ASSERT_NE(doc.Open("rb", c.output), nullptr) << c.name;
    // Prepare must follow Open and come before loading. The code page and the body text are
    // checked only after it.
    doc.Prepare(Japanese());
    EXPECT_EQ(doc.code_page(), c.read_in) << c.name;
    // The total now counts the four characters of the body text, not the bytes of the file.
    EXPECT_EQ(doc.GetTotalSize(), 4) << c.name;
    EXPECT_EQ(LoadAll(doc), u"日本語。") << c.name;
  }
  // A page that shows nothing is one blank; the window's importer, when
  // there is one, is asked instead.
  TextDoc blank(Write("blank.html", "<head><title>t</title></head>"), nullptr, "");
  blank.set_kind(DocumentKind::kHtml);
  blank.Open("rb", DocumentKind::kText);
  blank.Prepare(Japanese());
  EXPECT_EQ(LoadAll(blank), u" ");
  TextDoc imported(folder_ / "blank.html", nullptr, "");
  imported.set_kind(DocumentKind::kHtml);
  // With this importer the text is ready after Open, and Prepare is not needed.
  imported.set_importers({.html_text = [](const fs::path&) { return std::u16string(u"x"); }});
  imported.Open("rb", DocumentKind::kText);
  EXPECT_EQ(LoadAll(imported), u"x");
  TextDoc failing(folder_ / "blank.html", nullptr, "");
  failing.set_kind(DocumentKind::kHtml);
  // No value means the import failed, which is reported, unlike a page that is merely empty.
  failing.set_importers(
      {.html_text = [](const fs::path&) { return std::optional<std::u16string>(); }});
  EXPECT_THROW(failing.Open("rb", DocumentKind::kText), HtmlConnotReadException);
}

TEST_F(TextDocTest, AppendsABlankOnlyAfterSentenceEndingPunctuation) {
  struct Case {
    std::u16string text;
    bool add_space;
    std::u16string pending;
  } cases[] = {{u"End.", true, u"End. "}, {u"End", true, u"End"},  {u"", true, u""},
               {u"Why?", false, u"Why?"}, {u"'q'", true, u"'q' "}, {u"文。", true, u"文。"}};
  // A closing quote counts as an ending too, but the ideographic full stop takes no blank even
  // when one is asked for.
  for (const Case& c : cases) {
    const fs::path path = folder_ / "out.txt";
    {
      // The inner scope and the Close put the bytes on disk before the file is read back.
      TextDoc doc(path, OpenInputFile(path.string(), "wb"), "");
      doc.AppendTranslatedText(c.text, c.add_space);
      doc.FlushText();
      doc.Close();
    }
    EXPECT_EQ(Read(path), ToUtf8(c.pending));
  }
}

TEST_F(TextDocTest, WritesUtf16WithOneByteOrderMarkOrAnsiWithCrLf) {
  const fs::path utf16 = folder_ / "utf16.txt";
  {
    // With code page 932 the output is still UTF-16LE with a byte order mark. With an empty code
    // page, further down, it is UTF-8 without one.
    TextDoc doc(utf16, OpenInputFile(utf16.string(), "wb"), "932");
    doc.AppendTranslatedText(u"a\n", false);
    doc.FlushText();
    doc.AppendTranslatedText(u"b", false);
    // The second flush must not write another byte order mark.
    doc.FlushText();
    doc.Close();
  }
  // The literal is split because "a" is a hex digit and would otherwise become part of the \xFE
  // escape. The s suffix keeps the zero bytes.
  EXPECT_EQ(Read(utf16),
            "\xFF\xFE"
            "a\0\r\0\n\0b\0"s);

  const fs::path ansi = folder_ / "ansi.txt";
  {
    TextDoc doc(ansi, OpenInputFile(ansi.string(), "wb"), "");
    doc.AppendTranslatedText(u"日本\r", false);
    doc.FlushText();
    doc.Close();
  }
  EXPECT_EQ(Read(ansi), "日本\r\n");

  TextDoc removed(folder_ / "gone.txt", OpenInputFile((folder_ / "gone.txt").string(), "wb"), "");
  removed.AppendTranslatedText(u"partial", false);
  removed.FlushText();
  // The file goes even though part of the text was already flushed to it.
  removed.CloseAndDelete();
  EXPECT_FALSE(fs::exists(folder_ / "gone.txt"));

  TextDoc no_stream(folder_ / "none.txt", nullptr, "1200");
  // A document without a stream throws on flush instead of dropping the text.
  EXPECT_THROW(no_stream.FlushText(), FileException);
}

class WorkspacePartsTest : public TextDocTest {
 protected:
  void SetUp() override {
    TextDocTest::SetUp();
    // The line limit is read from the registry, so the key must exist before a test builds its
    // TextDoc.
    auto key =
        RegKey::Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn_Corp\\PellamV21\\Vantrel\\FlushWsp");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteDword(u"FlushLine", 2), ERROR_SUCCESS);
  }
  // Removing the key keeps the limit of 2 from reaching later tests, and the base class then
  // deletes the folder.
  void TearDown() override {
    (void)RegKey::Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn_Corp\\PellamV21\\Vantrel")
        ->DeleteTree(u"FlushWsp");
    TextDocTest::TearDown();
  }

  static std::vector<TranslatedSentence> Sentences(int count) {
    std::vector<TranslatedSentence> sentences;
    // The names run s0, s1 and so on. Adding i to '0' gives a digit only up to a count of 10.
    for (int i = 0; i < count; ++i)
      sentences.push_back({u"s" + std::u16string(1, u'0' + i), u"t", {}, {}});
    return sentences;
  }
};

TEST_F(WorkspacePartsTest, PartsHoldTheLineLimitAndSkipExistingNames) {
  // Takes number 000, so the first part has to move on to 001.
  Write("report-000.peldoc", "existing");
  TextDoc doc(folder_ / "report.peldoc", nullptr, "");
  EXPECT_EQ(doc.part_line_limit(), 2u);
  EXPECT_EQ(doc.part_byte_limit(), AppDoc::kDefaultPartBytes);
  std::vector<std::pair<fs::path, std::size_t>> written;
  // The writer only records its calls and creates no files. The numbers therefore have to advance
  // by themselves, not just by finding the earlier parts on disk.
  doc.set_workspace_writer([&](const std::vector<TranslatedSentence>& part, const fs::path& path) {
    written.emplace_back(path, part.size());
  });
  std::vector<fs::path> part_paths;
  doc.CollectSentences(Sentences(5), part_paths);
  // Five sentences at two to a part make two full parts. The fifth is held back until
  // FlushSentences writes it.
  EXPECT_EQ(written.size(), 2u);
  doc.FlushSentences(part_paths);
  const std::vector<std::pair<fs::path, std::size_t>> expected = {
      {folder_ / "report-001.peldoc", 2},
      {folder_ / "report-002.peldoc", 2},
      {folder_ / "report-003.peldoc", 1}};
  EXPECT_EQ(written, expected);
  EXPECT_EQ(part_paths,
            (std::vector<fs::path>{folder_ / "report-001.peldoc", folder_ / "report-002.peldoc",
                                   folder_ / "report-003.peldoc"}));
}

TEST(TextDocSettingsTest, ReadsKeyValueSettings) {
  TextDoc doc({}, nullptr, "");
  for (const char* line :
       {"a=yes", "b=no", "c=Yes", "n=42px", "e=", "flag", "a=no", "big=99999999999"})
    doc.AddSettingLine(line);
  EXPECT_FALSE(doc.GetSettingBool("a", true));  // replaced
  EXPECT_FALSE(doc.GetSettingBool("b", true));
  EXPECT_TRUE(doc.GetSettingBool("c", true));  // not exactly "yes": the default
  EXPECT_EQ(doc.GetSettingInt("n", 7), 42);
  // "e=" holds no number, so the default applies, whereas "42px" above gives its leading digits.
  EXPECT_EQ(doc.GetSettingInt("e", 7), 7);
  EXPECT_EQ(doc.GetSettingInt("missing", 7), 7);
  // A number too large for an int is held at INT_MAX.
  EXPECT_EQ(doc.GetSettingInt("big", 7), INT_MAX);
  // A line without "=" still defines its key, with an empty value, so the default is not used.
  EXPECT_EQ(doc.GetSettingString("flag", "x"), "");
  EXPECT_EQ(doc.GetSettingString("missing", "x"), "x");
}

TEST(MemoryBufferDocTest, ServesTheBufferOnceAndAppendsToIt) {
  std::u16string text = u"\uFEFFline\nnext";
  MemoryBufferDoc doc(&text, ".txt");
  EXPECT_TRUE(doc.open_after_translation());
  EXPECT_EQ(doc.GetDisplayName(), u"Temporary File.txt");
  EXPECT_EQ(doc.Open("rb", DocumentKind::kText), nullptr);
  doc.LoadMore(0);
  // The byte order mark is left out and LF becomes CR LF in the window only. The caller's string
  // keeps both as they were.
  EXPECT_EQ(doc.text_window(), u"line\r\nnext");
  EXPECT_TRUE(doc.end_of_input());
  doc.AppendTranslatedText(u" added.", true);
  // Unlike TextDoc, no blank follows the full stop although one was asked for.
  EXPECT_EQ(text, u"\uFEFFline\nnext added.");
}

}  // namespace
}  // namespace pellam::batch
