// Interfaces handed between threads of one process through a stream.
#include "platform/com/transport/inter_thread_marshal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/storage/memory_stream.h"
#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

// Answers any late-bound call with the id of the thread it ran on.
class ThreadReporter : public ComObject<ThreadReporter, IDispatch> {
 public:
  // Zero goes with the E_NOTIMPL below: the object offers no type description, so callers can
  // reach it only through Invoke.
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    *ids = 1;
    return S_OK;
  }
  // Ignores the id, the flags and the arguments, but writes to `result` at once, so a caller must
  // pass one, as ThreadOfCall does.
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    result->vt = VT_I8;
    // A thread id does not fit in a VARIANT, so its hash travels instead. HashOf applies the same
    // hash and cast, and the two must stay alike for the comparison to hold.
    result->llVal = static_cast<LONGLONG>(std::hash<std::thread::id>()(std::this_thread::get_id()));
    return S_OK;
  }
};

// Passes id 1 straight to Invoke without looking up a name. The returned number means something
// only when `*hr` reports success.
LONGLONG ThreadOfCall(IDispatch* object, HRESULT* hr) {
  Variant result;
  DISPPARAMS none{};
  *hr = object->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, result.get(), nullptr, nullptr);
  return result->llVal;
}

LONGLONG HashOf(std::thread::id id) {
  return static_cast<LONGLONG>(std::hash<std::thread::id>()(id));
}

class InterThreadMarshalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The static makes the call happen once per process, even if the suite is set up again. It
    // puts the main thread in the multithreaded apartment for all the tests here.
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
  }
};

// The owner thread creates the object in its own apartment and then waits there. The main thread
// unmarshals a proxy and calls it, and the id it gets back must be the owner's.
TEST_F(InterThreadMarshalTest, CallsReachAnObjectOnItsSingleThreadedApartment) {
  std::promise<IStream*> marshalled;
  std::promise<std::shared_ptr<ApartmentContext>> apartment;
  std::atomic<bool> finished{false};
  // Written before `marshalled` is set and read after its future is ready, so the promise orders
  // the two accesses and no lock is needed.
  std::thread::id owner_id;
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    owner_id = std::this_thread::get_id();
    auto object = MakeComObject<ThreadReporter>();
    IStream* stream = nullptr;
    // An ASSERT here would leave the lambda with both promises unset, and the main thread would
    // then wait on the stream for ever.
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object->Identity(), &stream),
              S_OK);
    apartment.set_value(ApartmentContext::Current());
    marshalled.set_value(stream);
    // Serves calls while it waits, as a single-threaded apartment does.
    ApartmentContext::Current()->Wait([&] { return finished.load(); });
    // The main thread still holds its proxy here. Ending the apartment under it is what the last
    // check of this test relies on.
    CoUninitialize();
  });
  IStream* stream = marshalled.get_future().get();
  ComPtr<IDispatch> proxy;
  ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch,
                                           reinterpret_cast<void**>(proxy.GetAddressOf())),
            S_OK);
  HRESULT hr = E_FAIL;
  EXPECT_EQ(ThreadOfCall(proxy.Get(), &hr), HashOf(owner_id));
  EXPECT_EQ(hr, S_OK);
  // Set before the wake, so that the predicate is already true when the owner looks at it again.
  // The other order could send it back to waiting.
  finished = true;
  apartment.get_future().get()->Wake();
  owner.join();
  // The apartment is gone: a call fails instead of waiting for ever.
  ThreadOfCall(proxy.Get(), &hr);
  EXPECT_EQ(hr, RPC_E_DISCONNECTED);
}

TEST_F(InterThreadMarshalTest, ThreadsOfOneApartmentGetTheObjectItself) {
  auto object = MakeComObject<ThreadReporter>();
  IStream* stream = nullptr;
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object->Identity(), &stream),
            S_OK);
  // This thread does not call CoInitializeEx, yet it is expected to count as part of the
  // multithreaded apartment and so to get the plain pointer, not a proxy.
  std::thread([&] {
    ComPtr<IDispatch> same;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch,
                                             reinterpret_cast<void**>(same.GetAddressOf())),
              S_OK);
    EXPECT_EQ(same.Get(), static_cast<IDispatch*>(object.Get()));
  }).join();
  // `stream` still holds the old pointer of the stream consumed above, so finding null afterwards
  // shows that a failed call clears its output.
  EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(MakeGuid("3F0C2D11-7A44-4B6E-9D21-5C0E8B7A6F02"),
                                                  object->Identity(), &stream),
            E_NOINTERFACE);
  EXPECT_EQ(stream, nullptr);
  // Any non-null value would do: it only has to be seen replaced by null.
  void* out = &stream;
  EXPECT_EQ(CoGetInterfaceAndReleaseStream(nullptr, IID_IDispatch, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
}

// The stream is a working stream over its token: it can be read, sought and
// copied, and the copy unmarshals; the reference is taken once, and one
// never unmarshalled goes with its stream.
TEST_F(InterThreadMarshalTest, TheStreamIsAWorkingStreamOverItsToken) {
  auto object = MakeComObject<ThreadReporter>();
  IStream* stream = nullptr;
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object->Identity(), &stream),
            S_OK);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  ASSERT_GT(stat.cbSize.QuadPart, 0u);
  std::vector<BYTE> token;
  ASSERT_EQ(ReadStreamBytes(stream, &token), S_OK);
  EXPECT_EQ(token.size(), stat.cbSize.QuadPart);
  ULARGE_INTEGER position{};
  // A move by zero from the current position changes nothing and just reports where the pointer
  // stands, here after the token has been read.
  LARGE_INTEGER none{};
  ASSERT_EQ(stream->Seek(none, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 0u) << "the seek pointer starts at the token";

  // The copy shares nothing with the first stream but its bytes, so unmarshalling it shows that
  // the token alone leads to the reference.
  IStream* copy = nullptr;
  ASSERT_EQ(CreateMemoryStream(token, &copy), S_OK);
  ComPtr<IDispatch> same;
  ASSERT_EQ(CoGetInterfaceAndReleaseStream(copy, IID_IDispatch,
                                           reinterpret_cast<void**>(same.GetAddressOf())),
            S_OK);
  EXPECT_EQ(same.Get(), static_cast<IDispatch*>(object.Get()));
  void* again = nullptr;
  // The copy has already used up the reference. This call also consumes the stream although it
  // fails, so there is no Release here.
  EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, &again), E_UNEXPECTED)
      << "taken once only";
  EXPECT_EQ(again, nullptr);

  // Bytes that are not a token.
  const BYTE junk[] = {1, 2, 3};
  IStream* other = nullptr;
  ASSERT_EQ(CreateMemoryStream(junk, &other), S_OK);
  EXPECT_EQ(CoGetInterfaceAndReleaseStream(other, IID_IDispatch, &again), E_INVALIDARG);

  // Released without being unmarshalled: the reference goes with the stream.
  same.reset();
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object->Identity(), &stream),
            S_OK);
  // One reference is held by `object` and at least one more by the stream. `same` had to be reset
  // first, or the count could not fall back to 1 below.
  EXPECT_GT(testing::RefCount(object->Identity()), 1u);
  stream->Release();
  EXPECT_EQ(testing::RefCount(object->Identity()), 1u);
}

}  // namespace
}  // namespace pellam
