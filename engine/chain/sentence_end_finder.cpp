/*
 * Finds sentence ends by skipping to a start position in a client's source and measuring one
 * sentence after another with a callback. The end of the input arrives as an EOFException, which
 * ends the loop and keeps the positions found so far. The two HRESULT entry points check their
 * arguments and share a helper that turns exceptions into E_FAIL; they differ in whether they
 * return one position or an array.
 */
#include "engine/chain/sentence_end_finder.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/chain/eof_exception.h"
#include "engine/chain/input_char_stream_from_dispatch.h"
#include "engine/chain/sentence_grabber.h"
#include "platform/com/safearray.h"

namespace pellam::chain {
namespace {

using SentenceLexer::EOFException;
using SentenceLexer::InputCharStreamFromDispatch;

// A stream over `source` with its first `start_from` characters taken.
std::unique_ptr<InputCharStreamFromDispatch> OpenDispatchCharStream(IUnknown* source,
                                                                    UINT start_from) {
  auto stream = std::make_unique<InputCharStreamFromDispatch>(source);
  for (std::size_t left = start_from; left > 0;) {
    // Take may return less than was asked for, hence the loop. An empty result means the source is
    // shorter than `start_from`; without the break the loop would not end.
    std::size_t taken = stream->Take(left).size();
    if (taken == 0) break;
    left -= taken;
  }
  return stream;
}

// The plain-text ends; any failure (a failing source, no memory) is E_FAIL
// to the client.
HRESULT FindPlainEnds(IUnknown* source, UINT start_from, UINT millisec, std::vector<UINT>& ends) {
  try {
    SentenceGrabber grabber;
    // Assigned only when FindEnds returns, so an exception leaves `ends` as it was.
    ends = SentenceEndFinder::FindEnds(source, start_from, millisec,
                                       [&](SentenceLexer::InputCharStream& stream) {
                                         return grabber.MeasureNextSentence(stream);
                                       });
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

}  // namespace

std::vector<UINT> SentenceEndFinder::FindEnds(IUnknown* source, UINT start_from, UINT millisec,
                                              const Measure& measure) {
  using Clock = std::chrono::steady_clock;
  // Taken before the stream is opened, so the time spent skipping to `start_from` counts against
  // the limit.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(millisec);
  auto stream = OpenDispatchCharStream(source, start_from);
  std::vector<UINT> ends;
  UINT position = start_from;
  try {
    do {
      // Lengths add up to positions: from 10, sentences of 6 and 8 units give 16 and 24. The clock
      // is read only between sentences, so a slow one can overrun the limit.
      position += static_cast<UINT>(measure(*stream));
      ends.push_back(position);
    } while (millisec != 0 && Clock::now() <= deadline);
  } catch (const EOFException&) {
  }
  return ends;
}

HRESULT SentenceEndFinder::FindNextEnd(IUnknown* source, UINT start_from, UINT* end) {
  if (!source) return E_INVALIDARG;
  if (!end) return E_POINTER;
  std::vector<UINT> ends;
  // A limit of 0 ends the loop after one sentence, so at most one end comes back.
  const HRESULT hr = FindPlainEnds(source, start_from, 0, ends);
  if (SUCCEEDED(hr) && !ends.empty()) *end = ends.front();
  return hr;
}

HRESULT SentenceEndFinder::FindNextEndsTimed(IUnknown* source, UINT start_from, UINT millisec,
                                             VARIANT* ends) {
  if (!source) return E_INVALIDARG;
  if (!ends) return E_POINTER;
  std::vector<UINT> found;
  const HRESULT hr = FindPlainEnds(source, start_from, millisec, found);
  if (FAILED(hr)) return hr;
  SafeArray array(SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(found.size())));
  if (!array) return E_OUTOFMEMORY;
  {
    // The lock lives in its own block so that it is released before the array is handed over; a
    // locked SAFEARRAY cannot be destroyed by its receiver.
    SafeArrayDataLock lock(array.Get());
    if (FAILED(lock.hr())) return lock.hr();
    std::span<UINT> out = lock.Elements<UINT>();
    std::copy(found.begin(), found.end(), out.begin());
  }
  // VariantInit does not free earlier contents, so `ends` must not own anything on entry.
  VariantInit(ends);
  ends->vt = VT_ARRAY | VT_UI4;
  // Ownership passes to the caller, who frees the array by clearing the variant.
  ends->parray = array.Detach();
  return S_OK;
}

}  // namespace pellam::chain
