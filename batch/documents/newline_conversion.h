// Line-end conversion between the source conventions (CR LF, lone CR, LF)
// and the two the program uses: LF inside (engines, text handling) and CR LF
// in output files. CR and LF are compared as single bytes or single UTF-16
// units; nothing else is touched (no CR or LF byte occurs inside a multibyte
// character of the supported code pages).
//
// Pure functions; any thread. The word-range form changes the records it is
// given; they belong to the calling thread for the call.
#pragma once

#include <string>
#include <string_view>

#include "engine/chain/word_alignment.h"

namespace pellam::batch {

// Every CR LF pair and every lone CR becomes one LF.
std::string ToLFNewlines(std::string_view text);
std::u16string ToLFNewlines(std::u16string_view text);
// Every lone LF and lone CR becomes CR LF; CR LF pairs stay.
std::string ToCRLFNewlines(std::string_view text);
std::u16string ToCRLFNewlines(std::u16string_view text);

// In place; a null pointer does nothing.
void ToLFNewlinesInPlace(std::string* text);
void ToLFNewlinesInPlace(std::u16string* text);
void ToCRLFNewlinesInPlace(std::string* text);
void ToCRLFNewlinesInPlace(std::u16string* text);

// ToLFNewlinesInPlace of one side of a translated sentence, moving the
// source (`source_side`) or target ranges of `words` so that each keeps
// covering the same characters.
void ToLFNewlinesKeepingWordRanges(std::u16string* text, engine::WordAlignments& words,
                                   bool source_side);

}  // namespace pellam::batch
