// TranslatedSentence: one translated sentence as the sentence sink collects
// it, with its word records, for the workspace and TMX writers.
//
// A value; copies share the word records' attribute blocks (see
// word_alignment.h), so a sentence belongs to one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "engine/chain/word_alignment.h"

namespace pellam::batch {

struct TranslatedSentence {
  std::u16string source;
  std::u16string translation;
  engine::WordAlignments words;
  std::vector<engine::SharedWordEntry> entries;

  // What the sentence counts towards a workspace part's size limit.
  std::size_t Size() const { return 2 * source.size(); }
};

}  // namespace pellam::batch
