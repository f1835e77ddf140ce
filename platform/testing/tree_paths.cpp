/*
 * Joins a relative path to one of two folders fixed by macros at compile time.
 */
#include "platform/testing/tree_paths.h"

namespace pellam {
namespace {

std::string Join(const char* folder, const char* relative) {
  std::string path = folder;
  // An empty path adds no slash, leaving the folder itself.
  if (*relative != '\0') {
    path += '/';
    path += relative;
  }
  return path;
}

}  // namespace

std::string SourceTreePath(const char* relative) {
  return Join(PELLAM_SOURCE_ROOT, relative);
}

std::string BuildTreePath(const char* relative) {
  return Join(PELLAM_BUILD_ROOT, relative);
}

}  // namespace pellam
