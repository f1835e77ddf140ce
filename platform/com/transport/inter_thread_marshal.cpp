#include "platform/com/transport/inter_thread_marshal.h"

#include <mutex>

#include "platform/com/com_channel.h"
#include "platform/com/com_object.h"
#include "platform/com/loopback_channel.h"
#include "platform/com/transport/apartment_context.h"

namespace pellam {
namespace {

// What a posted call shares with the thread waiting for it. A call dropped
// unrun (its apartment ended) reports RPC_E_DISCONNECTED.
struct PostedCall {
  std::mutex mu;
  bool done = false;
  HRESULT hr = RPC_E_DISCONNECTED;
  std::shared_ptr<ApartmentContext> waiter;

  void Finish(HRESULT result) {
    {
      std::lock_guard lock(mu);
      hr = result;
      done = true;
    }
    waiter->Wake();
  }
  bool Done() {
    std::lock_guard lock(mu);
    return done;
  }
};

struct Finisher {
  std::shared_ptr<PostedCall> call;
  ~Finisher() {
    if (call && !call->Done()) call->Finish(RPC_E_DISCONNECTED);
  }
};

LoopbackChannel::Runner RunnerFor(std::shared_ptr<ApartmentContext> owner) {
  return [owner](const std::function<HRESULT()>& run) -> HRESULT {
    auto here = ApartmentContext::Current();
    if (here == owner) return run();
    auto call = std::make_shared<PostedCall>();
    call->waiter = here;
    auto finisher = std::make_shared<Finisher>(call);
    owner->Post([&run, call, finisher] { call->Finish(run()); });
    finisher.reset();
    here->Wait([&] { return call->Done(); });
    return call->hr;
  };
}

class InterThreadStream final : public ComObject<InterThreadStream, IStream> {
 public:
  InterThreadStream(ComPtr<IUnknown> object, std::shared_ptr<ApartmentContext> apartment)
      : object_(std::move(object)), apartment_(std::move(apartment)) {}

  HRESULT Unmarshal(REFIID iid, void** out) {
    std::lock_guard lock(mu_);
    if (!object_) return E_UNEXPECTED;  // unmarshalled once already
    ComPtr<IUnknown> object = std::move(object_);
    if (ComChannel::Of(object.Get()) || apartment_ == ApartmentContext::Current()) {
      return object->QueryInterface(iid, out);
    }
    return LoopbackChannel::Wrap(object.Get(), iid, out, RunnerFor(apartment_));
  }

  HRESULT Read(void*, ULONG, ULONG*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_INVALIDFUNCTION; }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT Commit(DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Revert() override { return STG_E_INVALIDFUNCTION; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT Stat(STATSTG*, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Clone(IStream**) override { return STG_E_INVALIDFUNCTION; }

 private:
  std::mutex mu_;
  ComPtr<IUnknown> object_;
  const std::shared_ptr<ApartmentContext> apartment_;
};

}  // namespace
}  // namespace pellam

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!object) return E_INVALIDARG;
  pellam::ComPtr<IUnknown> face;
  HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf()));
  if (FAILED(hr)) return hr;
  try {
    auto made = pellam::MakeComObject<pellam::InterThreadStream>(
        std::move(face), pellam::ApartmentContext::Current());
    *stream = made.Detach();
    return S_OK;
  } catch (...) {
    return pellam::HresultFromCurrentException();
  }
}

HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream) return E_INVALIDARG;
  pellam::ComPtr<IStream> owned;
  owned.Attach(stream);
  auto* marshalled = dynamic_cast<pellam::InterThreadStream*>(stream);
  return marshalled ? marshalled->Unmarshal(iid, out) : E_INVALIDARG;
}
