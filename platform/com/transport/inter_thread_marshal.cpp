/*
 * Marshalling stores the reference and its apartment in a process-wide table under a new key, and
 * writes a mark and that key into a memory stream. Unmarshalling reads them back and takes the
 * entry out, so it succeeds once per marshal. The receiver gets either the object's own interface
 * or a loopback proxy, whose runner posts each call to the owning apartment and waits on a shared
 * PostedCall. An entry belongs to the table until unmarshalling or the stream's destructor takes
 * it, whichever comes first.
 */
#include "platform/com/transport/inter_thread_marshal.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/com/com_channel.h"
#include "platform/com/com_object.h"
#include "platform/com/loopback_channel.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/storage/memory_stream.h"

namespace pellam {
namespace {

// What a posted call shares with the thread waiting for it. A call dropped
// unrun (its apartment ended) reports RPC_E_DISCONNECTED.
struct PostedCall {
  std::mutex mu;
  bool done = false;
  HRESULT hr = RPC_E_DISCONNECTED;
  std::shared_ptr<ApartmentContext> waiter;

  // The result and the flag change together under the lock, so a waiter that sees done also sees
  // the final hr. The wake comes after the lock is released, so the woken thread does not run into
  // a mutex still held here.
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

// Reports a call whose closure was destroyed without finishing it. The closure holds a shared
// reference to this object, so the destructor runs once the last copy of the closure is gone;
// after a normal run Done() is already true and nothing is changed.
struct Finisher {
  std::shared_ptr<PostedCall> call;
  ~Finisher() {
    if (call && !call->Done()) call->Finish(RPC_E_DISCONNECTED);
  }
};

// Builds the function a proxy uses to run a call in the owner's apartment. The owner is captured
// by shared pointer, so its context outlives the proxy's use of it even if the apartment has
// ended.
LoopbackChannel::Runner RunnerFor(std::shared_ptr<ApartmentContext> owner) {
  return [owner](const std::function<HRESULT()>& run) -> HRESULT {
    auto here = ApartmentContext::Current();
    // A call from the owning apartment runs directly, with no post and no wait.
    if (here == owner) return run();
    auto call = std::make_shared<PostedCall>();
    call->waiter = here;
    std::shared_ptr<Finisher> finisher(new Finisher{call});
    // The closure refers to the caller's run without copying it. That holds because this function
    // does not return until the call is finished, which happens after run returns or when the
    // closure is dropped unrun.
    owner->Post([&run, call, finisher] { call->Finish(run()); });
    // This copy must go before the wait. If it stayed, the Finisher could not be destroyed while
    // this thread waits, and a call dropped by the owner would never be reported as done.
    finisher.reset();
    here->Wait([&] { return call->Done(); });
    return call->hr;
  };
}

// The references marshalled into streams and not yet unmarshalled, by token.
class MarshalTable {
 public:
  struct Entry {
    ComPtr<IUnknown> object;
    std::shared_ptr<ApartmentContext> apartment;
  };

  // Never destroyed: streams may be released while the process exits.
  static MarshalTable& Get() {
    static auto* table = new MarshalTable;
    return *table;
  }

  std::uint64_t Add(Entry entry) {
    std::lock_guard lock(mu_);
    // Keys count up from 1 and are not given out again, so a token whose entry was taken finds
    // nothing instead of another object's reference.
    const std::uint64_t key = next_key_++;
    entries_.emplace(key, std::move(entry));
    return key;
  }
  // The entry of `key`, removed; an empty one when there is none.
  Entry Take(std::uint64_t key) {
    Entry taken;
    std::lock_guard lock(mu_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return taken;
    // The reference is moved out, so its Release happens in the caller after the lock is gone.
    // Releasing it here could run a destructor that drops another marshal stream, which would call
    // Take again and lock mu_ twice.
    taken = std::move(found->second);
    entries_.erase(found);
    return taken;
  }

 private:
  std::mutex mu_;
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t next_key_ = 1;
};

// The token a stream carries: a mark, then the table key.
constexpr GUID kTokenMark = MakeGuid("6C1E9A52-0B7D-4E3F-8A64-2D5C7B9E0F13");
// Copied to and from the stream as raw memory: 16 bytes of mark and 8 of key, 24 in all. The key
// means something only in this process's table.
struct Token {
  GUID mark;
  std::uint64_t key;
};

// Takes the entry by value, so the marshalled reference is dropped on return whether or not the
// query succeeds; the receiver keeps only what it got in out.
HRESULT Unmarshal(MarshalTable::Entry entry, REFIID iid, void** out) {
  if (!entry.object) return E_UNEXPECTED;  // unmarshalled once already, or released
  if (ComChannel::Of(entry.object.Get()) || entry.apartment == ApartmentContext::Current()) {
    return entry.object->QueryInterface(iid, out);
  }
  return LoopbackChannel::Wrap(entry.object.Get(), iid, out, RunnerFor(entry.apartment));
}

// The stream handed out: a memory stream over the token, which releases the
// marshalled reference with itself unless it was unmarshalled.
class InterThreadStream final : public ComObject<InterThreadStream, IStream> {
 public:
  InterThreadStream(ComPtr<IStream> bytes, std::uint64_t key)
      : bytes_(std::move(bytes)), key_(key) {}
  // After an unmarshal the key is no longer in the table, and this Take finds nothing.
  ~InterThreadStream() override { MarshalTable::Get().Take(key_); }

  HRESULT Read(void* data, ULONG size, ULONG* read) override {
    return bytes_->Read(data, size, read);
  }
  HRESULT Write(const void* data, ULONG size, ULONG* written) override {
    return bytes_->Write(data, size, written);
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return bytes_->Seek(move, origin, position);
  }
  HRESULT SetSize(ULARGE_INTEGER size) override { return bytes_->SetSize(size); }
  HRESULT CopyTo(IStream* to, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    return bytes_->CopyTo(to, size, read, written);
  }
  HRESULT Commit(DWORD flags) override { return bytes_->Commit(flags); }
  HRESULT Revert() override { return bytes_->Revert(); }
  HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override {
    return bytes_->LockRegion(offset, size, type);
  }
  HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override {
    return bytes_->UnlockRegion(offset, size, type);
  }
  HRESULT Stat(STATSTG* stat, DWORD flags) override { return bytes_->Stat(stat, flags); }
  // The clone is a plain copy: the reference stays with this stream.
  HRESULT Clone(IStream** clone) override { return bytes_->Clone(clone); }

 private:
  const ComPtr<IStream> bytes_;
  const std::uint64_t key_;
};

}  // namespace
}  // namespace pellam

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!object) return E_INVALIDARG;
  pellam::ComPtr<IUnknown> face;
  // Asking for the interface now makes an unsupported iid fail at marshalling, on the object's own
  // thread, instead of later at the receiver.
  HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf()));
  if (FAILED(hr)) return hr;
  auto& table = pellam::MarshalTable::Get();
  const std::uint64_t key =
      table.Add({std::move(face), pellam::ApartmentContext::Current()});
  const pellam::Token token{pellam::kTokenMark, key};
  pellam::ComPtr<IStream> bytes;
  hr = pellam::CreateMemoryStream(
      std::span(reinterpret_cast<const BYTE*>(&token), sizeof token), bytes.GetAddressOf());
  if (FAILED(hr)) {
    // No stream owns the key yet, so the entry has to be removed here or the table would hold the
    // object for the rest of the process.
    table.Take(key);
    return hr;
  }
  try {
    *stream = pellam::MakeComObject<pellam::InterThreadStream>(std::move(bytes), key).Detach();
    return S_OK;
  } catch (...) {
    // If the stream object was already built, its destructor has taken the key and this second
    // Take does nothing.
    table.Take(key);
    return pellam::HresultFromCurrentException();
  }
}

HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream) return E_INVALIDARG;
  pellam::ComPtr<IStream> owned;
  // Attach takes over the caller's reference without adding one, so the stream is released on
  // every return from here on, failures included.
  owned.Attach(stream);
  pellam::Token token{};
  ULONG read = 0;
  const HRESULT hr = stream->Read(&token, sizeof token, &read);
  if (FAILED(hr)) return hr;
  // A short read can still be a success code, so the byte count is checked as well. The mark turns
  // away streams that were not made by the marshalling function.
  if (read != sizeof token || token.mark != pellam::kTokenMark) return E_INVALIDARG;
  // The entry is taken while owned still holds the stream. Releasing the stream first could run
  // its destructor, which would remove the entry before it was used.
  return pellam::Unmarshal(pellam::MarshalTable::Get().Take(token.key), iid, out);
}
