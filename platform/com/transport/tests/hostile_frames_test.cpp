// Frames a hostile peer can send, in both directions: a VARIANT claiming to
// hold a VARIANT by value (at several depths), arrays whose elements are not
// what their VARIANT says, and names of odd byte length. Each is refused with
// an HRESULT, nothing is written outside the values read, and the object and
// the proxy stay usable.
#include <gtest/gtest.h>

#include <limits>

#include "platform/com/co_runtime.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/frame_codec.h"
#include "platform/com/transport/tests/exported_sample_test.h"
#include "platform/testing/sample_object.h"

namespace pellam {
namespace {

using namespace std::literals;

// A VARIANT on the wire that claims `depth` levels of VT_VARIANT held by
// value around a VT_I4.
std::vector<std::uint8_t> NestedByValue(int depth) {
  WireWriter out;
  for (int i = 0; i < depth; ++i) out.Put<VARTYPE>(VT_VARIANT);
  out.Put<VARTYPE>(VT_I4);
  out.Put<LONG>(0x41414141);
  return out.bytes();
}

// VT_ARRAY | VT_VARIANT whose array holds one byte per element.
std::vector<std::uint8_t> ArrayOfAnotherType() {
  WireWriter out;
  out.Put<VARTYPE>(VT_ARRAY | VT_VARIANT);
  out.Put<std::uint8_t>(1);
  out.Put<VARTYPE>(VT_UI1);
  out.Put<std::uint16_t>(1);
  out.Put<LONG>(0);
  out.Put<ULONG>(4);
  for (int i = 0; i < 4; ++i) out.Put<std::uint8_t>(0x41);
  return out.bytes();
}

// An array of VARIANTs whose one element claims a VARIANT by value.
std::vector<std::uint8_t> ArrayElementByValue() {
  WireWriter out;
  out.Put<VARTYPE>(VT_ARRAY | VT_VARIANT);
  out.Put<std::uint8_t>(1);
  out.Put<VARTYPE>(VT_VARIANT);
  out.Put<std::uint16_t>(1);
  out.Put<LONG>(0);
  out.Put<ULONG>(1);
  auto nested = NestedByValue(2);
  out.PutBytes(nested.data(), nested.size());
  return out.bytes();
}

// An array of one I4 whose index would pass the largest LONG.
std::vector<std::uint8_t> ArrayBeyondLongIndices() {
  WireWriter out;
  out.Put<VARTYPE>(VT_ARRAY | VT_I4);
  out.Put<std::uint8_t>(1);
  out.Put<VARTYPE>(VT_I4);
  out.Put<std::uint16_t>(1);
  out.Put<LONG>(std::numeric_limits<LONG>::max());
  out.Put<ULONG>(2);
  out.Put<LONG>(1);
  out.Put<LONG>(2);
  return out.bytes();
}

struct HostileValue {
  const char* what;
  std::vector<std::uint8_t> bytes;
  HRESULT refused_with;
};

std::vector<HostileValue> HostileValues() {
  return {{"VARIANT by value", NestedByValue(1), DISP_E_BADVARTYPE},
          {"VARIANT by value, 2 deep", NestedByValue(2), DISP_E_BADVARTYPE},
          {"VARIANT by value, 5 deep", NestedByValue(5), DISP_E_BADVARTYPE},
          {"VARIANT by value, 31 deep", NestedByValue(31), DISP_E_BADVARTYPE},
          {"array of another element type", ArrayOfAnotherType(), DISP_E_TYPEMISMATCH},
          {"array element holding a VARIANT by value", ArrayElementByValue(), DISP_E_BADVARTYPE},
          {"array indices beyond a LONG", ArrayBeyondLongIndices(), E_INVALIDARG}};
}

class NoInterfaces final : public InterfaceMarshaler {
 public:
  void MarshalInterface(WireWriter&, IUnknown*, REFIID) override { ADD_FAILURE(); }
  void* UnmarshalInterface(WireReader&, REFIID) override { throw WireError("no objects here"); }
};

TEST(HostileFramesTest, CodecRefusesValuesAVariantCannotHold) {
  NoInterfaces marshaler;
  for (const auto& c : HostileValues()) {
    WireReader in(c.bytes);
    // Guards on both sides of the VARIANT show a write past it.
    struct {
      VARIANT value;
      std::uint8_t guard[64];
    } target{};
    std::memset(target.guard, 0x5A, sizeof target.guard);
    VariantInit(&target.value);
    try {
      ReadVariant(in, &target.value, marshaler);
      ADD_FAILURE() << c.what << " was read";
    } catch (const CodecError& e) {
      EXPECT_EQ(e.hr(), c.refused_with) << c.what;
    }
    EXPECT_EQ(target.value.vt, VT_EMPTY) << c.what;
    for (std::uint8_t b : target.guard) ASSERT_EQ(b, 0x5A) << c.what;
  }
}

TEST(HostileFramesTest, CodecRefusesToWriteAVariantHeldByValue) {
  NoInterfaces marshaler;
  VARIANT inner{};
  inner.vt = VT_VARIANT;  // malformed: a VARIANT cannot hold one by value
  WireWriter out;
  EXPECT_THROW(WriteVariant(out, inner, marshaler), CodecError);
}

// The test process exports a sample object and calls it over the bus as a
// peer would; a second connection plays a fake server for the replies.
class HostileFramesBusTest : public testing::ExportedSampleTest {
 protected:
  // Sends a raw request and returns the HRESULT the reply starts with.
  HRESULT Send(const char* member, const std::vector<std::uint8_t>& payload) {
    bus::Reply reply = SendRaw(member, payload);
    EXPECT_TRUE(reply.ok()) << reply.error_message;
    if (!reply.ok() || reply.payload.size() < sizeof(HRESULT)) return E_FAIL;
    return WireReader(reply.payload).Get<HRESULT>();
  }

  // Invoke of DISPID 1 (Name) with `arg` as its one argument's wire value.
  std::vector<std::uint8_t> InvokeRequest(const std::vector<std::uint8_t>& arg) {
    WireWriter out;
    out.PutGuid(IID_IDispatch);
    out.Put<DISPID>(1);
    out.Put<LCID>(0);
    out.Put<WORD>(DISPATCH_METHOD);
    out.Put<std::uint32_t>(1);
    out.Put<std::uint8_t>(0);
    out.Put<VARTYPE>(VT_EMPTY);
    out.PutBytes(arg.data(), arg.size());
    out.Put<std::uint32_t>(0);
    out.Put<std::uint8_t>(1);
    return out.bytes();
  }

  // GetIDsOfNames for one name of exactly `bytes`.
  std::vector<std::uint8_t> NamesRequest(std::string_view bytes) {
    WireWriter out;
    out.PutGuid(IID_IDispatch);
    out.Put<std::uint32_t>(1);
    out.Put<std::uint8_t>(1);
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(bytes.size()));
    out.PutBytes(bytes.data(), bytes.size());
    out.Put<LCID>(0);
    return out.bytes();
  }
};

TEST_F(HostileFramesBusTest, RequestsWithValuesAVariantCannotHoldAreRefused) {
  for (const auto& c : HostileValues()) {
    EXPECT_EQ(Send(member::kInvoke, InvokeRequest(c.bytes)), c.refused_with) << c.what;
  }
  // A typed call's VARIANT parameter: Swap(text, value, length), value in/out.
  const InterfaceDescriptor& d = DescriptorOf<ISample>();
  const MemberDescriptor* swap = d.FindByName(u"Swap");
  ASSERT_NE(swap, nullptr);
  NoInterfaces no_interfaces;
  for (const auto& c : HostileValues()) {
    WireWriter out;
    out.PutGuid(d.iid);
    out.Put<UINT>(swap->slot);
    Variant text(u"x");
    WriteVariant(out, *text.get(), no_interfaces);
    out.PutBytes(c.bytes.data(), c.bytes.size());
    out.Put<std::uint8_t>(1);  // the length is wanted
    EXPECT_EQ(Send(member::kCall, out.bytes()), c.refused_with) << c.what;
  }
  // The object still answers.
  Variant fine(LONG{5});
  WireWriter arg;
  PeerMarshaler marshaler(owner_);
  WriteVariant(arg, *fine.get(), marshaler);
  EXPECT_NE(Send(member::kInvoke, InvokeRequest(arg.bytes())), DISP_E_BADVARTYPE);
}

TEST_F(HostileFramesBusTest, NamesOfOddByteLengthAreRefused) {
  const std::string name = "N\0a\0m\0e\0"s;
  EXPECT_EQ(Send(member::kGetIDsOfNames, NamesRequest(name)), S_OK);
  for (std::size_t cut : {1u, 3u, 7u}) {
    EXPECT_EQ(Send(member::kGetIDsOfNames, NamesRequest(std::string_view(name).substr(0, cut))),
              RPC_E_INVALID_DATA)
        << cut << " bytes";
  }
}

// A fake server: every Invoke is answered with `reply_`.
class FakeServer {
 public:
  explicit FakeServer(std::vector<std::uint8_t> reply)
      : bus_(bus::BusConnection::OpenSession()), reply_(std::move(reply)) {
    export_ = bus_->Export("/fake", {member::kInvoke, member::kRelease, member::kQueryInterface},
                           [this](bus::IncomingCall call) {
                             if (call.member() == member::kRelease) return call.Reply({});
                             call.Reply(reply_);
                           });
  }

  // A proxy of the fake object, as a reference from it would give.
  ComPtr<IDispatch> Proxy() {
    WireWriter ref;
    ref.Put<std::uint8_t>(1);
    ref.PutString(bus_->UniqueName());
    ref.PutString("/fake");
    ref.PutGuid(IID_IDispatch);
    WireReader in(ref.bytes());
    return ComPtr<IDispatch>(
        static_cast<IDispatch*>(ComTransport::Get().UnmarshalInterface(in, IID_IDispatch)));
  }

 private:
  std::shared_ptr<bus::BusConnection> bus_;
  std::vector<std::uint8_t> reply_;
  std::unique_ptr<bus::BusExport> export_;
};

// An Invoke reply: S_OK with `result` as the wire value of the result, and
// error information whose description has `description` as its bytes.
std::vector<std::uint8_t> InvokeReply(const std::vector<std::uint8_t>& result,
                                      std::string_view description) {
  WireWriter out;
  out.Put<HRESULT>(S_OK);
  out.Put<std::uint8_t>(1);
  out.PutBytes(result.data(), result.size());
  out.Put<std::uint32_t>(0);  // no by-reference values
  out.Put<std::uint8_t>(0);   // no exception
  out.Put<UINT>(0);
  out.Put<std::uint8_t>(1);  // error information
  out.PutGuid(IID_IDispatch);
  out.Put<std::uint8_t>(0);
  out.Put<std::uint8_t>(1);
  out.Put<std::uint32_t>(static_cast<std::uint32_t>(description.size()));
  out.PutBytes(description.data(), description.size());
  out.Put<std::uint8_t>(0);
  out.Put<DWORD>(0);
  return out.bytes();
}

HRESULT InvokeProxy(IDispatch* proxy, VARIANT* result) {
  DISPPARAMS none{};
  return proxy->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, result, nullptr, nullptr);
}

TEST_F(HostileFramesBusTest, RepliesWithValuesAVariantCannotHoldAreRefused) {
  for (const auto& c : HostileValues()) {
    FakeServer fake(InvokeReply(c.bytes, "ab"));
    ComPtr<IDispatch> proxy = fake.Proxy();
    ASSERT_TRUE(proxy);
    struct {
      VARIANT value;
      std::uint8_t guard[64];
    } result{};
    std::memset(result.guard, 0x5A, sizeof result.guard);
    VariantInit(&result.value);
    EXPECT_EQ(InvokeProxy(proxy.Get(), &result.value), c.refused_with) << c.what;
    EXPECT_EQ(result.value.vt, VT_EMPTY) << c.what;
    for (std::uint8_t b : result.guard) ASSERT_EQ(b, 0x5A) << c.what;
  }
}

TEST_F(HostileFramesBusTest, ReplyErrorTextOfOddByteLengthIsReadWithinItself) {
  Variant four(LONG{4});
  WireWriter value;
  NoInterfaces marshaler;
  WriteVariant(value, *four.get(), marshaler);
  for (std::string_view description : {"a"sv, "abc"sv, "abcdefg"sv}) {
    FakeServer fake(InvokeReply(value.bytes(), description));
    ComPtr<IDispatch> proxy = fake.Proxy();
    Variant result;
    ASSERT_EQ(InvokeProxy(proxy.Get(), result.get()), S_OK) << description;
    EXPECT_EQ(result.get()->lVal, 4);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
    BSTR text = nullptr;
    info->GetDescription(&text);
    Bstr owned = Bstr::Adopt(text);
    EXPECT_EQ(owned.view().size(), (description.size() + 1) / 2) << description;
  }
}

// A message of several typed calls: each served in turn until one fails, the
// calls after it not at all; the reply is that call's, or the last one's.
// One whose sizes overrun it is refused before any call is served.
TEST_F(HostileFramesBusTest, CallsInOneMessageAreServedInTurnUntilOneFails) {
  const InterfaceDescriptor& d = DescriptorOf<ISample>();
  const MemberDescriptor* fail = d.FindByName(u"Fail");
  ASSERT_NE(fail, nullptr);
  // Fail(code) as one call's request.
  const auto request = [&](HRESULT code) {
    WireWriter out;
    out.PutGuid(d.iid);
    out.Put<UINT>(fail->slot);
    CallFrame frame(d, *fail);
    frame.Slot(0).vt = VT_I4;
    frame.Slot(0).lVal = code;
    NoInterfaces no_interfaces;
    WriteFrame(out, frame, FrameDirection::kRequest, no_interfaces);
    return out.bytes();
  };
  const auto message = [&](const std::vector<HRESULT>& codes) {
    WireWriter out;
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(codes.size()));
    for (const HRESULT code : codes) {
      const std::vector<std::uint8_t> call = request(code);
      out.Put<std::uint32_t>(static_cast<std::uint32_t>(call.size()));
      out.PutBytes(call.data(), call.size());
    }
    return out.bytes();
  };
  struct Case {
    std::vector<HRESULT> codes;
    HRESULT reply;
    LONG served;
  };
  const Case cases[] = {
      {{S_OK}, S_OK, 1},
      {{S_OK, S_OK, S_OK}, S_OK, 3},
      {{S_OK, E_ACCESSDENIED, S_OK, S_OK}, E_ACCESSDENIED, 2},
      {{E_NOTIMPL, E_ACCESSDENIED}, E_NOTIMPL, 1},
      {{S_OK, S_OK, DISP_E_OVERFLOW}, DISP_E_OVERFLOW, 3},
  };
  for (const Case& c : cases) {
    LONG before = 0;
    ASSERT_EQ(object_->get_Count(&before), S_OK);
    EXPECT_EQ(Send(member::kCallsInOrder, message(c.codes)), c.reply) << c.codes.size();
    LONG after = 0;
    ASSERT_EQ(object_->get_Count(&after), S_OK);
    EXPECT_EQ(after - before, c.served) << c.codes.size() << " calls, reply " << c.reply;
  }

  // No calls; more calls than the message holds; a call larger than the rest.
  std::vector<std::uint8_t> none(sizeof(std::uint32_t), 0);
  std::vector<std::uint8_t> too_many = message({S_OK});
  too_many[0] = 2;
  std::vector<std::uint8_t> too_large = message({S_OK});
  too_large[sizeof(std::uint32_t)] += 1;
  for (const auto& refused : {none, too_many, too_large}) {
    LONG before = 0;
    ASSERT_EQ(object_->get_Count(&before), S_OK);
    const bus::Reply reply = SendRaw(member::kCallsInOrder, refused);
    EXPECT_TRUE(!reply.ok() || FAILED(WireReader(reply.payload).Get<HRESULT>()));
    LONG after = 0;
    ASSERT_EQ(object_->get_Count(&after), S_OK);
    EXPECT_EQ(after, before) << "nothing served";
  }
}

}  // namespace
}  // namespace pellam
