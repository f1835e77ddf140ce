/*
 * Turns a list file into pairs of file name and display name: StdfileTool supplies the lines, each
 * is cut at its first tab, and both halves become UTF-16.
 */
#include "engine/server/dictionary_list_file.h"

#include "common/languages/code_page_conversion.h"
#include "engine/server/binding/stdfile_tool.h"

namespace pellam::engine {

namespace {

constexpr UINT kListCodePage = 932;
constexpr std::string_view kFilePrefix = "file:///";

}  // namespace

std::vector<DictionaryListFile::Entry> DictionaryListFile::Read(const std::filesystem::path& path,
                                                                FilePrefix prefix) {
  std::vector<std::string> lines;
  if (!StdfileTool().ReadLines(path, lines)) return {};
  std::vector<Entry> entries;
  for (const std::string& text : lines) {
    const std::string_view line = text;
    // The bytes can be searched before conversion because a trail byte in code page 932 is at
    // least 0x40, never a tab. Later tabs stay in the display name.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view file = line.substr(0, tab);
    const std::string_view display_name = line.substr(tab + 1);
    if (file.empty() || display_name.empty()) continue;
    if (prefix == FilePrefix::kStrip && file.starts_with(kFilePrefix)) {
      file.remove_prefix(kFilePrefix.size());
    }
    entries.push_back({AnsiToWide(file, kListCodePage), AnsiToWide(display_name, kListCodePage)});
  }
  return entries;
}

}  // namespace pellam::engine
