/*
 * Swaps each reference it can read for a text token, through a queue because one reference can
 * yield several tokens. Replace asks FindNamed first, when named references are enabled, and
 * ParseNumericRef when that finds nothing; a reference neither understands stays markup or breaks
 * up into single characters. Where a database is given, the new token is filed with the reference
 * as its part. Produce empties the queue before it pulls again, which keeps the order of the
 * input.
 */
#include "engine/chain/markup/html_ref_substituter.h"

#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u16string CodePointText(char32_t code) {
  if (code < 0x10000) return std::u16string(1, static_cast<char16_t>(code));
  code -= 0x10000;
  // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
  // 0x200, give 0xDE00.
  return {static_cast<char16_t>(0xD800 + (code >> 10)),
          static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
}

int DigitValue(char16_t c, int base) {
  // 36 is above any digit value (z is 35), so other characters fail the base test, as "a" with 10
  // does in base 10.
  int value = 36;
  if (c >= u'0' && c <= u'9')
    value = c - u'0';
  else if (c >= u'a' && c <= u'z')
    value = c - u'a' + 10;
  else if (c >= u'A' && c <= u'Z')
    value = c - u'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

HTMLRefSubstituter::HTMLRefSubstituter(Producer* upstream, const MarkupTags* tags,
                                       TokenAllocator* allocator, TokenTextStore* store,
                                       CompoundTokenDatabase* database, bool substitute_named)
    : Filter(upstream, allocator, store),
      tags_(tags),
      database_(database),
      substitute_named_(substitute_named) {}

Token HTMLRefSubstituter::Produce() {
  if (output_.empty()) {
    const Token token = PullUpstream();
    // Only markup can be a reference: anything else passes straight on.
    if (!MarkupTags::IsMarkupToken(token)) return token;
    // Each path through Replace queues at least one token, so front() below has something to
    // return.
    Replace(token);
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

std::optional<HTMLRefSubstituter::Substitute> HTMLRefSubstituter::ParseNumericRef(
    std::u16string_view text) {
  if (text.starts_with(u'&')) text.remove_prefix(1);
  if (text.starts_with(u'#')) text.remove_prefix(1);
  if (text.ends_with(u';')) text.remove_suffix(1);
  int base = 10;
  if (text.starts_with(u'x') || text.starts_with(u'X')) {
    base = 16;
    text.remove_prefix(1);
  }
  // Cannot overflow: the largest value still multiplied is 0x10FFFF, and in base 16 that gives at
  // most 0x10FFFFF.
  char32_t value = 0;
  for (const char16_t c : text) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    // Past the last code point the value stays out of range, whatever follows.
    if (value <= 0x10FFFF) value = value * base + digit;
  }
  switch (value) {
    case 145:
      return Substitute{u"\u2018", token_type::kSingleOpenQuote};
    case 146:
      return Substitute{u"\u2019", token_type::kSingleCloseQuote};
    case 147:
      return Substitute{u"\u201C", token_type::kOpenQuote};
    case 148:
      return Substitute{u"\u201D", token_type::kCloseQuote};
    case 149:
      return Substitute{u"\u2022", token_type::kDash};
    case 150:
      return Substitute{u"\u2013", token_type::kDash};
    case 151:
      return Substitute{u"\u2014", token_type::kDash};
    case 160:
      return Substitute{u" ", token_type::kSpace};
    case 183:
      return Substitute{u"\u2022", token_type::kDash};
    default:
      break;
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    value = kReplacementCharacter;
  return Substitute{CodePointText(value), token_type::kWord};
}

std::optional<char32_t> HTMLRefSubstituter::FindNamed(std::u16string_view text, bool& preserved,
                                                      std::size_t& used) const {
  const std::size_t ampersand = text.starts_with(u'&') ? 1 : 0;
  text.remove_prefix(ampersand);
  const bool terminated = text.ends_with(u';');
  if (terminated || text.ends_with(u'\n')) text.remove_suffix(1);
  std::u16string_view name = text;
  std::optional<char32_t> code = tags_->FindReference(name);
  // Only a reference written without ";" may name a longer word ("&copy2008").
  if (!code && !terminated) {
    if (const auto prefix = tags_->FindLongestReferencePrefix(text)) {
      name = prefix->name;
      code = prefix->code;
    }
  }
  preserved = code && tags_->IsPreserved(name);
  // If the longest table name in "&copy2008" is "copy", this is 1 + 4 + 0 = 5 and "2008" is left
  // over; "&copy;" gives 6. A stripped line feed is not counted, so it stays in the rest.
  used = ampersand + name.size() + (terminated ? 1 : 0);
  return code;
}

Token HTMLRefSubstituter::MakeTextToken(TokenType type, std::u16string_view text) {
  const Token token = allocator_->NewToken(type);
  store_->Set(token, text);
  return token;
}

void HTMLRefSubstituter::Replace(Token reference) {
  std::u16string_view text;
  MarkupKind kind = MarkupKind::kStartTag;
  if (MarkupTags::IsMarkupToken(reference) && store_ != nullptr) text = store_->Text(reference);
  // ParseMarkup runs only for its kind, and not on empty text, which passes on unchanged like
  // other markup.
  if (text.empty() || (tags_->ParseMarkup(text, nullptr, &kind), kind != MarkupKind::kReference)) {
    output_.push_back(reference);
    return;
  }
  std::optional<Substitute> substitute;
  bool preserved = false;
  std::u16string tail;
  if (substitute_named_) {
    std::size_t used = text.size();
    if (std::optional<char32_t> code = FindNamed(text, preserved, used)) {
      if (used < text.size()) {
        // The reference token stands for its own characters only; the rest
        // follows it as text.
        tail = text.substr(used);
        // tail and own are copies because text is a view of the stored string that Set is about to
        // replace; clearing text keeps the old view from being read later.
        const std::u16string own(text.substr(0, used));
        text = {};
        store_->Set(reference, own);
      }
      // A no-break space becomes a plain one for the engine, unless the
      // reference is preserved: then the translation carries the character
      // itself, which the output writes as the reference again.
      if (*code == 0xA0 && !preserved) code = u' ';
      // The range test guards the cast: 0x10020 cut to 16 bits would be 0x20, a space.
      const bool space = *code < 0x10000 && IsSpace(static_cast<char16_t>(*code));
      substitute = {CodePointText(*code), space ? token_type::kSpace : token_type::kWord};
    }
  }
  // With named references off, "&copy;" comes here too, fails at "c", which is no decimal digit,
  // and stays markup.
  if (!substitute) substitute = ParseNumericRef(text);
  if (!substitute) {
    // An unknown reference with ";" stays markup; without it it is text.
    if (text.starts_with(u'&') && text.ends_with(u';')) {
      output_.push_back(reference);
      return;
    }
    for (const char16_t c : text)
      output_.push_back(MakeTextToken(token_type::kWord, std::u16string_view(&c, 1)));
    return;
  }
  if (preserved) {
    // Only the type changes; the serial, which is the database key, stays. The markup token's one
    // part is an empty word, so that the reference is not written twice: the character token below
    // has it as its part.
    reference = MakeToken(token_type::kStartTag, SerialOf(reference));
    if (database_ != nullptr) database_->Add(reference, {MakeTextToken(token_type::kWord, u"")});
    output_.push_back(reference);
  }
  const Token token = MakeTextToken(substitute->type, substitute->text);
  if (database_ != nullptr) database_->Add(token, {reference});
  output_.push_back(token);
  for (const char16_t c : tail)
    output_.push_back(MakeTextToken(token_type::kWord, std::u16string_view(&c, 1)));
}

}  // namespace pellam::chain
