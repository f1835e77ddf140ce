/*
 * Translates attribute values, ahead of time where possible. Foresee posts a tag's values to a
 * worker, and TranslateText later collects the result or does the work itself. Both paths end in
 * TranslateHere, so a value is translated the same way on either thread.
 */
#include "engine/server/markup/cxx_tag_translator.h"

#include "engine/server/simple_piggy_translate_helper_with_progress.h"

namespace pellam::engine {

CxXTagTranslator::CxXTagTranslator(chain::Producer* upstream, const chain::MarkupTags* tags,
                                   chain::TokenAllocator* allocator, chain::TokenTextStore* store,
                                   IDispatch* preferences, IDispatch* error_interface)
    : HTMLTagTranslator(upstream, tags, allocator, store),
      preferences_(preferences),
      error_interface_(error_interface) {}

void CxXTagTranslator::Foresee(std::u16string_view tag) {
  ValuesToTranslate(tag, values_);
  if (values_.empty()) return;
  // The worker is created only once there is a value, so a document without translatable
  // attributes starts no thread.
  if (!ahead_) {
    ahead_ = std::make_unique<TranslationsAhead>(
        [this](std::u16string_view text, std::u16string& translation, WordAlignments&) {
          translation = TranslateHere(text);
        });
  }
  // Posted as owned copies, since values_ holds only views and is reused for the next tag.
  for (const std::u16string_view value : values_) ahead_->Post(std::u16string(value));
}

std::u16string CxXTagTranslator::TranslateText(std::u16string_view text) {
  std::u16string translation;
  WordAlignments words;
  if (ahead_ && ahead_->Take(text, translation, words)) return translation;
  return TranslateHere(text);
}

// May run on the worker and on the chain's thread, so each call builds its own helper and results.
std::u16string CxXTagTranslator::TranslateHere(std::u16string_view text) {
  SimplePiggyTranslateHelperWithProgress helper(nullptr, nullptr, preferences_.Get(),
                                                error_interface_.Get());
  std::u16string translation;
  WordAlignments words;
  helper.TranslateSentenceWithInfo(text, translation, words);
  return translation;
}

}  // namespace pellam::engine
