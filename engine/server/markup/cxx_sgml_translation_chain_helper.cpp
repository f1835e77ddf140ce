#include "engine/server/markup/cxx_sgml_translation_chain_helper.h"

#include <utility>

namespace pellam::engine {
namespace {

constexpr char kBuiltinHTMLScheme[] = "builtin://HTMLMarkup";

}  // namespace

CxXSGMLTranslationChainHelper::CxXSGMLTranslationChainHelper(IDispatch* source,
                                                             IDispatch* preferences,
                                                             IDispatch* sink, IDispatch* progress,
                                                             std::vector<std::u16string> context,
                                                             IDispatch* error_interface)
    : SGMLTranslationChainHelper(source, sink, progress, std::move(context)),
      options_(ChainOptions::Read(PreferencesAccessor(preferences))),
      scheme_errors_(error_interface),
      sentence_ender_(nullptr, &allocator_, &store_),
      translation_filter_(nullptr, &allocator_, &store_, &annotations_, &tags_, preferences,
                          error_interface),
      tag_translator_(nullptr, &tags_, &allocator_, &store_, preferences, error_interface) {
  // A source that delivers whole sentences has them cut already.
  sentence_ender_.set_enabled(!SourceHasSentences());
  translation_filter_.ForeseeTagsFor(&tag_translator_);
}

void CxXSGMLTranslationChainHelper::ConfigureChain(chain::SGMLTranslationChain& chain) {
  chain.SetSentenceEnder(&sentence_ender_);
  chain.SetTranslationFilter(&translation_filter_);
  chain.SetTagTranslator(&tag_translator_);
  chain.SetMarkupSchemeURL(
      options_.html ? std::string(kBuiltinHTMLScheme)
                    : ChainOptions::FindCatalogMarkupScheme(options_.sgml_public_doc_type_id));
}

std::u16string CxXSGMLTranslationChainHelper::GetBaseURL() const {
  return options_.html ? options_.html_base_url : std::u16string();
}

}  // namespace pellam::engine
