// The tag translator of the engine server's markup chain: attribute values
// (TITLE, ALT, ...) are translated like sentences, under the engine lock, with
// the plain sentence loop's translation; their word records are not kept.
//
// Holds references to the style and the client's error object (which may be
// null). Runs on the thread that steps its chain; a value the engine fails on
// stays untranslated and is reported to the client, any other failure passes
// out of Produce.
#pragma once

#include "engine/chain/markup/html_tag_translator.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine {

class CxXTagTranslator final : public chain::HTMLTagTranslator {
 public:
  CxXTagTranslator(chain::Producer* upstream, const chain::MarkupTags* tags,
                   chain::TokenAllocator* allocator, chain::TokenTextStore* store,
                   IDispatch* preferences, IDispatch* error_interface);

 protected:
  std::u16string TranslateText(std::u16string_view text) override;

 private:
  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> error_interface_;
};

}  // namespace pellam::engine
