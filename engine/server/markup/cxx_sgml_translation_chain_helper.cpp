/*
 * Prepares the server's own stages for a markup translation and decides which markup scheme it
 * uses. The constructor builds the stages unconnected, and ConfigureChain later hands them to the
 * chain together with the scheme's location. MissingScheme can be asked beforehand whether that
 * scheme loads, and uses the same SchemeLocation, so both look in the same place.
 */
#include "engine/server/markup/cxx_sgml_translation_chain_helper.h"

#include <utility>

#include "engine/chain/markup/builtin_markup_schemes.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"

namespace pellam::engine {
namespace {

constexpr char kBuiltinHTMLScheme[] = "builtin://HTMLMarkup";
constexpr char kBuiltinHTMLSchemeName[] = "HTMLMarkup";

bool CarriesBuiltinScheme() {
  return chain::FindBuiltinMarkupScheme(kBuiltinHTMLSchemeName).has_value();
}

// The client's error object, and the summary of the last error reported.
class RememberingSchemeSink final : public chain::MarkupSchemeErrorSink {
 public:
  // Passes each report on to the client and keeps a copy of the last error's summary, which
  // MissingScheme returns as its reason.
  explicit RememberingSchemeSink(IDispatch* error_interface) : client_(error_interface) {}
  void LogError(int severity, int code, std::u16string_view argument,
                std::u16string_view summary) override {
    // Warnings are forwarded but not remembered, so one that follows an error does not replace its
    // text.
    if (severity == chain::kSeverityError) last_error_ = summary;
    client_.LogError(severity, code, argument, summary);
  }
  const std::u16string& last_error() const { return last_error_; }

 private:
  TranslationErrorSchemeSink client_;
  std::u16string last_error_;
};

}  // namespace

std::string CxXSGMLTranslationChainHelper::SchemeLocation(const ChainOptions& options) {
  if (options.html && CarriesBuiltinScheme()) return kBuiltinHTMLScheme;
  std::string location = ChainOptions::FindCatalogMarkupScheme(options.sgml_public_doc_type_id);
  if (location.empty() && options.html) location = kBuiltinHTMLScheme;
  return location;
}

std::u16string CxXSGMLTranslationChainHelper::MissingScheme(IDispatch* preferences,
                                                            IDispatch* error_interface) {
  // Tested before the style is read, so a style that cannot be read raises nothing here when the
  // scheme is built in.
  if (CarriesBuiltinScheme()) return {};
  const ChainOptions options = ChainOptions::Read(PreferencesAccessor(preferences));
  if (!options.html && !options.sgml) return {};
  const std::string location = SchemeLocation(options);
  if (location.empty()) {
    return u"No markup scheme is named for the document type '" +
           options.sgml_public_doc_type_id + u"'.";
  }
  // Loaded as the chain will load it; the scheme stays cached for the run.
  chain::SGMLMarkupTags tags;
  // Tags and store are scratch space; only the outcome of the load and its reports matter.
  chain::TokenTextStore store;
  RememberingSchemeSink errors(error_interface);
  if (chain::MarkupSchemeLoader().Load(tags, location, &store, &errors)) return {};
  return errors.last_error();
}

// The three stages start with a null upstream and take the addresses of the base's allocator and
// stores, which exist by then because the base is constructed first. The options are read once
// here, so later changes to the style do not affect this translation.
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
  // Lets the filter pass on start tags it sees early; without this link attribute values would be
  // translated only when the chain reaches them.
  translation_filter_.ForeseeTagsFor(&tag_translator_);
}

// The chain receives pointers to members of this object, which keeps owning the stages, so it must
// outlive the chain's use of them.
void CxXSGMLTranslationChainHelper::ConfigureChain(chain::SGMLTranslationChain& chain) {
  chain.SetSentenceEnder(&sentence_ender_);
  chain.SetTranslationFilter(&translation_filter_);
  chain.SetTagTranslator(&tag_translator_);
  chain.SetMarkupSchemeURL(SchemeLocation(options_));
}

std::u16string CxXSGMLTranslationChainHelper::GetBaseURL() const {
  return options_.html ? options_.html_base_url : std::u16string();
}

}  // namespace pellam::engine
