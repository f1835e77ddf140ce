#include "engine/server/markup/cxx_tag_translator.h"

#include "engine/server/simple_piggy_translate_helper_with_progress.h"

namespace pellam::engine {

CxXTagTranslator::CxXTagTranslator(chain::Producer* upstream, const chain::MarkupTags* tags,
                                   chain::TokenAllocator* allocator, chain::TokenTextStore* store,
                                   IDispatch* preferences, IDispatch* error_interface)
    : HTMLTagTranslator(upstream, tags, allocator, store),
      preferences_(preferences),
      error_interface_(error_interface) {}

std::u16string CxXTagTranslator::TranslateText(std::u16string_view text) {
  SimplePiggyTranslateHelperWithProgress helper(nullptr, nullptr, preferences_.Get(),
                                                error_interface_.Get());
  std::u16string translation;
  WordAlignments words;
  helper.TranslateSentenceWithInfo(text, translation, words);
  return translation;
}

}  // namespace pellam::engine
