// How a source file's kind is decided: by its extension against the
// files-to-ignore list, the HTML and SGML extension lists and the document
// formats the program reads, and by a sibling Internet shortcut
// ("<file>.url") that marks a file as a saved web page. Extensions compare
// ignoring the case of ASCII letters.
//
// Stateless; any thread (the rules are values the caller gathers). Not
// guaranteed: the shortcut read understands the "URL=" line of an Internet
// shortcut's [InternetShortcut] section only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch/documents/document_kind.h"

namespace pellam::batch {

// Which document formats the installed importers read.
struct DocumentCapabilities {
  bool pdf = false;
  bool word = false;
  bool excel = false;
  bool power_point = false;
  bool word_2007 = false;
  bool excel_2007 = false;
  bool power_point_2007 = false;
};

// The extensions never translated: the suite's own and binary formats, then
// the document formats no importer reads.
std::vector<std::string> BuildIgnoredExtensionList(const DocumentCapabilities& capabilities);

struct KindRules {
  std::vector<std::string> ignored;
  std::vector<std::string> html;
  std::vector<std::string> sgml;
};
// The rules as they stand now: the HTML preferences' lists (written with
// their defaults on first use) and the ignore list for `capabilities`.
KindRules CurrentKindRules(const DocumentCapabilities& capabilities);

// The kind of an extension (without its dot) by the HTML and SGML lists and
// the fixed document extensions; Text for anything else.
DocumentKind ClassifyExtension(std::string_view extension, const KindRules& rules);

// The kind of a source file. In folder mode a file on the ignore list is
// copied (CopyOnly) instead of ignored.
DocumentKind DetermineKind(const std::filesystem::path& source, bool folder_mode,
                           const KindRules& rules);

// The URL an Internet shortcut file holds; empty when the file is missing or
// holds none.
std::string GetShortcutUrl(const std::filesystem::path& shortcut);

}  // namespace pellam::batch
