/*
 * Sorts source files into document kinds by extension, with a shortcut file beside the source able
 * to overrule the extension. CurrentKindRules gathers the extension lists once as plain values,
 * and DetermineKind then applies them to one file after another. The order of its tests decides
 * the result: the ignore list comes first, then the shortcut, then ClassifyExtension with the
 * HTML, SGML and fixed lists. An extension that matches nothing is treated as text.
 */
#include "batch/documents/source_kind.h"

#include <fstream>

#include "batch/documents/html_prefs_file.h"

namespace pellam::batch {
namespace {

struct FixedKind {
  std::string_view extension;
  DocumentKind kind;
};
constexpr FixedKind kFixedKinds[] = {
    {"pdf", DocumentKind::kPdf},         {"doc", DocumentKind::kWord},
    {"docx", DocumentKind::kWord},       {"docm", DocumentKind::kWord},
    {"wri", DocumentKind::kWord},        {"rtf", DocumentKind::kRtf},
    {"xls", DocumentKind::kExcel},       {"xlsx", DocumentKind::kExcel},
    {"xlsm", DocumentKind::kExcel},      {"xlsb", DocumentKind::kExcel},
    {"ppt", DocumentKind::kPowerPoint},  {"pptx", DocumentKind::kPowerPoint},
    {"pptm", DocumentKind::kPowerPoint}, {"jtd", DocumentKind::kIchitaro},
};

bool HasShortcutUrl(const std::filesystem::path& source) {
  // Appends to the whole name, so "page.htm" looks for "page.htm.url" and not "page.url". A
  // missing shortcut gives an empty URL and counts as none.
  std::filesystem::path shortcut = source;
  shortcut += ".url";
  return !GetShortcutUrl(shortcut).empty();
}

}  // namespace

std::vector<std::string> BuildIgnoredExtensionList(const DocumentCapabilities& capabilities) {
  std::vector<std::string> list = {"url",   "sd",   "dic", "td",  "lnk", "hnu",    "tma", "jpe",
                                   "jpg",   "jpeg", "gif", "dll", "exe", "ocx",    "bmp", "ico",
                                   "tif",   "tiff", "mov", "zip", "tad", "peldoc", "wsp", "hnuej",
                                   "hnuje", "hnw",  "hnp", "hnr", "sgm", "sgml",   "eps", "vnt"};
  // Appends the given extensions when no importer reads them: without word, "rtf" and "wri" are
  // ignored along with "doc", while "docx" depends on word_2007 alone.
  auto unless = [&list](bool available, std::initializer_list<const char*> extensions) {
    if (!available) list.insert(list.end(), extensions.begin(), extensions.end());
  };
  unless(capabilities.pdf, {"pdf"});
  unless(capabilities.word, {"doc", "rtf", "wri"});
  unless(capabilities.excel, {"xls"});
  unless(capabilities.power_point, {"ppt"});
  unless(capabilities.word_2007, {"docx", "docm"});
  unless(capabilities.excel_2007, {"xlsx", "xlsm", "xlsb"});
  unless(capabilities.power_point_2007, {"pptx", "pptm"});
  return list;
}

KindRules CurrentKindRules(const DocumentCapabilities& capabilities) {
  ExtensionLists lists = HtmlPrefsFile().ReadExtensionLists(false);
  return {BuildIgnoredExtensionList(capabilities), std::move(lists.html), std::move(lists.sgml)};
}

DocumentKind ClassifyExtension(std::string_view extension, const KindRules& rules) {
  // The configurable lists go before the fixed table, so an extension put on the HTML list is HTML
  // even if the table names another kind for it.
  if (IsOnExtensionList(extension, rules.html)) return DocumentKind::kHtml;
  if (IsOnExtensionList(extension, rules.sgml)) return DocumentKind::kUnsupported;
  for (const FixedKind& fixed : kFixedKinds)
    if (IsOnExtensionList(extension, {std::string(fixed.extension)})) return fixed.kind;
  return DocumentKind::kText;
}

DocumentKind DetermineKind(const std::filesystem::path& source, bool folder_mode,
                           const KindRules& rules) {
  // The extension of the file name itself: a dot in a folder name is none.
  const std::string name = source.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return HasShortcutUrl(source) ? DocumentKind::kIgnore : DocumentKind::kText;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  // Tested before the shortcut, so a listed file in folder mode is copied even when a shortcut
  // stands beside it.
  if (IsOnExtensionList(extension, rules.ignored))
    return folder_mode ? DocumentKind::kCopyOnly : DocumentKind::kIgnore;
  if (IsOnExtensionList(extension, {"peldoc"})) return DocumentKind::kUnsupported;
  if (HasShortcutUrl(source)) return DocumentKind::kIgnore;
  return ClassifyExtension(extension, rules);
}

std::string GetShortcutUrl(const std::filesystem::path& shortcut) {
  std::ifstream in(shortcut);
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      in_section = IsOnExtensionList(line, {"[InternetShortcut]"});
      continue;
    }
    if (in_section && line.size() > 4 && IsOnExtensionList(line.substr(0, 4), {"URL="}))
      return line.substr(4);
  }
  return {};
}

}  // namespace pellam::batch
