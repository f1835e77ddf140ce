// The state chain: runs a text through the front of the markup chain (SGML
// tokenizer, reference substitution, element state recording) without
// translating it, to learn which elements are still open at its end. The
// strings it returns are the translation context a piecewise translation
// hands to its next piece, which starts its own chain from that state.
//
// A chain is built for one run on the calling thread and owns its allocator,
// text store, markup tags and tracker; it borrows the head producer (given
// the chain's allocator and store on construction) and the error sink.
// Scheme problems go to the error sink and leave the tags empty or partial;
// the run goes on. Exceptions of the head producer pass through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/markup/html_ref_substituter.h"
#include "engine/chain/markup/html_state_recorder.h"
#include "engine/chain/markup/markup_scheme_error_sink.h"
#include "engine/chain/markup/markup_state_store.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/terminal_consumer.h"

namespace pellam::chain {

class SGMLStateChain {
 public:
  // `location` names the markup scheme as the loader takes it ("file:///...",
  // "builtin://..."); empty leaves the tags empty. `errors` may be null.
  SGMLStateChain(Producer* head, std::string_view location, MarkupSchemeErrorSink* errors);
  SGMLStateChain(const SGMLStateChain&) = delete;
  SGMLStateChain& operator=(const SGMLStateChain&) = delete;

  // Fills the markup tags from the scheme location (through the process-wide
  // scheme cache).
  void LoadMarkupScheme();
  // Pulls every token of the text through the chain.
  void Run();
  MarkupStateStore& tracker() { return tracker_; }

 private:
  // Pulls one token per Step; false once the end token has passed.
  class NullConsumer final : public TerminalConsumer {
   public:
    explicit NullConsumer(Producer* upstream) : TerminalConsumer(upstream) {}
    bool Step() override;
  };

  TokenAllocator allocator_;
  TokenTextStore store_;
  SGMLMarkupTags tags_;
  MarkupStateStore tracker_;
  SGMLTokenizer tokenizer_;
  HTMLRefSubstituter substituter_;
  HTMLStateRecorder recorder_;
  NullConsumer consumer_;
  std::string location_;
  MarkupSchemeErrorSink* errors_;
};

// The open elements at the end of the text read by `head`, under the scheme
// at `location`, starting from the state of `previous` (strings of an earlier
// run): their texts outermost first, then an empty string unless text-less
// markup waits to be attached. Empty when no element is open.
std::vector<std::u16string> RunSGMLStateChain(Producer& head, std::string_view location,
                                              MarkupSchemeErrorSink* errors,
                                              const std::vector<std::u16string>& previous);
// The same under the built-in HTML scheme.
std::vector<std::u16string> RunHTMLStateChain(Producer& head, MarkupSchemeErrorSink* errors,
                                              const std::vector<std::u16string>& previous);

}  // namespace pellam::chain
