// DocumentKind: one numbering for the kind of a source, the output format of
// a job and the kind of an output document; the values are the stored ones.
// OutputFormatChoice: the output a file-list item asks for.
//
// Plain values; any thread. Not guaranteed: every kind is both a source and
// an output kind (see the comments).
#pragma once

#include <cstdint>

namespace pellam::batch {

enum class DocumentKind : std::int32_t {
  kUnsupported = -1,  // refused: workspace documents, SGML files
  kCopyOnly = 0,      // copied unchanged into the output folder
  kIgnore = 1,        // not translated
  kText = 2,
  kHtml = 3,
  kPeldocWorkspace = 4,  // translation-editor document, written in numbered parts
  kPdf = 5,
  kWord = 6,
  kRtf = 7,
  kExcel = 8,
  kPowerPoint = 9,
  kTmx = 10,
  kMemoryText = 11,  // text held in memory
  kIchitaro = 12,
};

// The output choice of a file-list item.
enum class OutputFormatChoice : std::int32_t {
  kSameFormat = 0,
  kText = 1,
  kWorkspace = 2,
  kTmx = 3
};

}  // namespace pellam::batch
