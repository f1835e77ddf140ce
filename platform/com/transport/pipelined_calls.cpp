/*
 * Starts pipelining on the bus channel behind a proxy and ends it in Finish or on destruction.
 */
#include "platform/com/transport/pipelined_calls.h"

#include "platform/com/com_channel.h"
#include "platform/com/transport/bus_channel.h"

namespace pellam {

PipelinedCalls::PipelinedCalls(IUnknown* object, std::size_t limit)
    : channel_(object ? std::dynamic_pointer_cast<BusChannel>(ComChannel::Of(object)) : nullptr) {
  if (channel_) channel_->StartPipelining(limit);
}

PipelinedCalls::~PipelinedCalls() {
  (void)Finish();
}

HRESULT PipelinedCalls::Finish() {
  if (!channel_) return S_OK;
  const HRESULT hr = channel_->FinishPipelining();
  // With the channel gone, a second Finish, such as the destructor's, returns S_OK without
  // waiting.
  channel_.reset();
  return hr;
}

}  // namespace pellam
