// The text of an HTML page as a reader sees it, for a job that translates a
// page into text: what the body shows, without the head, scripts, styles,
// comments and declarations; runs of white space collapsed to one space
// outside preformatted elements; character references replaced (named ones
// from the built-in HTML markup scheme); block elements on lines of their
// own, paragraphs and headings set apart by an empty line, table cells
// separated by a tab, <BR> a line end. Line ends are CR LF.
//
// Any thread. Never fails on malformed markup: a "<" that starts no tag is
// text, an unclosed tag or comment ends the page. Not guaranteed: a
// browser's layout (CSS display, hidden elements, list markers).
#pragma once

#include <string>
#include <string_view>

namespace pellam::batch {

std::u16string HtmlBodyText(std::u16string_view html);

}  // namespace pellam::batch
