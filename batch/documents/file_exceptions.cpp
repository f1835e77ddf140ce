/*
 * Maps errno values to exception classes and formats them for messages.
 */
#include "batch/documents/file_exceptions.h"

#include <cerrno>
#include <cstring>

namespace pellam::batch {

std::string DescribeFileError(const FileErrorInfo& info) {
  if (info.code == 0) return info.name;
  return info.name + ": " + std::strerror(info.code);
}

void ThrowFileError(const std::string& name, int error) {
  FileErrorInfo info(name, error);
  switch (error) {
    case EACCES:
      // The inner braces fill the FileException base, the outer ones the derived class. A new case
      // here must derive from FileException to reach handlers of the base.
      throw FileAccessDenied{{info}};
    case EMFILE:
      throw TooManyFilesOpened{{info}};
    case ENOSPC:
      throw FileNoSpaceError{{info}};
    default:
      throw FileException{info};
  }
}

}  // namespace pellam::batch
