/*
 * Pins how a job turns its source kind and the chosen output format into an output kind, and how
 * memory and file jobs fill in what their callers leave empty. KindJob feeds source kinds straight
 * into the base class, so the conversion table is tested without real documents. The other tests
 * build MemoryBufferJob and FileJob with a KindRules value and read back the extension, kind,
 * paths and code page they arrive at.
 */
#include "batch/documents/file_job.h"
#include "batch/documents/memory_buffer_job.h"

#include <gtest/gtest.h>

#include "batch/documents/html_prefs_file.h"
#include "batch/documents/text_doc.h"

namespace pellam::batch {
namespace {

// A job whose source kind the test chooses.
class KindJob final : public Job {
 public:
  explicit KindJob(DocumentKind kind) : Job(1), kind_(kind) {}
  DocumentKind GetKind() const override { return kind_; }
  OutputLocation GetOutputLocation() const override { return {}; }
  std::unique_ptr<AppDoc> CreateSourceDocument() const override { return nullptr; }
  std::optional<std::filesystem::path> GetSourceName() const override { return std::nullopt; }

 private:
  DocumentKind kind_;
};

TEST(JobTest, OutputKindFollowsTheChoiceAndTheSourceKind) {
  using K = DocumentKind;
  constexpr K U = K::kUnsupported;
  struct Case {
    K source;
    K by_choice[4];  // same format, text, workspace, TMX
  } cases[] = {
      {K::kCopyOnly, {K::kCopyOnly, K::kCopyOnly, K::kCopyOnly, K::kCopyOnly}},
      {K::kPeldocWorkspace, {U, U, U, U}},
      {K::kTmx, {U, U, U, U}},
      {K::kMemoryText, {K::kText, K::kText, K::kPeldocWorkspace, K::kTmx}},
      {K::kText, {K::kText, K::kText, K::kPeldocWorkspace, K::kTmx}},
      {K::kHtml, {K::kHtml, K::kText, K::kPeldocWorkspace, K::kTmx}},
      {K::kPdf, {K::kText, K::kText, K::kPeldocWorkspace, K::kTmx}},
      {K::kIchitaro, {K::kIchitaro, K::kText, K::kPeldocWorkspace, K::kTmx}},
      // Left as they were: unset (Unsupported).
      {K::kIgnore, {U, U, U, U}},
      {K::kUnsupported, {U, U, U, U}},
  };
  for (const Case& c : cases) {
    for (int choice = 0; choice < 4; ++choice) {
      KindJob job(c.source);
      // The cast ties the column order of by_choice to the enumerator values 0 to 3, so reordering
      // OutputFormatChoice means reordering the table.
      job.SetOutputFormat(static_cast<OutputFormatChoice>(choice));
      EXPECT_EQ(job.GetOutputKind(), c.by_choice[choice])
          << static_cast<int>(c.source) << " choice " << choice;
    }
  }
  KindJob job(K::kText);
  job.SetOutputFormat(OutputFormatChoice::kTmx);
  // 4 lies past the last choice. The setter has to ignore it, so the TMX kind from the call before
  // must still be there.
  job.SetOutputFormat(static_cast<OutputFormatChoice>(4));
  EXPECT_EQ(job.GetOutputKind(), K::kTmx);
}

TEST(JobTest, MemoryJobsAreClassifiedByTheirExtension) {
  const KindRules rules{{}, HtmlPrefsFile::GetFactoryExtensionLists().html, {}};
  std::u16string out;
  // An empty extension falls back to ".txt", and one given without a dot, such as "htm" below,
  // gets the dot added.
  MemoryBufferJob plain(3, u"text", "", nullptr, rules);
  EXPECT_EQ(plain.extension(), ".txt");
  EXPECT_EQ(plain.GetKind(), DocumentKind::kText);
  EXPECT_FALSE(plain.GetSourceName());
  MemoryBufferJob html(4, u"<p>x</p>", "htm", &out, rules);
  EXPECT_EQ(html.extension(), ".htm");
  EXPECT_EQ(html.GetKind(), DocumentKind::kHtml);
  // No SetOutputFormat call came first: a memory job's output is memory text from the start, even
  // for an HTML source.
  EXPECT_EQ(html.GetOutputKind(), DocumentKind::kMemoryText);
  EXPECT_EQ(html.GetItemId(), 4);
}

TEST(JobTest, FileJobSplitsItsOutputPathAndReadsItsSourceWithItsCodePage) {
  const KindRules rules;
  FileJob job(7, "/in/a.txt", "/out/sub/b.txt", "932", false, rules);
  const OutputLocation location = job.GetOutputLocation();
  // The trailing slash counts, because std::filesystem compares "/out/sub/" and "/out/sub" as
  // different paths.
  EXPECT_EQ(location.folder, std::filesystem::path("/out/sub/"));
  EXPECT_EQ(location.name, "b.txt");
  EXPECT_EQ(job.GetSourceName(), std::filesystem::path("/in/a.txt"));
  auto document = job.CreateSourceDocument();
  EXPECT_EQ(document->kind(), DocumentKind::kText);
  EXPECT_EQ(dynamic_cast<TextDoc&>(*document).code_page(), 932);
  // With no output path the name is taken from the source file.
  FileJob same(8, "/in/c.txt", "", "", false, rules);
  EXPECT_EQ(same.GetOutputLocation().name, "c.txt");
}

}  // namespace
}  // namespace pellam::batch
