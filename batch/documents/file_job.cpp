/*
 * Settles the paths and the document kind at construction; the location and the source document
 * are later derived from those fields on request.
 */
#include "batch/documents/file_job.h"

#include "batch/documents/file_access.h"
#include "batch/documents/text_doc.h"

namespace pellam::batch {

// Members are initialised in the order they are declared, so `output_` and `kind_` read `source_`
// after it is set; the parameter has been moved from by then. Keep `kind_` declared after
// `source_` and `folder_mode_`.
FileJob::FileJob(int item_id, std::filesystem::path source, std::filesystem::path output,
                 std::string code_page, bool folder_mode, const KindRules& rules)
    : Job(item_id),
      source_(std::move(source)),
      output_(output.empty() ? source_ : std::move(output)),
      code_page_(std::move(code_page)),
      folder_mode_(folder_mode),
      kind_(DetermineKind(source_, folder_mode_, rules)) {}

OutputLocation FileJob::GetOutputLocation() const {
  OutputLocation location;
  std::string folder;
  SplitFolderAndName(output_.string(), folder, location.name);
  location.folder = folder;
  return location;
}

std::unique_ptr<AppDoc> FileJob::CreateSourceDocument() const {
  auto document = std::make_unique<TextDoc>(source_, nullptr, code_page_);
  document->set_kind(kind_);
  return document;
}

}  // namespace pellam::batch
