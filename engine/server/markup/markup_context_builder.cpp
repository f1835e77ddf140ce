#include "engine/server/markup_context_builder.h"

#include "engine/chain/producer_from_translation_source.h"
#include "engine/chain/sgml_state_chain.h"
#include "engine/server/hresult_exception.h"
#include "engine/server/preferences_accessor.h"
#include "engine/server/translation_error_scheme_sink.h"

namespace pellam::engine {

std::vector<std::u16string> BuildMarkupContext(IDispatch* preferences, IDispatch* source,
                                               IDispatch* error_interface,
                                               const std::vector<std::u16string>& initial) {
  const ChainOptions options = ChainOptions::Read(PreferencesAccessor(preferences));
  if (!options.html && !options.sgml) return {};
  TranslationErrorSchemeSink errors(error_interface);
  chain::ProducerFromITranslationSource head(source, nullptr, false);
  if (options.html) return chain::RunHTMLStateChain(head, &errors, initial);
  const std::string scheme = ChainOptions::FindCatalogMarkupScheme(options.sgml_public_doc_type_id);
  return chain::RunSGMLStateChain(head, scheme, &errors, initial);
}

}  // namespace pellam::engine
