/*
 * Parses INI text into a flat list of entries and looks values up in it. Parse goes through the
 * lines once, storing each key together with the section last opened, and Get scans the list from
 * the front, so the earliest match wins even when a section is opened twice.
 */
#include "platform/fs/ini_file.h"

#include <fstream>
#include <iterator>

#include "platform/text/char_class.h"

namespace pellam {
namespace {

std::string_view Trim(std::string_view text) {
  // '\r' counts as blank, so lines ending in CRLF need no handling of their own.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The first kMaxValueBytes bytes, without a cut UTF-8 sequence at the end.
std::string_view Cut(std::string_view value) {
  if (value.size() <= IniFile::kMaxValueBytes) return value;
  // value[end] is the first byte to be dropped; while it continues a character, the cut moves
  // back. With 254 ASCII bytes and then a two-byte character, byte 255 is a continuation byte, so
  // the cut falls at 254.
  std::size_t end = IniFile::kMaxValueBytes;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return value.substr(0, end);
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  return Parse(text);
}

IniFile IniFile::Parse(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  IniFile file;
  std::string section;
  bool in_section = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a newline; then the whole rest is consumed, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name: "[Setup" opens "Setup". Text
      // after the bracket is ignored.
      section = std::string(
          Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
      in_section = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    // Keys above the first section line and lines without '=' are dropped. Only the first '='
    // splits, so "a=b=c" gives "a" the value "b=c".
    if (!in_section || equals == std::string_view::npos) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // The size test keeps a lone quote from serving as both ends. Blanks inside the quotes
    // survive, since trimming came before.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // Cut runs after the quotes are removed, so they do not count toward the limit.
    file.entries_.push_back(
        {section, std::string(Trim(line.substr(0, equals))), std::string(Cut(value))});
  }
  return file;
}

std::string IniFile::Get(std::string_view section, std::string_view key) const {
  for (const Entry& entry : entries_) {
    if (EqualsIgnoreAsciiCase(entry.section, Trim(section)) &&
        EqualsIgnoreAsciiCase(entry.key, Trim(key))) {
      return entry.value;
    }
  }
  return {};
}

}  // namespace pellam
