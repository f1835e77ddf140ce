// What the engine lock of the builds beside the reference one opens for a
// style (the reference build's is OpenMainEngineAndConverters, in
// engine/server/binding/cxx_engine_lock.h).
// The openings are called under the engine lock only; they keep no state of
// their own.
#pragma once

#include <cstdint>

#include "engine/server/binding/cxx_engine_lock.h"

namespace pellam::variants {

// The main engine alone, with the style's dictionaries and learning folder
// ("UseLearningFolder"); the build has no script converters.
engine::EngineOpening OpenMainEngine();

// The main engine as OpenMainEngine opens it, then the two script converters
// only when the style's "AutoDetectDialect" is a non-zero integer
// (Traditional-to-Simplified first); closed in the same order.
engine::EngineOpening OpenMainEngineAndDialectConverters();

// The romanising build's: opened as OpenMainEngineAndDialectConverters
// opens; a sentence is brought into Simplified script character by
// character and then by the Traditional-to-Simplified converter (a failing
// conversion keeps its text), and written as tone-marked pinyin
// (RomaniseSentence) from the engine's pinyin of each Chinese run; a run
// the engine fails on becomes one "?" per unit. Its word records are
// RomaniseSentence's, or one for the whole sentence when a phrase of the
// conversion changed its length.
engine::EngineOpening RomanisePinyin();

// The two script converters of a build whose translation is a script
// conversion: the Traditional-to-Simplified converter, then the
// Simplified-to-Traditional one, closed in the same order. A sentence is
// first brought wholly into the script of `source_code_page` (936 Simplified,
// 950 Traditional), then converted as one sentence into the other script,
// with phrase replacement unless the style's "NotReplacePhrase" is a
// non-zero integer; its word records are ConversionRecords of the
// conversion.
engine::EngineOpening ConvertScripts(uint32_t source_code_page);

}  // namespace pellam::variants
