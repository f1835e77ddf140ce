/*
 * Reads, replaces and extends small line-based files, with exceptions turned into false. Both
 * writers build the whole text in memory and pass it to WriteFileAtomically, so an append is a
 * read followed by a full rewrite. ReadLines adds to the caller's vector without clearing it
 * first.
 */
#include "engine/server/binding/stdfile_tool.h"

#include <fstream>
#include <iterator>

#include "platform/fs/atomic_file.h"
#include "platform/fs/file_paths.h"

namespace pellam::engine {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::span<const BYTE> Bytes(const std::string& text) {
  return {reinterpret_cast<const BYTE*>(text.data()), text.size()};
}

}  // namespace

bool StdfileTool::ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  try {
    std::ifstream in(ResolvePathIgnoringCase(path), std::ios::binary);
    if (!in) return false;
    std::string line;
    // A line counts only when its line end was read.
    while (std::getline(in, line) && !in.eof()) {
      // Binary mode keeps the CR, so "a\r\n" arrives as "a\r" and is cut to "a"; a lone "\r"
      // becomes empty and is skipped.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool StdfileTool::WriteLines(const std::filesystem::path& path,
                             const std::vector<std::string>& lines) {
  try {
    WriteFileAtomically(ResolvePathIgnoringCase(path), Bytes(Joined(lines)));
    return true;
  } catch (...) {
    return false;
  }
}

bool StdfileTool::AppendLines(const std::filesystem::path& path,
                              const std::vector<std::string>& lines) {
  try {
    const std::filesystem::path file = ResolvePathIgnoringCase(path);
    std::string text;
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
      std::ifstream in(file, std::ios::binary);
      if (!in) return false;
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // Stops before the rewrite, which would otherwise replace the file with a partly read text.
      if (in.bad()) return false;
    }
    text += Joined(lines);
    WriteFileAtomically(file, Bytes(text));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace pellam::engine
