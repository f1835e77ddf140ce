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

namespace pellam {
namespace {

// Answers any late-bound call with the id of the thread it ran on.
class ThreadReporter : public ComObject<ThreadReporter, IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    *ids = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    result->vt = VT_I8;
    result->llVal = static_cast<LONGLONG>(std::hash<std::thread::id>()(std::this_thread::get_id()));
    return S_OK;
  }
};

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
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
  }
};

TEST_F(InterThreadMarshalTest, CallsReachAnObjectOnItsSingleThreadedApartment) {
  std::promise<IStream*> marshalled;
  std::promise<std::shared_ptr<ApartmentContext>> apartment;
  std::atomic<bool> finished{false};
  std::thread::id owner_id;
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    owner_id = std::this_thread::get_id();
    auto object = MakeComObject<ThreadReporter>();
    IStream* stream = nullptr;
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object->Identity(), &stream),
              S_OK);
    apartment.set_value(ApartmentContext::Current());
    marshalled.set_value(stream);
    // Serves calls while it waits, as a single-threaded apartment does.
    ApartmentContext::Current()->Wait([&] { return finished.load(); });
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
  std::thread([&] {
    ComPtr<IDispatch> same;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch,
                                             reinterpret_cast<void**>(same.GetAddressOf())),
              S_OK);
    EXPECT_EQ(same.Get(), static_cast<IDispatch*>(object.Get()));
  }).join();
  EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(MakeGuid("3F0C2D11-7A44-4B6E-9D21-5C0E8B7A6F02"),
                                                  object->Identity(), &stream),
            E_NOINTERFACE);
  EXPECT_EQ(stream, nullptr);
  void* out = &stream;
  EXPECT_EQ(CoGetInterfaceAndReleaseStream(nullptr, IID_IDispatch, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace pellam
