/*
 * Splits a piece of markup into its kind and name by character rules, and derives end tag text
 * from a start tag and the reverse. Parsing copies nothing: the name it reports is a view into the
 * caller's text. Recognizing a declaration rests on that parse, and the emptiness and containment
 * queries ask about declarations first, turning to the base class only when the answer is no.
 */
#include "engine/chain/markup/sgml_markup_tags.h"

#include <array>

namespace pellam::chain {
namespace {

bool IsLeadingSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n';
}

// ASCII letters, digits, "." and "-".
constexpr std::array<bool, 128> kNameCharacters = [] {
  std::array<bool, 128> table{};
  for (char16_t c = u'A'; c <= u'Z'; ++c) table[c] = true;
  for (char16_t c = u'a'; c <= u'z'; ++c) table[c] = true;
  for (char16_t c = u'0'; c <= u'9'; ++c) table[c] = true;
  table[u'.'] = true;
  table[u'-'] = true;
  return table;
}();

bool IsNameCharacter(char16_t c) {
  // The size test has to come first: a unit of 128 or more would index past the table.
  return c < kNameCharacters.size() && kNameCharacters[c];
}

std::u16string_view SkipLeadingSpace(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && IsLeadingSpace(text[start])) ++start;
  return text.substr(start);
}

// Length of the run of name characters at the start of `text`.
size_t NameLength(std::u16string_view text) {
  size_t length = 0;
  while (length < text.size() && IsNameCharacter(text[length])) ++length;
  return length;
}

}  // namespace

bool SGMLMarkupTags::ParseMarkup(std::u16string_view text, std::u16string_view* name,
                                 MarkupKind* kind) const {
  // Every stage asks this of every markup token: the text is indexed
  // directly, without the bounds checks of taking views of it.
  text = SkipLeadingSpace(text);
  const char16_t* markup = text.data();
  const size_t size = text.size();
  if (size == 0) return false;
  size_t name_start;
  size_t taken = 0;  // characters that belong to the name whatever they are
  if (markup[0] == u'&') {
    // The kind is stored before the name is checked, so a false result may leave it changed; the
    // name is stored only on success.
    if (kind != nullptr) *kind = MarkupKind::kReference;
    name_start = 1;
    if (size > 1 && markup[1] == u'#') {
      // In "&#12;" the "1" is taken unchecked and the "2" as a name character, so the name is
      // "12".
      name_start = 2;
      taken = 1;
    }
  } else if (markup[0] == u'<') {
    if (size < 2) return false;
    if (markup[1] == u'/') {
      if (kind != nullptr) *kind = MarkupKind::kEndTag;
      name_start = 2;
    } else {
      if (kind != nullptr) *kind = MarkupKind::kStartTag;
      name_start = 1;
      if (markup[1] == u'!' || markup[1] == u'?') taken = 1;
    }
  } else {
    return false;
  }
  // Keeps the unsigned subtraction below from wrapping: "&#" alone gives 2 + 1, more than its size
  // of 2.
  if (name_start + taken > size) return false;
  const size_t length =
      taken + NameLength({markup + name_start + taken, size - name_start - taken});
  if (length == 0) return false;
  if (name != nullptr) *name = std::u16string_view(markup + name_start, length);
  return true;
}

std::u16string SGMLMarkupTags::EndTagText(std::u16string_view start_tag) const {
  start_tag = SkipLeadingSpace(start_tag);
  if (start_tag.empty()) return {};
  std::u16string end_tag;
  // Enough for the longest result, an unclosed tag that is all name: 3 units of "<BR" become the 5
  // of "</BR>".
  end_tag.reserve(start_tag.size() + 2);
  end_tag += start_tag[0];
  end_tag += u'/';
  end_tag += start_tag.substr(1, NameLength(start_tag.substr(1)));
  end_tag += u'>';
  return end_tag;
}

std::u16string SGMLMarkupTags::StartTagText(std::u16string_view end_tag) const {
  std::u16string start_tag(SkipLeadingSpace(end_tag));
  // Relies on the slash being the second character; everything after it is kept.
  if (start_tag.size() > 1) start_tag.erase(1, 1);
  return start_tag;
}

bool SGMLMarkupTags::IsDeclaration(std::u16string_view text) const {
  std::u16string_view name;
  MarkupKind kind;
  // The kind test keeps out references such as "&#!", whose name also begins with "!". A
  // successful parse guarantees a name[0].
  return ParseMarkup(text, &name, &kind) && kind == MarkupKind::kStartTag &&
         (name[0] == u'!' || name[0] == u'?');
}

std::unique_ptr<MarkupTags> SGMLMarkupTags::Clone() const {
  return std::make_unique<SGMLMarkupTags>(*this);
}

bool SGMLMarkupTags::IsEmpty(std::u16string_view text) const {
  return IsDeclaration(text) || MarkupTags::IsEmpty(text);
}

bool SGMLMarkupTags::CanContain(std::u16string_view container, std::u16string_view child) const {
  return IsDeclaration(child) || MarkupTags::CanContain(container, child);
}

}  // namespace pellam::chain
