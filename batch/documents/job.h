// Job: one queued request to translate something (a file of the list, a
// dropped text, an automation text). The run asks it for its source document
// and for where and in which kind the output goes.
//
// A job belongs to the queue, then to the run, on the user-interface thread.
// Not guaranteed: an output kind before SetOutputFormat (it is Unsupported).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "batch/documents/app_doc.h"
#include "batch/documents/document_kind.h"

namespace pellam::batch {

struct OutputLocation {
  std::filesystem::path folder;  // may be empty: the current folder
  std::string name;              // the file name the output's name is built from
};

class Job {
 public:
  explicit Job(int item_id) : item_id_(item_id) {}
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  virtual ~Job() = default;

  virtual DocumentKind GetKind() const = 0;
  virtual DocumentKind GetOutputKind() const { return output_kind_; }
  virtual OutputLocation GetOutputLocation() const = 0;
  // A new document reading the source; the caller owns it.
  virtual std::unique_ptr<AppDoc> CreateSourceDocument() const = 0;
  // The source file; nullopt when the job has none.
  virtual std::optional<std::filesystem::path> GetSourceName() const = 0;
  int GetItemId() const { return item_id_; }

  // The output kind for the item's output choice and the source's kind: the
  // source's own kind (text for in-memory text and PDF), text, a workspace or TMX;
  // copied files stay copies and workspace or TMX sources are refused.
  // Ignored and unsupported sources and unknown choices change nothing.
  void SetOutputFormat(OutputFormatChoice choice);

 private:
  int item_id_;
  DocumentKind output_kind_ = DocumentKind::kUnsupported;
};

}  // namespace pellam::batch
