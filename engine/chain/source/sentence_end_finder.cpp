/*
 * Lists sentence ends by walking a freshly opened character stream. The characters before the
 * start are taken off first, then the caller's measure gives one sentence length after another,
 * and their running sum is the position. The end of the input arrives as an exception that keeps
 * the ends found so far.
 */
#include "engine/chain/source/sentence_end_finder.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/chain/eof_exception.h"
#include "engine/chain/source/input_char_stream_from_dispatch.h"

namespace pellam::chain {
namespace {

using SentenceLexer::EOFException;
using SentenceLexer::InputCharStreamFromDispatch;

// A stream over `source` with its first `start_from` characters taken.
std::unique_ptr<InputCharStreamFromDispatch> OpenDispatchCharStream(IUnknown* source,
                                                                    UINT start_from) {
  auto stream = std::make_unique<InputCharStreamFromDispatch>(source);
  // A start beyond the text ends at the empty Take instead of looping forever.
  for (std::size_t left = start_from; left > 0;) {
    std::size_t taken = stream->Take(left).size();
    if (taken == 0) break;
    left -= taken;
  }
  return stream;
}

}  // namespace

std::vector<UINT> SentenceEndFinder::FindEnds(IUnknown* source, UINT start_from, UINT millisec,
                                              const Measure& measure) {
  using Clock = std::chrono::steady_clock;
  // Taken before the stream is opened, so skipping to the start uses up the time too.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(millisec);
  auto stream = OpenDispatchCharStream(source, start_from);
  std::vector<UINT> ends;
  UINT position = start_from;
  try {
    do {
      position += static_cast<UINT>(measure(*stream));
      ends.push_back(position);
    } while (millisec != 0 && Clock::now() <= deadline);
  } catch (const EOFException&) {
  }
  return ends;
}

}  // namespace pellam::chain
