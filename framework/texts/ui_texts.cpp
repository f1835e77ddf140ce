/*
 * Looks up UI texts by id in three in-memory tables, one per language, and fills single
 * placeholders in them. The first lookup reads all the tables from the program's resources,
 * splitting each into lines and undoing its escapes; later lookups only search the maps. A missing
 * resource gives an empty table, and a missing id gives an empty text rather than an error.
 */
#include "framework/texts/ui_texts.h"

#include <array>
#include <charconv>
#include <map>

#include "framework/texts/ui_language_setting.h"
#include "platform/fs/resources.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

using Table = std::map<int, std::u16string>;

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      // A backslash drops out and the character after it stays, except that n becomes a line
      // break. A lone backslash at the very end has nothing to escape and is kept.
      const char next = text[++i];
      out += next == 'n' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

Table ReadTable(std::u16string_view name) {
  Table table;
  auto bytes = FindResourceBytes(std::u16string_view(u"UITEXT"), name);
  if (!bytes) return table;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t tab = line.find('\t');
    int id = 0;
    // from_chars stops at the first character that is not part of the number, so a key such as
    // "12x" ends short of the tab and its line is skipped.
    if (tab == std::string_view::npos ||
        std::from_chars(line.data(), line.data() + tab, id).ptr != line.data() + tab) {
      continue;  // comments and blank lines
    }
    // Escapes are undone only after the split into lines, so a line break inside a text cannot cut
    // its entry in two. Within one resource the last line for an id wins.
    table[id] = ToUtf16(Unescape(line.substr(tab + 1)));
  }
  return table;
}

// The framework's table with the program's own texts merged in (an id the
// framework has keeps the framework's text).
Table ReadTables(std::u16string_view language) {
  Table table = ReadTable(language);
  table.merge(ReadTable(u"PROGRAM_" + std::u16string(language)));
  return table;
}

const std::array<Table, 3>& Tables() {
  // The order must match kUiEnglish, kUiJapanese and kUiSpanish, because UiText uses those values
  // as positions. Initialisation of the static is thread-safe and the tables are const afterwards,
  // so lookups need no lock.
  static const std::array<Table, 3> tables = {ReadTables(u"ENGLISH"), ReadTables(u"JAPANESE"),
                                              ReadTables(u"SPANISH")};
  return tables;
}

}  // namespace

std::u16string UiText(int id) {
  return UiText(id, GetUiLanguageSetting().GetIndex());
}

std::u16string UiText(int id, int ui_language_index) {
  const int column = ui_language_index == kUiEnglish || ui_language_index == kUiJapanese
                         ? ui_language_index
                         : kUiSpanish;
  const Table& table = Tables()[column];
  auto it = table.find(id);
  return it == table.end() ? std::u16string() : it->second;
}

std::u16string FormatUiText(std::u16string_view format, std::u16string_view argument) {
  std::u16string out(format);
  // A percent sign without s, d or x after it is passed over: "100% of %s" keeps the first and
  // fills the second. Returning after one replacement leaves any placeholder inside the argument
  // as it is.
  for (size_t at = out.find(u'%'); at != std::u16string::npos; at = out.find(u'%', at + 1)) {
    if (at + 1 < out.size() &&
        (out[at + 1] == u's' || out[at + 1] == u'd' || out[at + 1] == u'x')) {
      return out.replace(at, 2, argument);
    }
  }
  return out;
}

std::u16string GetCommandPromptText(int id) {
  // Prompt texts live below the framework's other ids.
  return id > 0 && id < ui_text::kAlertCaption ? UiText(id) : std::u16string();
}

}  // namespace pellam::framework
