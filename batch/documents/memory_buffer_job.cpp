/*
 * Classifies a text in memory by its extension and decides where its translation goes. With an
 * output buffer the location stays empty; without one the folder comes from the preferences or the
 * system. The source document points into text_, so the job must outlive it.
 */
#include "batch/documents/memory_buffer_job.h"

#include "batch/documents/memory_buffer_doc.h"
#include "batch/documents/vantrel_pref_file.h"

namespace pellam::batch {

// kind_ is computed from extension_, which must therefore stay declared before it. An empty
// extension is stored as ".txt" and classified as "txt".
MemoryBufferJob::MemoryBufferJob(int item_id, std::u16string text, std::string_view extension,
                                 std::u16string* output_buffer, const KindRules& rules)
    : Job(item_id),
      text_(std::move(text)),
      output_buffer_(output_buffer),
      extension_("." + std::string(extension.empty() ? "txt" : extension)),
      kind_(ClassifyExtension(std::string_view(extension_).substr(1), rules)) {}

DocumentKind MemoryBufferJob::GetOutputKind() const {
  return output_buffer_ != nullptr ? DocumentKind::kMemoryText : Job::GetOutputKind();
}

OutputLocation MemoryBufferJob::GetOutputLocation() const {
  if (output_buffer_ != nullptr) return {};
  VantrelPrefFile prefs;
  std::filesystem::path folder = std::filesystem::temp_directory_path();
  if (prefs.ReadBool(vantrel_pref::kSaveDesignateFolder, false))
    folder = prefs.ReadText(vantrel_pref::kSaveTranslationFolder, "");
  return {std::move(folder), "DropTxt"};
}

std::unique_ptr<AppDoc> MemoryBufferJob::CreateSourceDocument() const {
  return std::make_unique<MemoryBufferDoc>(&text_, extension_);
}

}  // namespace pellam::batch
