// The character set an HTML file declares in a <meta> element of its first
// 4096 bytes: <meta charset="..."> or <meta http-equiv="Content-Type"
// content="text/html; charset=...">. Source loading maps the name to a code
// page (framework/codes/charset_code_pages.h) when no code page was chosen for the file.
//
// Stateless; any thread. Not guaranteed: declarations inside comments or
// scripts are told apart (the first one found wins), or a declaration
// further into the file is found.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pellam::batch {

// The declared name as written (quotes and blanks around it removed); empty
// when the file is missing or declares none.
std::string ReadHtmlCharset(const std::filesystem::path& path);
std::string FindHtmlCharset(std::string_view head);

}  // namespace pellam::batch
