// MemoryBufferJob: a job on text held in memory (dropped on the window, or
// handed in by automation), classified by the extension its creator gives.
// With an output buffer the translation goes into that buffer; without one
// it is written to "DropTxt" in the chosen result folder, or in the system's
// temporary folder.
//
// See job.h for ownership and threading; the output buffer belongs to the
// caller and must outlive the run.
#pragma once

#include "batch/documents/job.h"
#include "batch/documents/source_kind.h"

namespace pellam::batch {

class MemoryBufferJob final : public Job {
 public:
  // `extension` without its dot; empty means "txt".
  MemoryBufferJob(int item_id, std::u16string text, std::string_view extension,
                  std::u16string* output_buffer, const KindRules& rules);

  DocumentKind GetKind() const override { return kind_; }
  DocumentKind GetOutputKind() const override;
  OutputLocation GetOutputLocation() const override;
  std::unique_ptr<AppDoc> CreateSourceDocument() const override;
  std::optional<std::filesystem::path> GetSourceName() const override { return std::nullopt; }

  // "." and the extension.
  const std::string& extension() const { return extension_; }
  std::u16string* output_buffer() const { return output_buffer_; }

 private:
  // The document reads the text through a pointer: the job keeps it.
  mutable std::u16string text_;
  std::u16string* output_buffer_;
  std::string extension_;
  DocumentKind kind_;
};

}  // namespace pellam::batch
