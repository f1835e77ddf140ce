/*
 * Settles the kind of a job's output in two steps: source kinds that leave no choice are decided
 * first, and the rest follow the item's choice.
 */
#include "batch/documents/job.h"

namespace pellam::batch {

void Job::SetOutputFormat(OutputFormatChoice choice) {
  const DocumentKind kind = GetKind();
  const auto k = static_cast<std::int32_t>(kind);
  const auto c = static_cast<std::int32_t>(choice);
  // Both enums are checked as plain numbers, so a choice of 4, for example, returns here and the
  // output kind keeps its earlier value.
  if (k < 0 || k > 12 || kind == DocumentKind::kIgnore || c < 0 || c > 3) return;
  if (kind == DocumentKind::kCopyOnly) {
    output_kind_ = DocumentKind::kCopyOnly;
    return;
  }
  // Decided before the switch, so the choice has no say for these sources.
  if (kind == DocumentKind::kPeldocWorkspace || kind == DocumentKind::kTmx) {
    output_kind_ = DocumentKind::kUnsupported;
    return;
  }
  switch (choice) {
    case OutputFormatChoice::kSameFormat:
      // Text held in memory and the text of a PDF are written as text.
      output_kind_ = kind == DocumentKind::kMemoryText || kind == DocumentKind::kPdf
                         ? DocumentKind::kText
                         : kind;
      break;
    case OutputFormatChoice::kText:
      output_kind_ = DocumentKind::kText;
      break;
    case OutputFormatChoice::kWorkspace:
      output_kind_ = DocumentKind::kPeldocWorkspace;
      break;
    case OutputFormatChoice::kTmx:
      output_kind_ = DocumentKind::kTmx;
      break;
  }
}

}  // namespace pellam::batch
