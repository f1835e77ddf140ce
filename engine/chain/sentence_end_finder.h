// Where the sentences of a client's plain-text source end, for clients that
// cut a text without translating it. Positions count UTF-16 code units from
// the start of the source; each call reads the source afresh from its start
// up to `start_from`. Markup readings are not handled here.
// Stateless; each call runs on the caller's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace pellam::chain {

class SentenceEndFinder {
 public:
  // The ends of the sentences from `start_from` on, ascending: sentence
  // after sentence until `millisec` milliseconds have passed after one, at
  // least one attempted. Empty when the input has ended. Raises
  // ComCallError(E_INVALIDARG) for a null source and whatever reading the
  // source raises.
  static std::vector<UINT> FindEnds(IUnknown* source, UINT start_from, UINT millisec);
  // The end of the sentence that starts at `start_from` into *end. At the
  // end of the input: S_OK and *end unchanged. E_INVALIDARG for a null
  // source, E_POINTER for a null `end`, E_FAIL when reading fails.
  static HRESULT FindNextEnd(IUnknown* source, UINT start_from, UINT* end);
  // The ends of the sentences from `start_from` on, as a VT_ARRAY|VT_UI4
  // vector in ascending order: sentence after sentence until `millisec`
  // milliseconds have passed after one, at least one attempted. Empty when
  // the input has ended. Errors as FindNextEnd; nothing is written on
  // failure.
  static HRESULT FindNextEndsTimed(IUnknown* source, UINT start_from, UINT millisec, VARIANT* ends);
};

}  // namespace pellam::chain
