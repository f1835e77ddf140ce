// Prepares an HTML document for being shown at another address than its own:
// inserts a BASE element pointing at the base URL into the head (right after
// the HTML and HEAD start tags, before the rest of the head), keeps a BASE
// element the document already has consistent with that URL, and, for the
// web-page translator, inserts given texts at the start of the body,
// rewrites in-page anchors and routes frame sources through a link prefix.
//
// The head's tokens are held back until the token that starts the body, a
// BASE start tag or the end of input shows whether a BASE element goes
// before them; the element is inserted at most once. URLs written into
// attributes are quoted, with "&", "<", ">" and quotation marks escaped.
//
// Borrows upstream, markup tags, allocator and store. Runs on the thread that
// steps its chain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/filter.h"
#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class HTMLStartOfBodyFilter final : public Filter {
 public:
  HTMLStartOfBodyFilter(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator,
                        TokenTextStore* store);

  // An empty URL inserts nothing. A URL that begins with a scheme and "://"
  // is kept as it is; any other gets "http://" in front.
  void SetBaseURL(std::u16string_view url);
  const std::u16string& base_url() const { return base_url_; }
  void SetBodyStartText(std::u16string text) { body_start_text_ = std::move(text); }
  void SetAfterBodyText(std::u16string text) { after_body_text_ = std::move(text); }
  void SetPageURL(std::u16string url) { page_url_ = std::move(url); }
  void SetLinkPrefix(std::u16string first, std::u16string second) {
    link_prefix_ = std::move(first) + second;
  }

  Token Produce() override;

 private:
  bool Parses(Token token, MarkupKind* kind = nullptr) const;
  bool IsElement(Token token, std::u16string_view name) const;
  bool IsHeadContent(Token token) const;
  bool IsBodyStart(Token token) const;
  void QueueToken(Token token);
  void InsertBase();
  void InsertText(const std::u16string& text);
  void ReleaseHeld();
  Token NewToken(TokenType type, std::u16string_view text);
  void RewriteBaseHref(Token token);
  void RewriteAnchor(Token token);
  void RewriteFrameSource(Token token);

  const MarkupTags* tags_;
  std::u16string body_start_text_;
  std::u16string after_body_text_;
  std::u16string base_url_;
  std::u16string page_url_;
  std::u16string link_prefix_;
  bool in_prologue_ = true;
  bool insertion_done_ = false;
  bool rewrite_anchors_ = false;
  std::vector<Token> held_;
  TokenQueue output_;
};

}  // namespace pellam::chain
