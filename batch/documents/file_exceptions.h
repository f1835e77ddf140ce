// The exceptions by which every file failure of the batch translator travels
// up to the job run and the queue driver, which turn them into messages; the
// run's stop and quit signals. Thrown by value, caught by class: the classes
// derived from FileException are caught by a handler of their base.
//
// Values; any thread. Not guaranteed: `code` is an errno value only when the
// failure came from the C library (0 otherwise).
#pragma once

#include <filesystem>
#include <string>

namespace pellam::batch {

struct FileErrorInfo {
  FileErrorInfo() = default;
  explicit FileErrorInfo(std::string file_name, int error_code = 0)
      : name(std::move(file_name)), code(error_code) {}
  // The whole name as given: never cut, so a message names the very file.
  std::string name;
  int code = 0;
};

// "<name>: <system text of the code>", or the name alone for code 0.
std::string DescribeFileError(const FileErrorInfo& info);

struct FileException {
  FileErrorInfo info;
};
struct FileAccessDenied : FileException {};
struct TooManyFilesOpened : FileException {};
struct FileNoSpaceError : FileException {};
struct UnsupportedFileVersion : FileException {};
struct OutputFileCreationError : FileException {};
struct OfficeConnotReadException : FileException {};
struct HtmlConnotReadException : FileException {};
struct PDFConnotReadException : FileException {};
struct CorruptFile : FileException {};
struct FileWriteError : FileException {};
// The job produces nothing (its file is ignored, or was only copied).
struct IgnoreFileException : FileException {
  std::filesystem::path source;
};

struct UserQuitException {};
struct UserCancelException {};

// Throws the exception for `error` (an errno value) on the file `name`:
// EACCES FileAccessDenied, EMFILE TooManyFilesOpened, ENOSPC
// FileNoSpaceError, anything else FileException.
[[noreturn]] void ThrowFileError(const std::string& name, int error);

}  // namespace pellam::batch
