// Blanks e-mail quotation prefixes: at the start of a text and after every
// LF, the run of spaces, "-" and ">" that begins there becomes as many
// spaces, so the text keeps its length and offsets stay valid.
// Stateless; any thread.
#pragma once

#include <string>

namespace pellam::chain {

void BlankEMailPrefixes(std::u16string& text);

}  // namespace pellam::chain
