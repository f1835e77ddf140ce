// The translation filter of the engine server's markup chain: each
// sentence's text goes through the plain sentence loop's translation under
// the engine lock (white space at its edges kept, the example sentences
// tried first), with its word records (their dictionary and dictionary word
// length 0 in a build whose markup carries no dictionary data). Where the
// example sentences are searched (in another process, a round trip each),
// the filter gathers up to 32 sentences ahead and starts their searches
// while it translates.
//
// Holds references to the style and the client's error object (which may be
// null). Runs on the thread that steps its chain; a sentence the engine fails
// on passes through untranslated and is reported to the client, any other
// failure passes out of Produce.
#pragma once

#include "engine/chain/markup/sgml_translation_filter.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine {

class CxXTranslationFilter final : public chain::SGMLTranslationFilter {
 public:
  CxXTranslationFilter(chain::Producer* upstream, chain::TokenAllocator* allocator,
                       chain::TokenTextStore* store, chain::WordAnnotationStore* annotations,
                       const chain::MarkupTags* tags, IDispatch* preferences,
                       IDispatch* error_interface);

 protected:
  void Translate(std::u16string_view text, std::u16string& translation,
                 WordAlignments& words) override;
  // Starts the example-sentence search of a text to be translated soon.
  void Foresee(std::u16string_view text) override;

 private:
  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> error_interface_;
  const bool search_ahead_;  // whether the example sentences are searched ahead
};

}  // namespace pellam::engine
