#include "engine/server/dictionary_list_file.h"

#include <fstream>
#include <iterator>

#include "platform/text/code_page.h"

namespace pellam::engine {

namespace {

constexpr UINT kListCodePage = 932;
constexpr std::string_view kFilePrefix = "file:///";

std::u16string Decode(std::string_view bytes) {
  static const CodePage* const code_page = CodePage::Find(kListCodePage);
  return *code_page->Decode(bytes, BadUnits::kReplace);
}

}  // namespace

std::vector<DictionaryListFile::Entry> DictionaryListFile::Read(const std::filesystem::path& path,
                                                                FilePrefix prefix) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};

  std::vector<Entry> entries;
  std::string_view rest = content;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view file = line.substr(0, tab);
    const std::string_view display_name = line.substr(tab + 1);
    if (file.empty() || display_name.empty()) continue;
    if (prefix == FilePrefix::kStrip && file.starts_with(kFilePrefix)) {
      file.remove_prefix(kFilePrefix.size());
    }
    entries.push_back({Decode(file), Decode(display_name)});
  }
  return entries;
}

}  // namespace pellam::engine
