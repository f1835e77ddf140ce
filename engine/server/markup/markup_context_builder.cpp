/*
 * Picks the state chain by the style's options, HTML or SGML, and runs it over the client's source
 * from the initial context, with scheme problems going to the client's error object.
 */
#include "engine/server/markup/markup_context_builder.h"

#include "common/style/preferences_accessor.h"
#include "engine/chain/markup/sgml_state_chain.h"
#include "engine/chain/source/producer_from_translation_source.h"
#include "engine/server/markup/translation_error_scheme_sink.h"
#include "platform/com/com_guard.h"

namespace pellam::engine {

std::vector<std::u16string> BuildMarkupContext(IDispatch* preferences, IDispatch* source,
                                               IDispatch* error_interface,
                                               const std::vector<std::u16string>& initial) {
  const ChainOptions options = ChainOptions::Read(PreferencesAccessor(preferences));
  // A plain style returns before the source is wrapped, and the strings in initial are dropped
  // too.
  if (!options.html && !options.sgml) return {};
  TranslationErrorSchemeSink errors(error_interface);
  chain::ProducerFromITranslationSource head(source, nullptr, false);
  // HTML is tested first, so a style with both options set does no catalog lookup.
  if (options.html) return chain::RunHTMLStateChain(head, &errors, initial);
  const std::string scheme = ChainOptions::FindCatalogMarkupScheme(options.sgml_public_doc_type_id);
  return chain::RunSGMLStateChain(head, scheme, &errors, initial);
}

}  // namespace pellam::engine
