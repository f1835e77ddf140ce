// Calls crafted by a peer: a stub prepares out arrays from the sizes the
// caller sends, so sizes that ask for more than a call may take are refused
// before anything is allocated, and the object stays usable.
#include <gtest/gtest.h>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/frame_codec.h"
#include "platform/com/transport/tests/exported_sample_test.h"

namespace pellam {
namespace {

constexpr UINT kReadSlot = 3;  // ISampleCustom::Read(buffer, cb, read)

class CallLimitsTest : public testing::ExportedSampleTest {
 protected:
  // Sends Read with `cb` as a peer would, straight onto the bus; returns the
  // HRESULT of the reply and, when it succeeded, the length of the buffer.
  HRESULT SendRead(ULONG cb, ULONG* length) {
    const InterfaceDescriptor& d = DescriptorOf<ISampleCustom>();
    CallFrame frame(d, *d.FindBySlot(kReadSlot));
    MarkOut(frame.Slot(0), &frame);
    frame.Slot(1).vt = VT_UI4;
    frame.Slot(1).ulVal = cb;
    MarkOut(frame.Slot(2), &frame);
    PeerMarshaler marshaler(owner_);
    WireWriter out;
    out.PutGuid(d.iid);
    out.Put<UINT>(kReadSlot);
    WriteFrame(out, frame, FrameDirection::kRequest, marshaler);
    bus::Reply reply = SendRaw(member::kCall, out.bytes());
    EXPECT_TRUE(reply.ok()) << reply.error_message;
    if (!reply.ok()) return E_FAIL;
    WireReader in(reply.payload);
    const auto hr = in.Get<HRESULT>();
    if (SUCCEEDED(hr)) {
      ReadFrame(in, frame, FrameDirection::kReply, marshaler);
      *length = VectorLength(frame.Slot(0));
    }
    return hr;
  }
};

TEST_F(CallLimitsTest, OutArraySizedBeyondTheLimitIsRefused) {
  const struct {
    ULONG cb;
    HRESULT expected;
  } cases[] = {
      {0, S_OK},
      {16, S_OK},
      {static_cast<ULONG>(kMaxOutArrayBytes), S_OK},
      {static_cast<ULONG>(kMaxOutArrayBytes) + 1, RPC_E_INVALID_DATA},
      {0xFFFFFFFFu, RPC_E_INVALID_DATA},
  };
  for (const auto& c : cases) {
    ULONG length = 1234;
    EXPECT_EQ(SendRead(c.cb, &length), c.expected) << "cb " << c.cb;
    // Nothing was written: the object has nothing to read, so the stub
    // trims the prepared buffer to nothing.
    if (SUCCEEDED(c.expected)) {
      EXPECT_EQ(length, 0u) << "cb " << c.cb;
    }
  }
  // The object still serves its callers.
  ULONG written = 0;
  ASSERT_EQ(object_->Write("abc", 3, &written), S_OK);
  LARGE_INTEGER start{};
  ASSERT_EQ(object_->Seek(start, 0, nullptr), S_OK);
  ULONG length = 0;
  EXPECT_EQ(SendRead(8, &length), S_OK);
  EXPECT_EQ(length, 3u);
}

}  // namespace
}  // namespace pellam
