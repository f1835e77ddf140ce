// Makes the wire-reader fuzzer's corpus from real calls: runs the sample
// calls every channel must carry through a channel that writes each call's
// request and reply frames, and each Invoke's values, as the fuzzer reads
// them, into the folder given as the only argument.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/com/loopback_channel.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/frame_codec.h"
#include "platform/com/transport/fuzz/wire_fuzz_frames.h"
#include "platform/testing/sample_calls.h"
#include "platform/testing/sample_object.h"

namespace pellam {
namespace {

// Set by main before the tests run; Save builds every path from it.
std::filesystem::path g_folder;

// Writes references as the transport lays them out.
class PathMarshaler final : public InterfaceMarshaler {
 public:
  // A null pointer is the single byte 0; otherwise the byte 1 is followed by two strings and the
  // IID. The fuzzer's marshaler reads the same sequence, so a change here must be made there too.
  void MarshalInterface(WireWriter& out, IUnknown* object, REFIID iid) override {
    out.Put<std::uint8_t>(object != nullptr);
    if (!object) return;
    out.PutString(":1.42");
    out.PutString("/pellam/o/5f0c3a9e1b7d4e2a8c6b0d1e2f3a4b5c");
    out.PutGuid(iid);
  }
  // Recording only writes, and the calls themselves go through the loopback, so nothing is read
  // back here.
  void* UnmarshalInterface(WireReader&, REFIID) override { return nullptr; }
};

// The kind goes first because the fuzzer takes its first byte as the choice of reader and the rest
// as payload. One counter serves all kinds, giving call-0000, call-0001 and so on; a second run
// into the same folder overwrites from call-0000 and leaves any higher-numbered files in place.
void Save(std::uint8_t kind, const std::vector<std::uint8_t>& payload) {
  static int count = 0;
  char name[32];
  std::snprintf(name, sizeof name, "call-%04d", count++);
  std::ofstream file(g_folder / name, std::ios::binary);
  file.put(static_cast<char>(kind));
  file.write(reinterpret_cast<const char*>(payload.data()),
             static_cast<std::streamsize>(payload.size()));
}

// A channel recording what crosses it, then handing the call to a loopback.
class RecordingChannel final : public ComChannel {
 public:
  explicit RecordingChannel(ComPtr<IUnknown> object)
      : inner_(std::make_shared<LoopbackChannel>(std::move(object), nullptr)) {}

  HRESULT Call(CallFrame& frame) override {
    const int kind = KindOf(frame);
    // The request is written before the call, since the call may replace the in/out slots and the
    // recorded values would then be the reply's.
    if (kind >= 0) Record(kind, frame, FrameDirection::kRequest);
    const HRESULT hr = inner_->Call(frame);
    // A reply is recorded only for a successful call; its kind is the one after the request's.
    if (kind >= 0 && SUCCEEDED(hr)) Record(kind + 1, frame, FrameDirection::kReply);
    return hr;
  }
  HRESULT QueryRemote(REFIID iid) override { return inner_->QueryRemote(iid); }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return inner_->GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT Invoke(REFIID iid, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override {
    // Arguments are saved before the call for the same reason as in Call: by-reference ones may
    // change during it. Each argument becomes an input of its own, and the result is saved only
    // after success.
    for (UINT i = 0; params && i < params->cArgs; ++i) SaveVariant(params->rgvarg[i]);
    const HRESULT hr = inner_->Invoke(iid, id, lcid, flags, params, result, exception, arg_error);
    if (SUCCEEDED(hr) && result) SaveVariant(*result);
    return hr;
  }

 private:
  // The fuzzer's kind for the frame's request, or -1 for a member it lacks.
  static int KindOf(const CallFrame& frame) {
    // The interfaces and their order must equal the fuzzer's list, because a kind is just a
    // position in it. With kFirstMember at 3, the member at index 2 gets 3 + 2 * 2 = 7 for its
    // request and 8 for its reply.
    static const auto members = fuzz::FuzzMembers(
        {&DescriptorOf<ISample>(), &DescriptorOf<ISampleMore>(), &DescriptorOf<ISampleCustom>()});
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Members are compared by address, which works because both sides point into the same
      // registered descriptors rather than at copies.
      if (members[i].second == &frame.Member()) {
        return static_cast<int>(fuzz::kFirstMember + 2 * i);
      }
    }
    return -1;
  }
  static void Record(int kind, CallFrame& frame, FrameDirection direction) {
    PathMarshaler marshaler;
    // The writer is local, so a frame that fails halfway leaves no partial file behind: Save is
    // reached only after the whole frame was written.
    WireWriter out;
    try {
      WriteFrame(out, frame, direction, marshaler);
    } catch (const WireError& e) {
      return;  // a frame the transport would not send either
    }
    Save(static_cast<std::uint8_t>(kind), out.bytes());
  }
  static void SaveVariant(const VARIANT& value) {
    PathMarshaler marshaler;
    WireWriter out;
    try {
      WriteVariant(out, value, marshaler);
    } catch (const WireError&) {
      return;
    }
    Save(fuzz::kVariant, out.bytes());
  }

  std::shared_ptr<LoopbackChannel> inner_;
};

// Gives a proxy to a new sample object behind its own recording channel, so the groups of sample
// calls share no object state. In the test, the temporary ComPtr lives until the end of the full
// expression, which keeps the raw pointer from Get() valid throughout the call.
template <typename I>
ComPtr<I> Recorded() {
  auto object = MakeComObject<testing::SampleObject>();
  auto channel = std::make_shared<RecordingChannel>(ComPtr<IUnknown>(object->Identity()));
  ComPtr<I> proxy;
  EXPECT_EQ(channel->QueryInterface(I::kIid, reinterpret_cast<void**>(proxy.GetAddressOf())), S_OK);
  return proxy;
}

TEST(WireCorpus, SampleCalls) {
  RegisterSampleIdl();
  testing::ExpectStringsNumbersAndProperties(Recorded<ISampleMore>().Get());
  testing::ExpectInOutParametersReplaced(Recorded<ISampleMore>().Get());
  testing::ExpectSafeArrays(Recorded<ISampleMore>().Get());
  testing::ExpectSizedBuffers(Recorded<ISampleCustom>().Get());
  testing::ExpectRecords(Recorded<ISampleCustom>().Get());
  testing::ExpectGuidsIidIsEnumsAndTaskStrings(Recorded<ISampleCustom>().Get());
  // Error information as a failing call's reply carries it.
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(u"The sample failed."));
  create->SetSource(const_cast<LPOLESTR>(u"Pellam.Sample"));
  IErrorInfo* info = nullptr;
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  // SetErrorInfo keeps its own reference for this thread, so both local pointers can be released
  // before WriteErrorInfo picks the error up.
  SetErrorInfo(0, info);
  info->Release();
  create->Release();
  WireWriter out;
  WriteErrorInfo(out);
  Save(fuzz::kErrorInfo, out.bytes());
  WireWriter text;
  WriteBstr(text, Bstr(u"Preference").Get());
  Save(fuzz::kBstr, text.bytes());
}

}  // namespace
}  // namespace pellam

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed the flags it knows from argv, so a count of 2 means the
  // program name and the folder.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_wire_corpus FOLDER\n");
    return 2;
  }
  pellam::g_folder = argv[1];
  // The folder must exist before the tests run, because opening an ofstream does not create
  // directories.
  std::filesystem::create_directories(pellam::g_folder);
  return RUN_ALL_TESTS();
}
