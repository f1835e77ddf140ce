// The owner of one markup translation in the engine server: the markup chain
// with the engine-backed stages (sentence ender, translation filter, tag
// translator), the style's markup scheme (SchemeLocation) and, under "HTML",
// the base URL "HTMLBaseURL". Problems of the markup scheme go to the
// client's error object.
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

  // Where the markup scheme of a style with `options` is found: under
  // "HTML" the program's built-in HTML scheme when it carries one; else the
  // scheme the user's SGML catalog names for "SGMLPublicDocTypeID", and
  // under "HTML", when the catalog names none, the built-in location, which
  // then names what is missing; empty when nothing names a scheme.
  static std::string SchemeLocation(const ChainOptions& options);
  // A program that carries no built-in scheme translates markup only with a
  // scheme found elsewhere: for a markup style (HTML or SGML) it loads the
  // style's scheme (problems reported to `error_interface` as the chain's
  // load reports them) and gives why it cannot be found; empty when it is
  // found, the style is no markup style or the program carries its own
  // (then the style is not read). Raises what reading the style raises.
  static std::u16string MissingScheme(IDispatch* preferences, IDispatch* error_interface);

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
