// Where the markup-scheme loader sends its warnings and errors: the client's
// error object of a translation stands behind it. The loader composes the
// English summary; the argument is the text the summary names (a path, a
// resource name, an unrecognised word or element name).
//
// Called on the loading thread. A sink may throw; the loader ignores a failed
// report and goes on.
#pragma once

#include <string_view>

namespace pellam::chain {

// Severities and codes of the loader's reports.
inline constexpr int kSeverityWarning = 2;
inline constexpr int kSeverityError = 3;

inline constexpr int kErrorSchemeNotFound = 27;         // "Cannot find the markup scheme file '%s'"
inline constexpr int kErrorUnrecognizedInput = 28;      // unrecognised top-level input
inline constexpr int kErrorSchemeIncomplete = 29;       // reading stopped part-way
inline constexpr int kErrorUnrecognizedAttribute = 30;  // a word of a TAG item
inline constexpr int kErrorEmptyAndAtomic = 31;         // EMPTY dropped beside TREATASEMPTY

class MarkupSchemeErrorSink {
 public:
  virtual ~MarkupSchemeErrorSink() = default;
  virtual void LogError(int severity, int code, std::u16string_view argument,
                        std::u16string_view summary) = 0;
};

}  // namespace pellam::chain
