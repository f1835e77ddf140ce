// A developer's view of the input half of a markup chain: the token stream
// (type and text) after each stage (tokenizer, reference substitution, the
// two no-translate filters, sentence ends, state recording) for one text,
// printed one token per line. Used by the markup_token_dump tool and by the
// golden tests.
//
// Each stage is run on a fresh chain over the same text, so serials differ
// between stages and are not printed. Texts are printed as UTF-8 with line
// feeds, carriage returns, tabs, backslashes and other control characters
// escaped. Any thread; the tags are copied.
#pragma once

#include <string>
#include <string_view>

#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class MarkupStageDump {
 public:
  // The streams of all stages over `text`, each under a "== stage ==" line.
  static std::string Dump(std::u16string_view text, const MarkupTags& tags);
  // `text` with the escapes described above, as UTF-8.
  static std::string Escape(std::u16string_view text);
};

}  // namespace pellam::chain
