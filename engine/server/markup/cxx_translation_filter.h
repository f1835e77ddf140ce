// The translation filter of the engine server's markup chain: each
// sentence's text goes through the plain sentence loop's translation under
// the engine lock (white space at its edges kept, the example sentences
// tried first), with its word records (their dictionary and dictionary word
// length 0 in a build whose markup carries no dictionary data). The filter
// gathers up to 32 sentences ahead of the one it produces: they are
// translated meanwhile on a thread of the filter's own (TranslationsAhead),
// in document order, and where the example sentences are searched (in
// another process, a round trip each) their searches are started as well.
//
// Holds references to the style and the client's error object (which may be
// null). Runs on the thread that steps its chain; a sentence the engine fails
// on passes through untranslated and is reported to the client, any other
// failure passes out of Produce.
#pragma once

#include <string>
#include <string_view>

#include "engine/chain/markup/sgml_translation_filter.h"
#include "engine/server/markup/cxx_tag_translator.h"
#include "engine/server/markup/translations_ahead.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine {

class CxXTranslationFilter final : public chain::SGMLTranslationFilter {
 public:
  CxXTranslationFilter(chain::Producer* upstream, chain::TokenAllocator* allocator,
                       chain::TokenTextStore* store, chain::WordAnnotationStore* annotations,
                       const chain::MarkupTags* tags, IDispatch* preferences,
                       IDispatch* error_interface);

  // The tag translator the element markup gathered is shown to, so that it
  // translates their values ahead; null for none.
  void ForeseeTagsFor(CxXTagTranslator* tag_translator) { tag_translator_ = tag_translator; }

 protected:
  void Translate(std::u16string_view text, std::u16string& translation,
                 WordAlignments& words) override;
  // Starts the translation of a text to be emitted soon, and its
  // example-sentence search.
  void Foresee(std::u16string_view text) override;
  // The word records go back to the thread that made them.
  void Discard(WordAlignments words) override;
  // Shows the tag to the tag translator, when one was given.
  void ForeseeMarkup(std::u16string_view tag) override;
  // Also takes the source written in the other Chinese script, character by
  // character, as the build's script conversions write what the engine
  // passes through.
  bool WrittenAsSource(std::u16string_view source, std::u16string_view target) const override;

 private:
  // The translation of `text` on the calling thread.
  void TranslateHere(std::u16string_view text, std::u16string& translation, WordAlignments& words);

  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> error_interface_;
  const bool search_ahead_;  // whether the example sentences are searched ahead
  CxXTagTranslator* tag_translator_ = nullptr;
  TranslationsAhead ahead_;  // last: its thread ends before the members it uses go
};

}  // namespace pellam::engine
