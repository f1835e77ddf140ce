/*
 * Edits a token stream as it passes, using two queues: output_ holds tokens ready to leave, and
 * held_ holds head tokens whose place relative to an inserted BASE is still open. Produce pulls a
 * token, rewrites its URLs in the text store, then hands it to QueueToken, which picks the queue.
 * in_prologue_ ends at the first markup that is neither a declaration nor an opening HTML or HEAD
 * tag; insertion_done_ ends the holding back for good. base_url_ changes role on the way: set by
 * the caller, it may be replaced by the document's own BASE, and frame sources are resolved
 * against whichever is current.
 */
#include "engine/chain/output/html_start_of_body_filter.h"

#include <optional>

#include "engine/chain/markup/html_tag_translator.h"
#include "engine/chain/markup/url_parts.h"
#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

constexpr std::u16string_view kHttp = u"http://";

bool IsAsciiAlpha(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsAsciiDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The value of a start tag's attribute (empty when it has none).
struct AttributeValue {
  std::size_t start = 0;
  std::size_t length = 0;
};
// An absent attribute gives nullopt, while an attribute without a value gives a zero length at the
// attribute's end. Callers that need a real value must therefore test the length as well.
std::optional<AttributeValue> FindAttributeValue(std::u16string_view tag,
                                                 std::u16string_view name) {
  const std::optional<TagAttribute> found = FindAttribute(tag, name);
  if (!found) return std::nullopt;
  if (!found->has_value) return AttributeValue{found->end, 0};
  return AttributeValue{found->value_start, found->value_end - found->value_start};
}

// A scheme name (a letter, then letters, digits, "+", "-" or ".") and "://".
bool HasScheme(std::u16string_view url) {
  if (url.empty() || !IsAsciiAlpha(url[0])) return false;
  std::size_t i = 1;
  while (i < url.size() && (IsAsciiAlpha(url[i]) || IsAsciiDigit(url[i]) || url[i] == u'+' ||
                            url[i] == u'-' || url[i] == u'.'))
    ++i;
  return url.substr(i).starts_with(u"://");
}

bool StartsWithHttp(std::u16string_view text) {
  return text.size() >= kHttp.size() && EqualsIgnoreCase(text.substr(0, kHttp.size()), kHttp);
}

// The text made safe inside a quoted attribute value.
std::u16string EscapeAttribute(std::u16string_view text) {
  std::u16string escaped;
  for (const char16_t c : text) {
    switch (c) {
      case u'&':
        escaped += u"&amp;";
        break;
      case u'"':
        escaped += u"&quot;";
        break;
      case u'<':
        escaped += u"&lt;";
        break;
      case u'>':
        escaped += u"&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

HTMLStartOfBodyFilter::HTMLStartOfBodyFilter(Producer* upstream, const MarkupTags* tags,
                                             TokenAllocator* allocator, TokenTextStore* store)
    : Filter(upstream, allocator, store), tags_(tags) {}

// Replaces the earlier URL even when the new one is empty. InsertBase and RewriteBaseHref take an
// empty base_url_ as a sign to do nothing.
void HTMLStartOfBodyFilter::SetBaseURL(std::u16string_view url) {
  base_url_.clear();
  if (url.empty()) return;
  if (!HasScheme(url)) base_url_ = kHttp;
  base_url_ += url;
}

bool HTMLStartOfBodyFilter::Parses(Token token, MarkupKind* kind) const {
  if (!MarkupTags::IsMarkupToken(token)) return false;
  const std::u16string_view text = store_->Text(token);
  return !text.empty() && tags_->ParseMarkup(text, nullptr, kind);
}

bool HTMLStartOfBodyFilter::IsElement(Token token, std::u16string_view name) const {
  return tags_->IsElement(store_->Text(token), name);
}

// Whatever does not parse as markup, such as words and line breaks, counts as head content, so
// text alone never starts the body.
bool HTMLStartOfBodyFilter::IsHeadContent(Token token) const {
  if (!Parses(token)) return true;
  const TokenType type = TypeOf(token);
  if (type == token_type::kStartTag && IsElement(token, u"HTML")) return true;
  if ((type == token_type::kStartTag || type == token_type::kEndTag) && IsElement(token, u"HEAD"))
    return true;
  return tags_->CanContain(u"<HEAD>", token);
}

// The HEAD end tag needs its own test, since IsHeadContent accepts it. The BODY start tag and
// other markup that the head cannot contain start the body too.
bool HTMLStartOfBodyFilter::IsBodyStart(Token token) const {
  if (!Parses(token)) return false;
  const TokenType type = TypeOf(token);
  return (type == token_type::kEndTag && IsElement(token, u"HEAD")) ||
         (type == token_type::kStartTag && IsElement(token, u"BODY")) || !IsHeadContent(token);
}

Token HTMLStartOfBodyFilter::NewToken(TokenType type, std::u16string_view text) {
  const Token token = allocator_->NewToken(type);
  store_->Set(token, text);
  return token;
}

void HTMLStartOfBodyFilter::ReleaseHeld() {
  output_.insert(output_.end(), held_.begin(), held_.end());
  held_.clear();
}

// Writes straight to output_ and not through QueueToken, so that the element lands in front of the
// tokens still in held_. Once a BASE exists, a bare "#name" link would resolve against it and
// leave the shown page, hence the switch to rewriting anchors.
void HTMLStartOfBodyFilter::InsertBase() {
  if (base_url_.empty()) return;
  output_.push_back(NewToken(token_type::kNewline, u"\n"));
  output_.push_back(
      NewToken(token_type::kStartTag, u"<BASE href=\"" + EscapeAttribute(base_url_) + u"\">"));
  output_.push_back(NewToken(token_type::kNewline, u"\n"));
  rewrite_anchors_ = true;
}

// Goes through QueueToken like upstream tokens, so the text is held back or released by the same
// rules. If the text itself parses as body markup, it triggers the BASE insertion in front of it.
void HTMLStartOfBodyFilter::InsertText(const std::u16string& text) {
  QueueToken(NewToken(token_type::kNewline, u"\n"));
  QueueToken(NewToken(token_type::kStartTag, text));
  QueueToken(NewToken(token_type::kNewline, u"\n"));
}

void HTMLStartOfBodyFilter::QueueToken(Token token) {
  if (in_prologue_) {
    MarkupKind kind = MarkupKind::kReference;
    const bool parses = Parses(token, &kind);
    const std::u16string_view text = store_->Text(token);
    // Opening HTML and HEAD tags go out at once, which puts a later BASE after them and not
    // before.
    const bool opens_head = parses && kind == MarkupKind::kStartTag && !tags_->IsEmpty(text) &&
                            (IsElement(token, u"HTML") || IsElement(token, u"HEAD"));
    if (!parses || opens_head || tags_->IsDeclarationToken(token)) {
      output_.push_back(token);
      return;
    }
    in_prologue_ = false;
  }
  if (insertion_done_) {
    output_.push_back(token);
    return;
  }
  // The order is fixed: InsertBase fills output_ first, ReleaseHeld then appends the head, and the
  // token itself comes last. End of input releases the head without a BASE.
  if (IsBodyStart(token)) {
    InsertBase();
    insertion_done_ = true;
  }
  if (TypeOf(token) == token_type::kEOF) insertion_done_ = true;
  if (insertion_done_) {
    ReleaseHeld();
    output_.push_back(token);
  } else {
    held_.push_back(token);
  }
}

void HTMLStartOfBodyFilter::RewriteBaseHref(Token token) {
  const std::u16string_view text = store_->Text(token);
  if (base_url_.empty() || text.empty()) return;
  // The document's own HREF wins: the tag stays as it is, and base_url_ takes its value for the
  // frame sources that follow.
  if (const auto href = FindAttributeValue(text, u"HREF")) {
    base_url_ = std::u16string(text.substr(href->start, href->length));
    return;
  }
  std::u16string_view name;
  if (!tags_->ParseMarkup(text, &name, nullptr)) return;
  // Relies on the parsed name being a view into text, so that the pointer difference is its
  // offset. In "<BASE target=x>" the name starts at 1 and has 4 units, so HREF goes in at 5, ahead
  // of the target attribute.
  const std::size_t after_name = static_cast<std::size_t>(name.data() - text.data()) + name.size();
  std::u16string rewritten(text.substr(0, after_name));
  rewritten += u" HREF=\"" + EscapeAttribute(base_url_) + u"\"";
  rewritten += text.substr(after_name);
  store_->Set(token, rewritten);
  rewrite_anchors_ = true;
}

void HTMLStartOfBodyFilter::RewriteAnchor(Token token) {
  if (page_url_.empty()) return;
  const std::u16string_view text = store_->Text(token);
  const auto href = FindAttributeValue(text, u"HREF");
  if (!href || href->length == 0 || text[href->start] != u'#') return;
  std::u16string rewritten(text.substr(0, href->start));
  rewritten += EscapeAttribute(page_url_);
  rewritten += text.substr(href->start);
  store_->Set(token, rewritten);
}

void HTMLStartOfBodyFilter::RewriteFrameSource(Token token) {
  if (link_prefix_.empty()) return;
  const std::u16string_view text = store_->Text(token);
  const auto src = FindAttributeValue(text, u"SRC");
  if (!src || src->length == 0) return;
  const std::u16string_view value = text.substr(src->start, src->length);
  std::u16string rewritten(text.substr(0, src->start));
  rewritten += kHttp;
  rewritten += link_prefix_;
  if (value.size() > kHttp.size() && StartsWithHttp(value)) {
    std::u16string rest(text.substr(src->start + kHttp.size()));
    NormalizeURL(rest);
    rewritten += rest;
  } else {
    std::u16string rest(text.substr(src->start));
    NormalizeURL(rest);
    if (rest.starts_with(u'/')) {
      // The server of the base, port included, so that a page on another
      // port than 80 finds its frames.
      const URLParts base = SplitURL(base_url_);
      rewritten += URLAfterLastBar(base.host);
      if (base.port_given && base.port != 80) rewritten += u":" + IntToWString(base.port);
    } else {
      std::u16string_view base = base_url_;
      if (StartsWithHttp(base)) base.remove_prefix(kHttp.size());
      const std::size_t slash = base.rfind(u'/');
      if (slash != std::u16string_view::npos) rewritten += base.substr(0, slash);
    }
    if (!rewritten.ends_with(u'/') && !rest.starts_with(u'/')) rewritten += u'/';
    rewritten += rest;
  }
  store_->Set(token, rewritten);
}

// One call may pull many tokens, since QueueToken can put them all in held_ and leave output_
// empty.
Token HTMLStartOfBodyFilter::Produce() {
  while (output_.empty()) {
    const Token token = PullUpstream();
    // A start tag's name is parsed once; rewriting its text leaves the name.
    std::u16string_view name;
    if (TypeOf(token) == token_type::kStartTag &&
        tags_->ParseMarkup(store_->Text(token), &name, nullptr)) {
      if (EqualsIgnoreCase(name, u"FRAME") || EqualsIgnoreCase(name, u"IFRAME"))
        RewriteFrameSource(token);
      if (EqualsIgnoreCase(name, u"BASE")) {
        // The held head tokens came before this BASE tag and must leave before it. Setting
        // insertion_done_ keeps a second BASE from being inserted.
        ReleaseHeld();
        RewriteBaseHref(token);
        insertion_done_ = true;
      }
    }
    // Queued before the token that starts the body, and cleared so that it is inserted once.
    if (!body_start_text_.empty() && IsBodyStart(token)) {
      InsertText(body_start_text_);
      body_start_text_.clear();
    }
    if (rewrite_anchors_ && EqualsIgnoreCase(name, u"A")) RewriteAnchor(token);
    // Past the insertion, a token with nothing queued around it goes
    // straight on.
    if (!in_prologue_ && insertion_done_ && output_.empty() && after_body_text_.empty())
      return token;
    QueueToken(token);
    // Follows the first token that is not head content. The HEAD end tag starts the body but is
    // still head content, so this text waits for the next body markup, such as the BODY tag.
    if (!after_body_text_.empty() && !IsHeadContent(token)) {
      InsertText(after_body_text_);
      after_body_text_.clear();
    }
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

}  // namespace pellam::chain
