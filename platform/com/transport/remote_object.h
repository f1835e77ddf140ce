// The proxy of an object that lives in another process: the identity every
// interface obtained from it shares, and its IDispatch, which forwards
// GetIDsOfNames and Invoke over the bus. QueryInterface asks the real object
// and remembers the answer.
//
// Threading: any thread; calls wait as the calling thread's apartment waits.
// Not guaranteed: interfaces other than IUnknown and IDispatch (E_NOINTERFACE).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"

namespace pellam {

class RemoteObject final : public IUnknown {
 public:
  // In-process only: QueryInterface with this IID hands out the RemoteObject.
  static constexpr IID kIid = MakeGuid("5A1C0E7E-9B43-4E0B-A6D1-6C2F3E7B2D10");

  // A proxy owning one reference counted at the owner for this process;
  // `known_iid` is an interface the owner vouched for.
  RemoteObject(std::string owner, std::string path, const IID& known_iid);
  RemoteObject(const RemoteObject&) = delete;
  RemoteObject& operator=(const RemoteObject&) = delete;

  // The proxy behind `object`, or null when it is a local object.
  static RemoteObject* From(IUnknown* object);

  const std::string& owner() const { return owner_; }
  const std::string& path() const { return path_; }

  // Adds a local reference unless the proxy is already being destroyed.
  bool TryAddRef();
  // Counts one more reference held at the owner for this process.
  void AddRemoteRef() { remote_refs_.fetch_add(1, std::memory_order_relaxed); }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

 private:
  class DispatchFacet final : public IDispatch {
   public:
    explicit DispatchFacet(RemoteObject& outer) : outer_(outer) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
      return outer_.QueryInterface(iid, out);
    }
    ULONG AddRef() override { return outer_.AddRef(); }
    ULONG Release() override { return outer_.Release(); }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* arg_error) override;

   private:
    RemoteObject& outer_;
  };

  ~RemoteObject() = default;
  // Whether the real object answers `iid`, asked once.
  HRESULT Supports(REFIID iid);

  const std::string owner_;
  const std::string path_;
  std::atomic<ULONG> refs_{1};
  std::atomic<std::uint32_t> remote_refs_{1};
  std::mutex mu_;
  std::vector<std::pair<IID, HRESULT>> answers_;
  DispatchFacet dispatch_{*this};
};

}  // namespace pellam
