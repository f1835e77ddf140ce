#include "batch/documents/html_text.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "engine/chain/markup/html_ref_substituter.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "platform/text/char_class.h"

namespace pellam::batch {
namespace {

// Elements whose content is not shown.
const std::unordered_set<std::u16string> kHiddenElements = {
    u"head", u"title", u"script", u"style", u"noscript", u"template", u"noframes"};
// Elements whose content is raw text up to their end tag.
const std::unordered_set<std::u16string> kRawTextElements = {
    u"script", u"style", u"title", u"textarea", u"xmp", u"noscript", u"noframes"};
// Elements whose white space is kept.
const std::unordered_set<std::u16string> kPreformatted = {u"pre", u"listing", u"xmp", u"textarea",
                                                          u"plaintext"};
// Elements set apart by an empty line.
const std::unordered_set<std::u16string> kParagraphs = {u"p",  u"h1", u"h2", u"h3",
                                                        u"h4", u"h5", u"h6"};
// Elements on lines of their own.
const std::unordered_set<std::u16string> kBlocks = {
    u"address", u"article",   u"aside",    u"blockquote", u"caption", u"center",   u"dd",
    u"details", u"dir",       u"div",      u"dl",         u"dt",      u"fieldset", u"figcaption",
    u"figure",  u"footer",    u"form",     u"header",     u"hr",      u"legend",   u"li",
    u"main",    u"menu",      u"nav",      u"ol",         u"pre",     u"section",  u"summary",
    u"table",   u"tbody",     u"thead",    u"tfoot",      u"tr",      u"ul",       u"listing",
    u"xmp",     u"plaintext", u"textarea", u"option",     u"select"};

bool IsNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsNameChar(char16_t c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u':' ||
         c == u'_';
}
bool IsHtmlSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

// The built-in scheme's reference tables; a copy per call shares them.
const chain::SGMLMarkupTags& HtmlScheme() {
  static const chain::SGMLMarkupTags* const scheme = [] {
    auto* loaded = new chain::SGMLMarkupTags;
    chain::MarkupSchemeLoader().Load(*loaded, "builtin://HTMLMarkup", nullptr, nullptr);
    return loaded;
  }();
  return *scheme;
}

class TextWriter {
 public:
  explicit TextWriter(const chain::SGMLMarkupTags& scheme) : scheme_(scheme) {}

  // Text between tags, its references replaced.
  void Text(std::u16string_view text, bool preformatted) {
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == u'&') {
        std::size_t used = 0;
        if (const std::optional<std::u16string> replaced = Reference(text.substr(i), used)) {
          for (char16_t c : *replaced) Character(c, preformatted, true);
          i += used;
          continue;
        }
      }
      Character(text[i], preformatted, false);
      ++i;
    }
  }
  // At least `count` line ends before the next text (none at the start).
  void Breaks(int count) {
    breaks_ = std::max(breaks_, count);
    space_ = false;
  }
  void LineEnd() {
    Flush();
    out_ += u"\r\n";
    at_line_start_ = true;
    space_ = false;
  }
  void Tab() {
    Flush();
    out_ += u'\t';
    at_line_start_ = false;
    space_ = false;
  }
  std::u16string Take() { return std::move(out_); }

 private:
  void Character(char16_t c, bool preformatted, bool from_reference) {
    if (preformatted) {
      if (c == u'\r') return;  // CR LF and lone LF alike become one line end
      if (c == u'\n') {
        LineEnd();
        return;
      }
    } else if (IsHtmlSpace(c) && !from_reference) {
      if (!at_line_start_) space_ = true;
      return;
    }
    Flush();
    out_ += c;
    at_line_start_ = false;
  }
  // Writes the line ends or the space waiting before text.
  void Flush() {
    if (breaks_ > 0 && !out_.empty()) {
      // Line ends already written count towards the ones asked for.
      int written = 0;
      for (std::size_t n = out_.size(); n >= 2 && out_.compare(n - 2, 2, u"\r\n") == 0; n -= 2)
        ++written;
      for (int i = written; i < breaks_; ++i) out_ += u"\r\n";
      at_line_start_ = true;
    } else if (space_) {
      out_ += u' ';
    }
    breaks_ = 0;
    space_ = false;
  }
  // The characters of the reference at the start of `text`, and how much
  // of the text it takes; nullopt when it is none.
  std::optional<std::u16string> Reference(std::u16string_view text, std::size_t& used) const {
    std::size_t end = 1;
    while (end < text.size() && end < 40 && (IsNameChar(text[end]) || text[end] == u'#')) ++end;
    const bool terminated = end < text.size() && text[end] == u';';
    const std::u16string_view body = text.substr(1, end - 1);
    if (body.empty()) return std::nullopt;
    if (body.front() == u'#') {
      const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
      if (body.size() <= (hex ? 2U : 1U)) return std::nullopt;
      const std::u16string_view whole = text.substr(0, end + (terminated ? 1 : 0));
      const auto numeric = chain::HTMLRefSubstituter::ParseNumericRef(whole);
      if (!numeric) return std::nullopt;
      used = whole.size();
      return numeric->text;
    }
    std::optional<char32_t> code = scheme_.FindReference(body);
    std::size_t name_size = body.size();
    // Only a reference without ";" may run into other letters ("&copy2008").
    if (!code && !terminated) {
      if (const auto prefix = scheme_.FindLongestReferencePrefix(body)) {
        code = prefix->code;
        name_size = prefix->name.size();
      }
    }
    if (!code) return std::nullopt;
    used = 1 + name_size + (terminated && name_size == body.size() ? 1 : 0);
    if (*code < 0x10000) return std::u16string(1, static_cast<char16_t>(*code));
    const char32_t rest = *code - 0x10000;
    return std::u16string{static_cast<char16_t>(0xD800 + (rest >> 10)),
                          static_cast<char16_t>(0xDC00 + (rest & 0x3FF))};
  }

  const chain::SGMLMarkupTags& scheme_;
  std::u16string out_;
  int breaks_ = 0;
  bool space_ = false;
  bool at_line_start_ = true;
};

struct Tag {
  std::u16string name;  // lower case; empty for a comment or declaration
  bool end = false;
  std::size_t next = 0;  // just after the tag
};

// The tag at `at` (a "<"), or nullopt when the "<" starts none.
std::optional<Tag> ReadTag(std::u16string_view html, std::size_t at) {
  Tag tag;
  std::size_t i = at + 1;
  if (i >= html.size()) return std::nullopt;
  if (html.substr(i).starts_with(u"!--")) {
    const std::size_t close = html.find(u"-->", i + 3);
    tag.next = close == std::u16string_view::npos ? html.size() : close + 3;
    return tag;
  }
  if (html[i] == u'!' || html[i] == u'?') {
    const std::size_t close = html.find(u'>', i);
    tag.next = close == std::u16string_view::npos ? html.size() : close + 1;
    return tag;
  }
  if (html[i] == u'/') {
    tag.end = true;
    ++i;
  }
  if (i >= html.size() || !IsNameStart(html[i])) return std::nullopt;
  const std::size_t name_start = i;
  while (i < html.size() && IsNameChar(html[i])) ++i;
  tag.name = AsciiToLower(html.substr(name_start, i - name_start));
  // Attributes: a quoted value may hold ">".
  char16_t quote = 0;
  for (; i < html.size(); ++i) {
    const char16_t c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'>') {
      break;
    }
  }
  tag.next = i < html.size() ? i + 1 : html.size();
  return tag;
}

// Where the raw text of `name` ends: at its end tag, or the end of the page.
std::size_t RawTextEnd(std::u16string_view html, std::size_t from, const std::u16string& name) {
  const std::u16string closing = u"</" + name;
  for (std::size_t at = html.find(u"</", from); at != std::u16string_view::npos;
       at = html.find(u"</", at + 2)) {
    if (StartsWithIgnoreAsciiCase(html.substr(at), closing) &&
        (at + closing.size() >= html.size() || !IsNameChar(html[at + closing.size()])))
      return at;
  }
  return html.size();
}

}  // namespace

std::u16string HtmlBodyText(std::u16string_view html) {
  const chain::SGMLMarkupTags scheme(HtmlScheme());
  TextWriter writer(scheme);
  int hidden = 0;
  int preformatted = 0;
  bool cell_in_row = false;
  for (std::size_t i = 0; i < html.size();) {
    const std::size_t lt = html.find(u'<', i);
    const std::size_t text_end = lt == std::u16string_view::npos ? html.size() : lt;
    std::optional<Tag> tag;
    if (lt != std::u16string_view::npos) tag = ReadTag(html, lt);
    if (!tag) {
      // A "<" that starts no tag is text.
      const std::size_t end = lt == std::u16string_view::npos ? html.size() : lt + 1;
      if (hidden == 0) writer.Text(html.substr(i, end - i), preformatted > 0);
      i = end;
      continue;
    }
    if (hidden == 0) writer.Text(html.substr(i, text_end - i), preformatted > 0);
    i = tag->next;
    const std::u16string& name = tag->name;
    if (name.empty()) continue;
    if (kHiddenElements.contains(name)) {
      if (name == u"head") {
        // The head holds no text of its own: it ends at its end tag or at
        // the body.
        if (!tag->end)
          ++hidden;
        else
          hidden = std::max(0, hidden - 1);
        continue;
      }
      if (!tag->end) i = RawTextEnd(html, i, name);
      continue;
    }
    if (name == u"body" && !tag->end) hidden = 0;
    if (hidden > 0) continue;
    if (name == u"plaintext" && !tag->end) {
      writer.Breaks(1);
      writer.Text(html.substr(i), true);
      break;
    }
    if (kPreformatted.contains(name)) {
      preformatted = tag->end ? std::max(0, preformatted - 1) : preformatted + 1;
      if (!tag->end && kRawTextElements.contains(name)) {
        const std::size_t end = RawTextEnd(html, i, name);
        writer.Breaks(1);
        std::u16string_view raw = html.substr(i, end - i);
        writer.Text(raw, true);
        i = end;
        continue;
      }
      // A line end right after the start tag is not content.
      if (!tag->end && i < html.size() && html[i] == u'\n')
        ++i;
      else if (!tag->end && html.substr(i).starts_with(u"\r\n"))
        i += 2;
    }
    if (name == u"br") {
      writer.LineEnd();
    } else if (name == u"td" || name == u"th") {
      if (!tag->end) {
        if (cell_in_row) writer.Tab();
        cell_in_row = true;
      }
    } else if (name == u"tr") {
      cell_in_row = false;
      writer.Breaks(1);
    } else if (kParagraphs.contains(name)) {
      writer.Breaks(2);
    } else if (kBlocks.contains(name)) {
      writer.Breaks(1);
    }
  }
  return writer.Take();
}

}  // namespace pellam::batch
