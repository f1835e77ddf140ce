/*
 * Translates the sentences of a markup document while the chain is still reading ahead. Foresee
 * queues a sentence for the example search and for the translation thread, and Translate later
 * takes the finished result or translates on the spot. Start tags seen early go to the tag
 * translator. Both threads translate through TranslateHere, so its adjustments to the word records
 * hold for either.
 */
#include "engine/server/markup/cxx_translation_filter.h"

#include "common/errors/engine_library_error.h"
#include "common/languages/chinese_script.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/simple_piggy_translate_helper_with_progress.h"

namespace pellam::engine {

// The arguments of ahead_ read search_ahead_, so that member must be initialised first. Without
// the example search the batch is 0: no sentence waits for one, and only kExampleSentencesAhead
// sentences are gathered.
CxXTranslationFilter::CxXTranslationFilter(chain::Producer* upstream,
                                           chain::TokenAllocator* allocator,
                                           chain::TokenTextStore* store,
                                           chain::WordAnnotationStore* annotations,
                                           const chain::MarkupTags* tags, IDispatch* preferences,
                                           IDispatch* error_interface)
    : SGMLTranslationFilter(upstream, allocator, store, annotations, tags),
      preferences_(preferences),
      error_interface_(error_interface),
      search_ahead_(CxXEngineLock::SearchesExamplesAhead()),
      // A sentence waits for the example search's batch it is asked in to
      // fill before it is translated.
      ahead_([this](std::u16string_view text, std::u16string& translation,
                    WordAlignments& words) { TranslateHere(text, translation, words); },
             search_ahead_ ? CxXEngineLock::kExampleSearchBatch : 0) {
  // Enough sentences ahead to keep the example search's threads busy, and
  // beyond them those the translation thread leaves until the search's
  // batches are full; the translation thread is woken a few sentences at a
  // time.
  GatherAhead(CxXEngineLock::kExampleSentencesAhead +
              (search_ahead_ ? CxXEngineLock::kExampleSearchBatch : 0));
}

// The search gets only the core that SplitSentence finds, while the whole text is posted for
// translation. It is asked first, so the search is requested before the translation thread can
// pick the sentence up.
void CxXTranslationFilter::Foresee(std::u16string_view text) {
  if (search_ahead_)
    CxXEngineLock::SearchExamplesAhead(SimplePiggyTranslateHelper::SplitSentence(text).core);
  ahead_.Post(std::u16string(text));
}

void CxXTranslationFilter::Discard(WordAlignments words) {
  ahead_.Discard(std::move(words));
}

void CxXTranslationFilter::ForeseeMarkup(std::u16string_view tag) {
  if (tag_translator_ != nullptr) tag_translator_->Foresee(tag);
}

// Also counts a target that is merely the source in the other Chinese script. The length test
// comes first, so a source of 4 characters and a target of 5 are told apart without taking the
// engine lock.
bool CxXTranslationFilter::WrittenAsSource(std::u16string_view source,
                                           std::u16string_view target) const {
  if (SGMLTranslationFilter::WrittenAsSource(source, target)) return true;
  if (source.size() != target.size() || !EngineLockProfile().script_converters) return false;
  try {
    CxXEngineLock guard(preferences_.Get());
    return guard.ConvertScript(source, kTraditionalChinese) == target ||
           guard.ConvertScript(source, kSimplifiedChinese) == target;
  } catch (const EngineDLLNotFound&) {
    return false;  // no converters: nothing was converted either
  } catch (const EngineError&) {
    return false;
  }
}

// Take fails for a sentence that has no result ahead; it is then translated on the calling thread.
void CxXTranslationFilter::Translate(std::u16string_view text, std::u16string& translation,
                                     WordAlignments& words) {
  if (!ahead_.Take(text, translation, words)) TranslateHere(text, translation, words);
}

void CxXTranslationFilter::TranslateHere(std::u16string_view text, std::u16string& translation,
                                         WordAlignments& words) {
  SimplePiggyTranslateHelperWithProgress helper(nullptr, nullptr, preferences_.Get(),
                                                error_interface_.Get());
  helper.TranslateSentenceWithInfo(text, translation, words);
  // Builds whose profile has no dictionary data for markup keep their word records, but with
  // dictionary ID and word length set to zero.
  if (!EngineLockProfile().markup_dictionary_data) {
    for (WordAlignment& word : words) {
      word.SetDictID(0);
      word.SetDictWordLen(0);
    }
  }
}

}  // namespace pellam::engine
