// PipelinedCalls: while it lives, the typed calls through a proxy of another
// process's object that bring back nothing but their HRESULT (a sink's
// writes) go out without waiting for their replies: at most `limit` are
// unanswered at once, and the object serves them one at a time in the order
// they were sent. Under a large limit, consecutive calls travel together in
// one message (a round trip for many); a message goes out when full, when
// its oldest call is some milliseconds old (checked at the next call),
// before any call that waits, and at Finish. Such a call returns S_OK once
// sent or gathered; a failure among the replies is returned by the next call
// through the proxy (which is then not sent, nor are those gathered after
// the failed one) or by Finish, with its error information, so none is lost
// or taken for success. Calls that bring something back wait for the replies still
// out first. For a local object nothing changes.
// Threading: made, used and ended on one thread; calls through the proxy
// from that thread keep their order. Not guaranteed: order against calls to
// other objects (a progress object may hear of a sentence before the sink
// has served it; Finish before telling anyone the work is done); a
// single-threaded apartment must not call the proxy from callbacks it serves
// while a pipelined call waits for room.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/com/unknown.h"

namespace pellam {

class BusChannel;

class PipelinedCalls {
 public:
  PipelinedCalls(IUnknown* object, std::size_t limit);
  // Waits for the replies still out; a failure among them that Finish did
  // not return is dropped (call Finish on the path that succeeds).
  ~PipelinedCalls();
  PipelinedCalls(const PipelinedCalls&) = delete;
  PipelinedCalls& operator=(const PipelinedCalls&) = delete;

  // Waits for every reply still out and ends the pipelining: S_OK, or the
  // first failure not yet returned, with its error information set on this
  // thread.
  HRESULT Finish();

 private:
  std::shared_ptr<BusChannel> channel_;  // null for a local object or once finished
};

}  // namespace pellam
