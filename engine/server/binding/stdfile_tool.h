// Small text files as lists of lines: the dictionary list files and maps the
// engine server keeps beside the program. Lines end with CR LF on disk and
// are handed out without their line end; empty lines are skipped, and a last
// line without a line end is not returned. Writes go through a temporary
// file renamed over the target, so a failed write leaves the old file whole.
// Names are found ignoring case, so a file keeps the case it has on disk.
// Stateless; any thread, but two writers of one file race.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pellam::engine {

class StdfileTool {
 public:
  virtual ~StdfileTool() = default;

  // False (and no lines) when the file cannot be opened.
  virtual bool ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines);
  // Creates or replaces the file; false only when writing failed.
  virtual bool WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines);
  // Adds the lines at the end, creating the file when missing.
  virtual bool AppendLines(const std::filesystem::path& path,
                           const std::vector<std::string>& lines);
};

}  // namespace pellam::engine
