// The word records of a script conversion: which units of the converted
// text stand for which units of the source, so that markup stays around the
// characters it enclosed.
// Pure function; any thread.
#pragma once

#include <string_view>

#include "engine/chain/word_alignment.h"

namespace pellam::variants {

// The records of `converted` made from a source whose character-by-character
// conversion is `image` (as long as the source, unit for unit): a unit of
// `converted` that the image has at the matching place (kept by an alignment
// of the fewest edits) is a record of one unit; each stretch between such
// units that a phrase replaced is one record from the source stretch to the
// converted one. Converted text with no source stretch of its own joins
// the record before it (the first record when none is before it); source
// text converted to nothing makes no record. Ranges count units from 0.
engine::WordAlignments ConversionRecords(std::u16string_view image, std::u16string_view converted);

}  // namespace pellam::variants
