/*
 * One pass in place: a flag stays set while only prefix characters have followed the start or the
 * last LF.
 */
#include "engine/chain/email_prefixes.h"

namespace pellam::chain {

void BlankEMailPrefixes(std::u16string& text) {
  bool line_start = true;
  for (char16_t& c : text) {
    if (c == u'\n') {
      line_start = true;
    } else if (line_start && (c == u' ' || c == u'-' || c == u'>')) {
      c = u' ';
    } else {
      line_start = false;
    }
  }
}

}  // namespace pellam::chain
