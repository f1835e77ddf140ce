// Where the sentences of a client's plain-text source end, for clients that
// cut a text without translating it. Positions count UTF-16 code units from
// the start of the source; each call reads the source afresh from its start
// up to `start_from`. The reading of a sentence is the caller's (the plain
// rule, or the markup readings of the engine server).
// Stateless; each call runs on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/chain/input_char_stream.h"
#include "platform/com/unknown.h"

namespace pellam::chain {

class SentenceEndFinder {
 public:
  // The length of the next sentence of a stream, leaving the stream just
  // after it; throws SentenceLexer::EOFException at the end of the input.
  using Measure = std::function<std::size_t(SentenceLexer::InputCharStream&)>;

  // The ends of the sentences from `start_from` on, ascending, each measured
  // by `measure`: the next end only when `millisec` is 0, else sentence after
  // sentence until `millisec` milliseconds have passed after one. Empty when
  // the input has ended. Raises HresultException(E_INVALIDARG) for a null source
  // and whatever the source or `measure` raise.
  static std::vector<UINT> FindEnds(IUnknown* source, UINT start_from, UINT millisec,
                                    const Measure& measure);
};

}  // namespace pellam::chain
