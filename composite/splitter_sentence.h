// SplitterSentence: one sentence the input engine of a composite translation
// wrote: how many characters of the client's source it consumed, its text as
// the output engine reads it, and its word records (source ranges in the
// client's text, target ranges in `text`). A value; any thread.
#pragma once

#include <string>

#include "engine/chain/word_alignment.h"
#include "platform/base/win_types.h"

namespace pellam::composite {

struct SplitterSentence {
  LONG consumed = 0;
  std::u16string text;
  engine::WordAlignments words;
};

}  // namespace pellam::composite
