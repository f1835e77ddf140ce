// The owner of one markup translation in the engine server: the markup chain
// with the engine-backed stages (sentence ender, translation filter, tag
// translator), the style's markup scheme (the built-in HTML scheme when
// "HTML" is set, else the scheme the SGML catalog names for
// "SGMLPublicDocTypeID") and, under "HTML", the base URL "HTMLBaseURL".
// Problems of the markup scheme go to the client's error object.
//
// Constructed, Run once and destroyed on the worker thread of a background
// translation; RequestStop may come from any thread while it is alive.
#pragma once

#include <string>
#include <vector>

#include "common/style/preferences_accessor.h"
#include "engine/chain/output/sgml_translation_chain_helper.h"
#include "engine/server/markup/cxx_sentence_ender.h"
#include "engine/server/markup/cxx_tag_translator.h"
#include "engine/server/markup/cxx_translation_filter.h"
#include "engine/server/markup/translation_error_scheme_sink.h"

namespace pellam::engine {

class CxXSGMLTranslationChainHelper final : public chain::SGMLTranslationChainHelper {
 public:
  // Reads the style's chain options; raises what reading them raises and
  // what the base raises for a source that is none.
  CxXSGMLTranslationChainHelper(IDispatch* source, IDispatch* preferences, IDispatch* sink,
                                IDispatch* progress, std::vector<std::u16string> context,
                                IDispatch* error_interface);

 protected:
  void ConfigureChain(chain::SGMLTranslationChain& chain) override;
  std::u16string GetBaseURL() const override;
  chain::MarkupSchemeErrorSink* SchemeErrorSink() override { return &scheme_errors_; }

 private:
  ChainOptions options_;
  TranslationErrorSchemeSink scheme_errors_;
  CxXSentenceEnder sentence_ender_;
  CxXTranslationFilter translation_filter_;
  CxXTagTranslator tag_translator_;
};

}  // namespace pellam::engine
