// The memory of which elements were open around every source token, so that
// markup can be rebuilt around translated words. Records each token in
// arrival order with the element open when it arrived, keeps the open
// elements under the scheme's CANCONTAIN, REQUIREDCONTAINERS and EMPTY rules
// (an end tag closes its start tag and the elements between them, but for
// inline ones that may contain it, which go on outside it as they were
// misnested; start tags close nothing; empty markup encloses nothing),
// remembers which end tag closed which start tag, and which closed an
// element that had none of its own, and attaches markup that encloses no
// text (an end tag that closes nothing included) to the next non-blank token
// so that it is neither lost nor moved.
//
// Each recorded token knows its open chain as a link to the innermost open
// element's record, so a question about one token or one end tag takes time
// in proportion to what it changes, not to the depth of the nesting.
//
// Borrows markup tags, text store and allocator. Used only by the thread
// that steps its chain. The records of tokens are kept until ForgetBefore
// lets go of a written sentence's, those of elements until the store is
// destroyed or LoadContext; tokens whose texts the store lacks open and
// close nothing.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/chain/markup/markup_tags.h"
#include "engine/chain/token_allocator.h"
#include "engine/chain/token_text_store.h"

namespace pellam::chain {

class MarkupStateStore {
  struct Record;

 public:
  // Names one open chain: tokens whose keys are equal have equal open chains.
  // Valid while the store lives and until LoadContext; null: the empty chain.
  using ChainKey = const Record*;

  MarkupStateStore(const MarkupTags* tags, TokenTextStore* store, TokenAllocator* allocator);
  MarkupStateStore(const MarkupStateStore&) = delete;
  MarkupStateStore& operator=(const MarkupStateStore&) = delete;

  void Add(Token token);

  // The tokens of the elements open when `token` arrived, outermost first,
  // the token itself excluded; false (and empty) when it was never recorded.
  bool GetOpenChain(Token token, std::vector<Token>& chain) const;
  // The key of that chain; false when `token` was never recorded.
  bool GetOpenChainKey(Token token, ChainKey& key) const {
    const auto found = FindLatest(token);
    if (found == history_.cend()) return false;
    key = found->enclosing;
    return true;
  }
  // The tokens of a chain, outermost first.
  std::vector<Token> ChainOf(ChainKey key) const;
  // The innermost element of a chain, and the chain around it.
  static Token InnermostOf(ChainKey key);
  static ChainKey EnclosingOf(ChainKey key);
  // Whether `element` is one of the chain's elements.
  static bool Contains(ChainKey key, Token element);
  // The chain two chains share, and the tokens of each below it, outermost
  // first.
  static ChainKey Diverge(ChainKey from, ChainKey to, std::vector<Token>& from_only,
                          std::vector<Token>& to_only);
  // The end tag recorded as closing a start tag.
  bool GetTokenState(Token start_tag, Token& end_tag) const;
  // The end tag of an enclosing element that closed `start_tag`, when the
  // input gave it no end tag of its own.
  bool GetImpliedCloser(Token start_tag, Token& end_tag) const;
  // The markup attached to a token.
  bool GetAttachment(Token token, Token& attached) const;
  // The attachment chain t1..tn of a token: tn attached to it, tn-1 to tn, and
  // so on; false (and empty) when nothing is attached.
  bool GetAttachmentChain(Token token, std::vector<Token>& chain) const {
    chain.clear();
    return IsAttached(SerialOf(token)) && FollowAttachmentChain(token, chain);
  }
  // Drops every end tag and, for each, the latest earlier token it closed.
  void RemoveClosedPairs(std::vector<Token>& tokens) const;
  // Sets `tokens` to the tokens recorded before `token`, back to the last
  // "EndOfSentence"; empty when `token` was never recorded.
  void TokensSinceSentenceEnd(Token token, std::vector<Token>& tokens) const;
  // Calls `visit` with those tokens, latest first, until it returns false.
  template <typename Visit>
  void VisitBackFrom(Token token, Visit visit) const {
    auto it = FindLatest(token);
    if (it == history_.cend()) return;
    while (it != history_.cbegin()) {
      --it;
      if (TypeOf(it->token) == token_type::kEndOfSentence || !visit(it->token)) return;
    }
  }
  // The open chain of the current element and the element itself, then an
  // empty "Word" unless markup waits for attachment.
  std::vector<Token> GetOpenElements();
  // The texts of GetOpenElements without their leading white space.
  std::vector<std::u16string> SerializeOpenElements();
  // Rebuilds the state from strings made by SerializeOpenElements.
  void LoadContext(const std::vector<std::u16string>& strings);
  // Lets go of the records of the tokens recorded before the sentence end
  // `end`: nothing is asked about them any more (GetOpenChain and
  // TokensSinceSentenceEnd no longer know them), and their room is freed,
  // with the look-up room of serials below every remaining record's, once
  // they are as many as the records kept. The elements they
  // opened are kept, with what is known of their ends and attachments.
  void ForgetBefore(Token end);

 private:
  // An element: its start token, the element it was opened in.
  struct Record {
    Token token;
    const Record* enclosing;
    // Records in the chain, this one included.
    std::size_t depth;
  };
  // A recorded token, the element it arrived in, and the element it opened.
  struct Entry {
    Token token;
    const Record* enclosing;
    const Record* opened;
  };
  // One block: an entry is found by its index. ForgetBefore only marks the
  // entries before the written sentence as let go of; they are taken out
  // once they are as many as those kept, so that sentences read far ahead
  // are not moved and looked over at each sentence written.
  using History = std::vector<Entry>;
  // Opens an element of `token` inside the current one.
  const Record* Open(Token token);
  // Whether a walk back of AttachEmptyMarkup may still change what is
  // attached to or at `token`, already walked over once.
  bool MayAttachAgain(Token token) const;

  std::u16string_view TextOf(Token token) const;
  // The markup kind of a token with a stored markup text.
  bool KindOf(Token token, MarkupKind& kind) const;
  bool IsOpeningStartTag(Token token) const;
  bool IsStructural(Token token) const;
  bool IsBlank(Token token) const;
  void Append(Token token, const Record* opened = nullptr);
  History::const_iterator FindLatest(Token token) const {
    const std::size_t page = SerialOf(token) >> kPageBits;
    if (page >= latest_.size() || !latest_[page]) return history_.cend();
    const std::uint32_t position = (*latest_[page])[SerialOf(token) & ((1u << kPageBits) - 1)];
    return position == 0 || position - 1 < live_ ? history_.cend() : At(position - 1);
  }
  // The history entry at an absolute position.
  History::const_iterator At(std::size_t position) const {
    return history_.cbegin() + static_cast<std::ptrdiff_t>(position - forgotten_);
  }
  void HandleEndTag(Token end_tag);
  // Whether an element open inside one that `end_text` closes goes on
  // outside it.
  bool StaysOpenPast(Token inner, std::u16string_view end_text) const;
  // Ends `closed` and what was opened inside it at `end_tag`.
  void CloseUpTo(const Record* closed, Token end_tag);
  void AttachEmptyMarkup(const Record* start);
  // Attaches `token` (at `at`) to the first non-blank token after it, or
  // makes it pending.
  void AttachToNext(History::const_iterator at);
  // Attaches `markup` to the token of serial `carrier`, unless something is
  // attached to it already.
  void Attach(Serial carrier, Token markup);
  // Whether something is attached to the token of `serial`: a test of one
  // bit, as nearly every token asked about has nothing attached.
  bool IsAttached(Serial serial) const {
    const std::size_t page = serial >> kPageBits;
    return page < attached_.size() && attached_[page] &&
           attached_[page]->test(serial & ((std::size_t{1} << kPageBits) - 1));
  }
  // GetAttachmentChain past that test, into an empty `chain`.
  bool FollowAttachmentChain(Token token, std::vector<Token>& chain) const;

  const MarkupTags* tags_;
  TokenTextStore* store_;
  History history_;
  // Entries taken out by ForgetBefore: the absolute position of the first
  // entry in the history.
  std::size_t forgotten_ = 0;
  // The absolute position of the first entry not let go of.
  std::size_t live_ = 0;
  // The absolute position in the history of the latest entry of each serial,
  // plus one (0: none), in pages of consecutive serials made when first
  // needed, so that a look-up does not walk the whole document.
  static constexpr std::size_t kPageBits = 12;
  using LatestPage = std::array<std::uint32_t, std::size_t{1} << kPageBits>;
  std::vector<std::unique_ptr<LatestPage>> latest_;
  // Pages below this one were let go of by ForgetBefore: all their serials'
  // entries were forgotten. A later token with a serial among them makes its
  // page again, noted in revived_ so that it is let go of in its turn.
  std::size_t released_pages_ = 0;
  std::vector<std::size_t> revived_;
  std::unordered_map<Serial, Token> end_tags_;
  std::unordered_map<Serial, Token> implied_closers_;
  std::unordered_map<Serial, Token> attachments_;
  // Which serials have an attachment, one bit each in pages of consecutive
  // serials, so that asking about a token without one (nearly every token)
  // costs no hash look-up.
  using AttachedPage = std::bitset<std::size_t{1} << kPageBits>;
  std::vector<std::unique_ptr<AttachedPage>> attached_;
  // Every element opened, and those that went on past the end of an element
  // they were opened in, opened again outside it; they stay where they are.
  std::deque<Record> elements_;
  // The absolute positions of the entries since the last one that ends the
  // walk of AttachEmptyMarkup that a walk may still have to look at, oldest
  // first: those not walked over yet, and opening start tags whose end is
  // not known yet.
  std::vector<std::size_t> unwalked_;
  Token pending_ = 0;
  const Record* current_ = nullptr;
  TokenAllocator* allocator_;
};

}  // namespace pellam::chain
