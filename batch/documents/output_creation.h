// Output creation of a job run: decides what the job produces, names the
// output (the translated name, or the source's own name in folder mode; the
// extension of the output kind), makes the output folders, reserves a new
// file that replaces nothing and creates the run's two documents. Files only
// copied, ignored files and in-memory text take shorter roads.
//
// The run's thread. Throws IgnoreFileException (nothing to translate, or the
// file was only copied), UnsupportedFileVersion (the output kind is
// Unsupported) and the file exceptions of reserving or copying. Not
// guaranteed: folders that cannot be made are reported by their own error
// (the reservation in them fails).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch/documents/app_doc.h"
#include "batch/documents/job.h"

namespace pellam::batch {

// The longest file name the output gets, in bytes (the file system's limit).
inline constexpr std::size_t kMaxOutputNameBytes = 255;

struct RunDocuments {
  std::unique_ptr<AppDoc> source;
  std::unique_ptr<AppDoc> output;
  // The reserved file; for workspace and reader-written outputs the name
  // the output is written under (the file itself is removed again).
  std::filesystem::path output_path;
};

// `target_tag`: the target language's tag for translated names ("(E)").
// The reserved file is appended to `part_paths` (workspace parts are named
// after it; for outputs the readers write, `part_paths` is emptied again).
RunDocuments CreateOutput(const Job& job, std::u16string_view target_tag,
                          std::vector<std::filesystem::path>& part_paths);

}  // namespace pellam::batch
