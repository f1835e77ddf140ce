// IniFile: a read-only INI file, as the private-profile reads of an
// installer's settings see it: "[section]" lines, "key=value" lines below
// them, section and key names compared ignoring ASCII case with blanks
// around them dropped, the first of repeated sections or keys counting, a
// value's blanks and one pair of enclosing quotes dropped, lines starting
// with ';' ignored, a UTF-8 byte-order mark skipped. Values are taken as
// the 256-byte buffer of those reads takes them: at most kMaxValueBytes
// bytes (cut before a character that would not fit whole). Text is the
// ANSI code page (UTF-8).
//
// Immutable after Load; any thread. A missing or unreadable file loads as
// an empty one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellam {

class IniFile {
 public:
  static constexpr std::size_t kMaxValueBytes = 255;

  static IniFile Load(const std::filesystem::path& path);
  static IniFile Parse(std::string_view text);

  // The value, or empty when the section or key is missing.
  std::string Get(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  std::vector<Entry> entries_;
};

}  // namespace pellam
