// Call frames on the wire: the slots that travel with a request (the in
// slots, and whether the caller wants each out-only one) and with a reply
// (the out slots). Interface pointers travel as the interface their
// parameter declares, through the InterfaceMarshaler.
//
// Threading: stateless. Not guaranteed: the slots' agreement with their
// parameters (the stub checks its in slots, the proxy its out slots).
#pragma once

#include "platform/com/call_frame.h"
#include "platform/com/transport/variant_codec.h"

namespace pellam {

enum class FrameDirection { kRequest, kReply };

void WriteFrame(WireWriter& out, CallFrame& frame, FrameDirection direction,
                InterfaceMarshaler& marshaler);
// Fills the frame's slots for `direction`; slots already holding a value
// are cleared first. Throws WireError or CodecError.
void ReadFrame(WireReader& in, CallFrame& frame, FrameDirection direction,
               InterfaceMarshaler& marshaler);

}  // namespace pellam
