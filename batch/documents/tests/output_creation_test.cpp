/*
 * Drives CreateOutput with real files in a temporary folder and checks the name it reserves, the
 * documents it returns and the exceptions it ends with. A job is built and usually given an output
 * format, and CreateOutput then picks a free name, creates the file where the output kind needs
 * one and adds it to the parts list. Clashes are detected on disk, so what an earlier call leaves
 * behind decides the name the next one gets. Ignored, unsupported and copied sources leave by
 * exception instead of returning documents.
 */
#include "batch/documents/output_creation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "batch/documents/file_exceptions.h"
#include "batch/documents/file_job.h"
#include "batch/documents/memory_buffer_job.h"
#include "batch/documents/text_doc.h"
#include "framework/texts/ui_language_setting.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;

class OutputCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The UI language is global state and the naming test below changes it. Most expected names
    // use the pattern of index 0, so it is set again before each test.
    framework::GetUiLanguageSetting().SetIndex(0);
    // The process id keeps test processes running at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("output_creation_" + std::to_string(getpid()));
    fs::create_directories(root_ / "in");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates missing parent folders first and returns the path, so a call can be passed straight to
  // a FileJob.
  fs::path Touch(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The output path reserved for `job` with the output `choice`.
  fs::path Reserve(Job& job, OutputFormatChoice choice) {
    // The choice must be set before CreateOutput, which takes the extension from the resulting
    // output kind.
    job.SetOutputFormat(choice);
    std::vector<fs::path> parts;
    // The documents are destroyed on return, but a reserved text file stays on disk. The clash
    // tests rely on that.
    RunDocuments documents = CreateOutput(job, u"(E)", parts);
    return documents.output_path;
  }

  fs::path root_;
  // The lists are, in order, the ignored, HTML and SGML extensions.
  KindRules rules_{{"zip"}, {"htm"}, {}};
};

TEST_F(OutputCreationTest, NamesTheOutputAfterTheTranslatedNameAndNumbersClashes) {
  const fs::path source = Touch(root_ / "in" / "a.txt");
  // Numbering starts at 0 on the first clash, and the digit goes directly before the extension.
  const fs::path expected[] = {root_ / "in" / "(E) Translation of a.txt",
                               root_ / "in" / "(E) Translation of a0.txt",
                               root_ / "in" / "(E) Translation of a1.txt"};
  // The file from each pass is left in place, so the next pass meets one more taken name.
  for (const fs::path& path : expected) {
    FileJob job(1, source, {}, "", false, rules_);
    EXPECT_EQ(Reserve(job, OutputFormatChoice::kText), path);
    EXPECT_TRUE(fs::exists(path));
  }
}

TEST_F(OutputCreationTest, FolderModeKeepsTheSourceNameAndMakesTheFolders) {
  const fs::path source = Touch(root_ / "in" / "a.txt");
  Touch(root_ / "out" / "deep" / "a.txt");
  FileJob first(1, source, root_ / "out" / "new" / "sub" / "a.txt", "", true, rules_);
  EXPECT_EQ(Reserve(first, OutputFormatChoice::kSameFormat),
            root_ / "out" / "new" / "sub" / "a.txt");
  // Folder mode adds neither the "(E)" mark nor the translated pattern, but a taken name is still
  // numbered: a.txt becomes a0.txt.
  FileJob second(2, source, root_ / "out" / "deep" / "a.txt", "", true, rules_);
  EXPECT_EQ(Reserve(second, OutputFormatChoice::kSameFormat), root_ / "out" / "deep" / "a0.txt");
}

TEST_F(OutputCreationTest, ChoosesTheExtensionByOutputKind) {
  struct Case {
    std::string source;
    OutputFormatChoice choice;
    std::string name;
    // Tells whether the reserved file exists once CreateOutput returns. A workspace gets a name
    // only: no file, no stream and no entry in the parts list.
    bool file_kept;
  } cases[] = {
      {"b.htm", OutputFormatChoice::kSameFormat, "(E) Translation of b.htm", true},
      {"c.htm", OutputFormatChoice::kTmx, "(E) Translation of c.tmx", true},
      {"d.txt", OutputFormatChoice::kWorkspace, "(E) Translation of d.peldoc", false},
      {"e.pdf", OutputFormatChoice::kSameFormat, "(E) Translation of e.txt", true},  // its text
      // A text output without an extension of its own gets ".txt".
      {"notes", OutputFormatChoice::kSameFormat, "(E) Translation of notes.txt", true},
      {"page.htm", OutputFormatChoice::kSameFormat, "(E) Translation of page.htm", true},
  };
  for (const Case& c : cases) {
    FileJob job(1, Touch(root_ / "in" / c.source), {}, "", false, rules_);
    job.SetOutputFormat(c.choice);
    std::vector<fs::path> parts;
    RunDocuments documents = CreateOutput(job, u"(E)", parts);
    EXPECT_EQ(documents.output_path, root_ / "in" / c.name);
    EXPECT_EQ(fs::exists(documents.output_path), c.file_kept) << c.source;
    EXPECT_EQ(parts.size(), c.file_kept ? 1u : 0u) << c.source;
    EXPECT_EQ(documents.output->stream() != nullptr, c.file_kept) << c.source;
    // The output document must carry the kind the job worked out, since the PDF row, for example,
    // ends as text and not as PDF.
    EXPECT_EQ(documents.output->kind(), job.GetOutputKind());
    ASSERT_NE(documents.source, nullptr);
    EXPECT_EQ(documents.source->path(), root_ / "in" / c.source);
  }
}

// A translation memory reaches its name whole: until it is closed the
// reserved file stays empty and the text lies in a hidden file beside it;
// a closed one replaces the reservation, a deleted or dropped one leaves
// nothing of its own (a dropped one the empty reservation).
TEST_F(OutputCreationTest, ATranslationMemoryReachesItsNameOnlyWhenClosed) {
  // kDrop destroys the document without closing it, as happens when a run is abandoned.
  enum class End { kClose, kDelete, kDrop };
  const struct {
    End end;
    // After a close the source and the finished output are left, and "<tmx/>" is 6 bytes. After a
    // delete only the source remains, and after a drop the source and the empty reservation.
    std::size_t files_left;  // the source's folder, the source included
    std::uintmax_t bytes;    // of the output, when it is left
  } cases[] = {{End::kClose, 2, 6}, {End::kDelete, 1, 0}, {End::kDrop, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    // Emptying the folder keeps the counts exact and stops a leftover output from forcing a
    // numbered name.
    fs::remove_all(root_ / "in");
    FileJob job(1, Touch(root_ / "in" / "a.txt"), {}, "", false, rules_);
    job.SetOutputFormat(OutputFormatChoice::kTmx);
    std::vector<fs::path> parts;
    RunDocuments documents = CreateOutput(job, u"(E)", parts);
    const auto files = [&] {
      return static_cast<std::size_t>(
          std::distance(fs::directory_iterator(root_ / "in"), fs::directory_iterator()));
    };
    documents.output->AppendTranslatedText(u"<tmx/>", false);
    documents.output->FlushText();
    // Without this the text could still sit in the stdio buffer, and an output size of 0 would
    // prove nothing.
    ASSERT_EQ(std::fflush(documents.output->stream()), 0);
    EXPECT_EQ(fs::file_size(documents.output_path), 0U);
    // The three are the source, the empty reservation and the hidden file that holds the text.
    EXPECT_EQ(files(), 3U);
    if (c.end == End::kClose) documents.output->Close();
    if (c.end == End::kDelete) documents.output->CloseAndDelete();
    // In the kDrop case the hidden file has to vanish here, when the document is destroyed.
    documents.output.reset();
    EXPECT_EQ(files(), c.files_left);
    // After a delete there is no output file, and file_size would throw.
    if (c.end != End::kDelete) EXPECT_EQ(fs::file_size(documents.output_path), c.bytes);
  }
}

TEST_F(OutputCreationTest, TheTranslatedNameKeepsThePatternWholeInEveryUiLanguage) {
  // The source's extension goes before the pattern is filled; a leading dot
  // belongs to the name.
  struct Case {
    // The pattern may put text before or after the name. In index 1 it follows the name, so an
    // extension left in place would end up in the middle.
    int ui_language;
    std::string source;
    std::string name;
  } cases[] = {
      {0, "a.txt", "(E) Translation of a.txt"},
      {0, ".bashrc", "(E) Translation of .bashrc.txt"},
      {0, "noext", "(E) Translation of noext.txt"},
      {0, "a.b.c", "(E) Translation of a.b.txt"},
      {1, "a.txt", "(E) a \u306E\u7FFB\u8A33.txt"},
      {1, ".bashrc", "(E) .bashrc \u306E\u7FFB\u8A33.txt"},
      {1, "noext", "(E) noext \u306E\u7FFB\u8A33.txt"},
      {1, "a.b.c", "(E) a.b \u306E\u7FFB\u8A33.txt"},
      {2, "a.txt", "(E) Traducci\u00F3n de a.txt"},
      {2, ".bashrc", "(E) Traducci\u00F3n de .bashrc.txt"},
      {2, "noext", "(E) Traducci\u00F3n de noext.txt"},
      {2, "a.b.c", "(E) Traducci\u00F3n de a.b.txt"},
  };
  for (const Case& c : cases) {
    framework::GetUiLanguageSetting().SetIndex(c.ui_language);
    FileJob job(1, Touch(root_ / "in" / c.source), {}, "", false, rules_);
    const fs::path path = Reserve(job, OutputFormatChoice::kText);
    EXPECT_EQ(path, root_ / "in" / fs::path(c.name)) << c.ui_language << " " << c.source;
    fs::remove(path);
  }
}

// The leading dot does not start an extension, so ".txt" is added to the whole name instead of
// replacing it.
TEST_F(OutputCreationTest, AFolderModeDotFileKeepsItsName) {
  FileJob job(1, Touch(root_ / "in" / ".bashrc"), root_ / "out" / ".bashrc", "", true, rules_);
  EXPECT_EQ(Reserve(job, OutputFormatChoice::kText), root_ / "out" / ".bashrc.txt");
}

TEST_F(OutputCreationTest, ALongNameIsCutToTheNameLimit) {
  const std::string base(300, 'n');
  FileJob job(1, Touch(root_ / "in" / "x.txt"), root_ / "out" / (base + ".txt"), "", true, rules_);
  const fs::path path = Reserve(job, OutputFormatChoice::kText);
  // The limit is 255 characters with the extension included: 251 letters plus the 4 of ".txt".
  EXPECT_EQ(path.filename().string(), std::string(251, 'n') + ".txt");
  FileJob again(2, Touch(root_ / "in" / "x.txt"), root_ / "out" / (base + ".txt"), "", true,
                rules_);
  // The clash digit has to fit within the same limit, so one more letter is cut: 250 + 1 + 4 =
  // 255.
  EXPECT_EQ(Reserve(again, OutputFormatChoice::kText).filename().string(),
            std::string(250, 'n') + "0.txt");
}

TEST_F(OutputCreationTest, IgnoredUnsupportedAndCopiedFilesTakeTheirRoads) {
  FileJob ignored(1, Touch(root_ / "in" / "a.zip"), {}, "", false, rules_);
  ignored.SetOutputFormat(OutputFormatChoice::kText);
  std::vector<fs::path> parts;
  try {
    CreateOutput(ignored, u"(E)", parts);
    FAIL();
  } catch (const IgnoreFileException& e) {
    // The exception carries the source path, so the catcher can tell which file was passed over.
    EXPECT_EQ(e.source, root_ / "in" / "a.zip");
  }

  KindRules sgml = rules_;
  // Listing "sgm" as SGML makes the file unsupported. Under rules_ alone it is on none of the
  // lists.
  sgml.sgml = {"sgm"};
  FileJob unsupported(2, Touch(root_ / "in" / "a.sgm"), {}, "", false, sgml);
  unsupported.SetOutputFormat(OutputFormatChoice::kText);
  EXPECT_THROW(CreateOutput(unsupported, u"(E)", parts), UnsupportedFileVersion);

  const fs::path zip = Touch(root_ / "in" / "b.zip", "zip bytes");
  // Folder mode turns an ignored extension into a copy-only one, so the same ".zip" is now copied
  // to the output path.
  FileJob copy(3, zip, root_ / "out" / "b.zip", "", true, rules_);
  copy.SetOutputFormat(OutputFormatChoice::kText);
  // A successful copy also ends in IgnoreFileException, as there is nothing left to translate. The
  // bytes are checked below to tell it from a plain skip.
  EXPECT_THROW(CreateOutput(copy, u"(E)", parts), IgnoreFileException);
  std::ifstream copied(root_ / "out" / "b.zip");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "zip bytes");
  // Copies are not numbered on a clash the way translations are.
  EXPECT_THROW(CreateOutput(copy, u"(E)", parts), FileException);  // the copy exists
  // The list was shared by all the calls above, and none of them may add an output to it.
  EXPECT_TRUE(parts.empty());
}

TEST_F(OutputCreationTest, InMemoryTextIsTranslatedIntoTheCallersBuffer) {
  std::u16string out;
  MemoryBufferJob job(1, u"text", "txt", &out, rules_);
  std::vector<fs::path> parts;
  RunDocuments documents = CreateOutput(job, u"(E)", parts);
  // No file is created, so there is nothing to report as a part.
  EXPECT_TRUE(parts.empty());
  EXPECT_FALSE(documents.source->open_after_translation());
  documents.output->AppendTranslatedText(u"done", false);
  // The text reaches the caller's string on append, without a flush or a close.
  EXPECT_EQ(out, u"done");
}

}  // namespace
}  // namespace pellam::batch
