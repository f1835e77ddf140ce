// FileJob: a job on a source file. Its kind is decided once, when it is
// made; in folder mode (a folder translated into a mirrored output folder)
// files on the ignore list are copied and the output keeps the source's name.
//
// See job.h for ownership and threading.
#pragma once

#include "batch/documents/job.h"
#include "batch/documents/source_kind.h"

namespace pellam::batch {

class FileJob final : public Job {
 public:
  // `output`: the path whose folder and name give the output location;
  // empty means the source path. `code_page`: decimal text, "" for none.
  FileJob(int item_id, std::filesystem::path source, std::filesystem::path output,
          std::string code_page, bool folder_mode, const KindRules& rules);

  DocumentKind GetKind() const override { return kind_; }
  OutputLocation GetOutputLocation() const override;
  // A TextDoc on the source with the job's code page and kind.
  std::unique_ptr<AppDoc> CreateSourceDocument() const override;
  std::optional<std::filesystem::path> GetSourceName() const override { return source_; }

  bool folder_mode() const { return folder_mode_; }
  const std::filesystem::path& source() const { return source_; }

 private:
  std::filesystem::path source_;
  std::filesystem::path output_;
  std::string code_page_;
  bool folder_mode_;
  DocumentKind kind_;
};

}  // namespace pellam::batch
