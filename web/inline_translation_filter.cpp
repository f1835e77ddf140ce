/*
 * Passes a page's tokens through and adds a translation behind each marked stretch of text.
 * Produce pulls tokens from upstream and queues them in output_; between the start and stop
 * markers Collect also gathers their plain text. When the outermost stretch or the input ends,
 * Flush has the engine translate that text in one call and queues the result. The original tokens
 * are queued first, so a failed translation costs only the addition.
 */
#include "web/inline_translation_filter.h"

#include <charconv>

#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "web/error_pages.h"

namespace pellam::web {
namespace {

using chain::Token;
namespace type = chain::token_type;

// Chinese and Japanese script, written without spaces between words.
bool IsCjk(char16_t u) {
  // The surrogate range lets either half of a pair count, since Append compares single units.
  return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0xD800 && u <= 0xDFFF);
}

// The character a reference ("&amp;", "&#38;", "&#x26;") names; nullopt
// when it names none.
std::optional<char32_t> ReferenceCode(const chain::MarkupTags& tags, std::u16string_view text) {
  if (text.size() < 2 || text.front() != u'&') return std::nullopt;
  text.remove_prefix(1);
  if (!text.empty() && text.back() == u';') text.remove_suffix(1);
  if (text.empty() || text.front() != u'#') return tags.FindReference(text);
  text.remove_prefix(1);
  int base = 10;
  if (!text.empty() && (text.front() == u'x' || text.front() == u'X')) {
    base = 16;
    text.remove_prefix(1);
  }
  const std::string digits = ToUtf8(text);
  std::uint32_t code = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
  // "&#x26;" arrives here as "26" in base 16 and gives 38. Leftover characters, zero and values
  // past the Unicode range name no character.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      code == 0 || code > 0x10FFFF) {
    return std::nullopt;
  }
  return code;
}

}  // namespace

// Tokens other than tags count as head, so only a tag can show that the body has begun.
bool IsHeadToken(const chain::MarkupTags& tags, const chain::TokenTextStore& store, Token token) {
  if (chain::TypeOf(token) != type::kStartTag && chain::TypeOf(token) != type::kEndTag) return true;
  const std::u16string_view text = store.Text(token);
  // A declaration or a comment ("<!DOCTYPE ...>") comes before the body.
  if (tags.IsDeclaration(text)) return true;
  if (tags.IsElement(text, u"HEAD")) return true;
  if (chain::TypeOf(token) == type::kStartTag && tags.IsElement(text, u"HTML")) return true;
  return !text.empty() && tags.FindTagEntry(text) != nullptr &&
         tags.CanContain(std::u16string_view(u"<HEAD>"), text);
}

void InlineTranslationFilter::Append(std::u16string_view text) {
  for (const char16_t u : text) {
    if (IsSpace(u)) {
      // A space is held back until another character follows, so runs shrink to one and none leads
      // or trails. Between two CJK characters it is dropped.
      space_pending_ = !collected_.empty();
      continue;
    }
    if (space_pending_ && !(IsCjk(collected_.back()) && IsCjk(u))) collected_ += u' ';
    space_pending_ = false;
    collected_ += u;
  }
}

void InlineTranslationFilter::Collect(Token token) {
  if (chain::IsTextTokenType(chain::TypeOf(token))) {
    Append(store_->Text(token));
  } else if (chain::TypeOf(token) == type::kReference) {
    if (const std::optional<char32_t> code = ReferenceCode(*tags_, store_->Text(token))) {
      std::u16string unit;
      if (*code >= 0x10000) {
        // U+1F600 leaves 0xF600 after the subtraction, which gives the pair D83D DE00.
        unit += static_cast<char16_t>(0xD800 + ((*code - 0x10000) >> 10));
        unit += static_cast<char16_t>(0xDC00 + ((*code - 0x10000) & 0x3FF));
      } else {
        unit += static_cast<char16_t>(*code);
      }
      Append(unit);
    }
  }
}

Token InlineTranslationFilter::NewToken(chain::TokenType token_type, std::u16string_view text) {
  const Token token = allocator_->NewToken(token_type);
  store_->Set(token, text);
  return token;
}

void InlineTranslationFilter::Flush() {
  const std::u16string text = std::move(collected_);
  // Cleared before the engine is called, so the next stretch starts empty even when this one
  // fails.
  collected_.clear();
  space_pending_ = false;
  if (text.empty()) return;
  try {
    ComPtr<ITranslationEngine3> translator;
    ThrowIfFailed(engine_.As(&translator));
    const Bstr source(text);
    Bstr translation;
    ThrowIfFailed(translator->Translate(source.Get(), translation.Receive()));
    // The engine's answer is plain text; unescaped, a "<" in it would be read as markup.
    const std::u16string escaped = ToUtf16(EscapeHtml(ToUtf8(translation.view())));
    // In the head, a title for instance, only the space and the text are added, as FONT belongs in
    // the body.
    if (in_body_) output_.push_back(NewToken(type::kStartTag, u"<FONT COLOR=\"#803030\">"));
    output_.push_back(NewToken(type::kSpace, u" "));
    output_.push_back(NewToken(type::kWord, escaped));
    if (in_body_) output_.push_back(NewToken(type::kEndTag, u"</FONT>"));
  } catch (...) {
    // The element stays untranslated; the page goes on.
  }
}

Token InlineTranslationFilter::Produce() {
  while (output_.empty()) {
    const Token token = PullUpstream();
    switch (chain::TypeOf(token)) {
      case type::kEOF:
        // A stretch still open at the end is translated too, and its translation is queued ahead
        // of the end token.
        depth_ = 0;
        Flush();
        output_.push_back(token);
        break;
      case type::kStopTranslating:
        // Stretches may nest and only the outermost stop flushes; a stop without a start is
        // ignored. Markers are not queued, so the loop pulls again.
        if (depth_ > 0 && --depth_ == 0) Flush();
        break;
      case type::kStartTranslating:
        ++depth_;
        break;
      default:
        if (!in_body_ && !IsHeadToken(*tags_, *store_, token)) in_body_ = true;
        if (depth_ > 0) Collect(token);
        output_.push_back(token);
        break;
    }
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

}  // namespace pellam::web
