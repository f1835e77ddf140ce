// SinkWriter: a job's writes to the client's sink, made on a thread of their
// own so that the job's thread never waits on the transport. Sink() stands in
// for the client's sink: a write through it is queued and returns at once;
// the thread makes the writes, in the order queued, through the client's
// sink under pipelined calls (`in_flight` unanswered at most).
//
// The thread sleeps until kBatch writes wait, or until a write finds the
// oldest waiting one kWait old: a wake-up per sentence would cost the job's
// thread more than the write it saves. Finish sends what waits at once. A
// write waits while kMostWaiting writes wait, when the client cannot keep
// up. Plain writes the thread takes together reach the client's sink as
// one write of their texts joined (up to kJoinedUnits; a longer write goes
// alone): the sink gets the same text in fewer calls, each of which costs a
// bus message's work on both sides when the client is another process.
//
// A failed write fails every write after it, which is then not made: the
// next write through the stand-in returns the failure, with its error
// information set on the caller's thread, and so does Finish if no write
// returned it. The stand-in answers IFancyTranslationSink when the client's
// sink does, and ITranslationSink when it does and is not fancy; an object
// that is neither is handed on as it is.
// Threading: made, finished and destroyed on one thread; the stand-in's
// writes from one thread at a time. The thread allocates from the allocator
// arena of the thread that made the writer. Not guaranteed: order against calls to
// other objects (a progress object may hear of a sentence first).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine {

class SinkWriter {
 public:
  static constexpr std::size_t kBatch = 64;
  static constexpr std::chrono::milliseconds kWait{20};
  static constexpr std::size_t kMostWaiting = 256;
  static constexpr std::size_t kJoinedUnits = 64 * 1024;

  SinkWriter(IDispatch* sink, std::size_t in_flight);
  // Makes the writes still waiting and waits for their replies; a failure
  // among them that Finish did not return is dropped.
  ~SinkWriter();
  SinkWriter(const SinkWriter&) = delete;
  SinkWriter& operator=(const SinkWriter&) = delete;

  // What the job writes to: the stand-in, or the client's object itself.
  [[nodiscard]] IDispatch* Sink() const { return sink_.Get(); }

  // Makes every write queued, waits for the replies, and ends the thread:
  // S_OK, or the first failure no write returned.
  HRESULT Finish();

 private:
  class Writes;
  class PlainStandIn;
  class FancyStandIn;

  std::shared_ptr<Writes> writes_;  // null when the sink is handed on as it is
  ComPtr<IDispatch> sink_;
};

}  // namespace pellam::engine
