/*
 * Replaces or deletes one file, chosen by the number of arguments alone, and ends each path in an
 * exit code. Filesystem calls use their error_code forms, so a failure comes back as a message on
 * standard error instead of an exception.
 */
#include "standins/addin_hosts/adobe_helper.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace pellam::standins {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;

int Fail(const std::string& what, const std::error_code& error) {
  std::fprintf(stderr, "HNAdobeHelper: %s: %s\n", what.c_str(), error.message().c_str());
  return kFailed;
}

// The temporary lies in the target's own directory, so the rename stays on one filesystem. The
// process id separates helpers running at once: "a.api" in process 712 goes through
// "a.api.part712".
int Copy(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  temporary += ".part" + std::to_string(::getpid());
  std::error_code error;
  if (!std::filesystem::copy_file(source, temporary,
                                  std::filesystem::copy_options::overwrite_existing, error)) {
    return Fail("cannot copy " + source.string() + " to " + target.parent_path().string(), error);
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    // A second error_code keeps the cleanup from overwriting the rename's error, which the message
    // still needs.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return Fail("cannot replace " + target.string(), error);
  }
  return kDone;
}

int Delete(const std::filesystem::path& target) {
  std::error_code error;
  // For a missing file remove returns false but leaves the error clear, so only the error is
  // tested.
  std::filesystem::remove(target, error);
  return error ? Fail("cannot delete " + target.string(), error) : kDone;
}

}  // namespace

int RunAdobeHelper(const std::vector<std::string>& args) {
  if (args.size() == 2 && !args[0].empty() && !args[1].empty()) return Copy(args[0], args[1]);
  if (args.size() == 1 && !args[0].empty()) return Delete(args[0]);
  std::fprintf(stderr, "HNAdobeHelper: expected a source and a target, or one file\n");
  return kFailed;
}

}  // namespace pellam::standins
