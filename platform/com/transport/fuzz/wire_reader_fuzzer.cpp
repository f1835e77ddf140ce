// libFuzzer target: the transport's readers of what a peer sends, in both
// directions. The first byte picks what is read (wire_fuzz_frames.h): a
// VARIANT, a BSTR, error information, or the request or reply frame of a
// member of the sample interfaces, which have every kind of parameter.
// References read become a plain local object, as a proxy would stand in.
#include <cstddef>
#include <cstdint>

#include "platform/com/com_object.h"
#include "platform/com/error_info.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/frame_codec.h"
#include "platform/com/transport/fuzz/wire_fuzz_frames.h"
#include "platform/testing/sample.h"

namespace {

using namespace pellam;

class Stand final : public ComObject<Stand, IUnknown> {};

// Reads references as the transport lays them out.
class StandInMarshaler final : public InterfaceMarshaler {
 public:
  void MarshalInterface(WireWriter& out, IUnknown* object, REFIID iid) override {
    out.Put<std::uint8_t>(object != nullptr);
    if (!object) return;
    out.PutString(":1.1");
    out.PutString("/pellam/o/0");
    out.PutGuid(iid);
  }
  void* UnmarshalInterface(WireReader& in, REFIID) override {
    if (in.Get<std::uint8_t>() == 0) return nullptr;
    in.GetString();
    in.GetString();
    in.GetGuid();
    // Only released by the reader's clean-up.
    return MakeComObject<Stand>().Detach();
  }
};

const std::vector<std::pair<const InterfaceDescriptor*, const MemberDescriptor*>>& Members() {
  static const auto* members = [] {
    RegisterSampleIdl();
    return new std::vector(fuzz::FuzzMembers(
        {&DescriptorOf<ISample>(), &DescriptorOf<ISampleMore>(), &DescriptorOf<ISampleCustom>()}));
  }();
  return *members;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& members = Members();
  if (size == 0) return 0;
  const std::size_t kind = data[0] % (fuzz::kFirstMember + 2 * members.size());
  WireReader in(std::span(data + 1, size - 1));
  StandInMarshaler marshaler;
  try {
    switch (kind) {
      case fuzz::kVariant: {
        Variant value;
        ReadVariant(in, value.Receive(), marshaler);
        // What was read must be whole enough to copy and to write back.
        Variant copy(*value.get());
        WireWriter out;
        WriteVariant(out, *copy.get(), marshaler);
        break;
      }
      case fuzz::kBstr:
        SysFreeString(ReadBstr(in));
        break;
      case fuzz::kErrorInfo:
        ReadErrorInfo(in);
        SetErrorInfo(0, nullptr);
        break;
      default: {
        const std::size_t index = (kind - fuzz::kFirstMember) / 2;
        const auto direction = (kind - fuzz::kFirstMember) % 2 == 0 ? FrameDirection::kRequest
                                                                    : FrameDirection::kReply;
        CallFrame frame(*members[index].first, *members[index].second);
        ReadFrame(in, frame, direction, marshaler);
        WireWriter out;
        WriteFrame(out, frame, direction, marshaler);
        break;
      }
    }
  } catch (const WireError&) {
    // Refused: what the reader must do with a malformed payload.
  }
  return 0;
}
