// The tag translator of the engine server's markup chain: attribute values
// (TITLE, ALT, ...) are translated like sentences, under the engine lock, with
// the plain sentence loop's translation; their word records are not kept.
//
// The values of the start tags the chain will reach can be foreseen: they
// are then translated meanwhile on a thread of the translator's own
// (TranslationsAhead, started with the first value), in the order foreseen.
// A value not foreseen, or foreseen out of order, is translated when it is
// reached.
//
// Holds references to the style and the client's error object (which may be
// null). Runs on the thread that steps its chain, Foresee too; a value the
// engine fails on stays untranslated and is reported to the client, any
// other failure passes out of Produce.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/markup/html_tag_translator.h"
#include "engine/server/markup/translations_ahead.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine {

class CxXTagTranslator final : public chain::HTMLTagTranslator {
 public:
  CxXTagTranslator(chain::Producer* upstream, const chain::MarkupTags* tags,
                   chain::TokenAllocator* allocator, chain::TokenTextStore* store,
                   IDispatch* preferences, IDispatch* error_interface);

  // Starts translating the values of the start tag `tag` will reach here.
  void Foresee(std::u16string_view tag);

 protected:
  std::u16string TranslateText(std::u16string_view text) override;

 private:
  // The translation of `text` on the calling thread.
  std::u16string TranslateHere(std::u16string_view text);

  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> error_interface_;
  std::vector<std::u16string_view> values_;   // Foresee's, kept for its room
  std::unique_ptr<TranslationsAhead> ahead_;  // last: its thread ends before the members it uses go
};

}  // namespace pellam::engine
