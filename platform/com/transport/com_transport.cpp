/*
 * Turns COM calls into bus messages and back. An outgoing interface pointer becomes an owner name,
 * object path and IID, with a reference counted at the owner; an incoming one becomes the local
 * object or a proxy on a shared channel. An arriving call is looked up by path, posted to the
 * object's apartment and answered there by the helper for its member. The maps of exports,
 * channels and watches share one non-recursive mutex, which is let go before objects are called,
 * exports dropped or bus calls sent. An export lives until its last peer releases it or leaves the
 * bus.
 */
#include "platform/com/transport/com_transport.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <span>
#include <system_error>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/interface_registry.h"
#include "platform/com/transport/bus_channel.h"
#include "platform/com/transport/frame_codec.h"

namespace pellam {
namespace {

// The process whose call the thread is serving; empty outside such a call.
thread_local std::string t_calling_process;

// Calls carry large data only to Invoke and Call; Release is not counted
// against the caller's running calls, so that a busy peer can still let go.
const std::vector<bus::ExportedMember> kObjectMembers = {
    member::kQueryInterface,
    member::kAddRef,
    {member::kRelease, bus::kMaxSmallPayload, false},
    member::kGetIDsOfNames,
    {member::kInvoke, bus::kMaxLargePayload, true},
    {member::kCall, bus::kMaxLargePayload, true},
    {member::kCallInOrder, bus::kMaxLargePayload, true},
    {member::kCallsInOrder, bus::kMaxLargePayload, true}};

// A fresh object path: 128 random bits, so that a peer cannot name an object
// nobody handed it.
std::string RandomObjectPath() {
  // The path has a fixed length: 16 bytes give 32 hex digits after the 10-character prefix, so 42
  // characters.
  std::uint8_t bits[16];
  std::size_t done = 0;
  while (done < sizeof bits) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from done until all 16 are filled.
    const ssize_t n = ::getrandom(bits + done, sizeof bits - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    done += static_cast<std::size_t>(n);
  }
  std::string path = "/pellam/o/";
  char hex[3];
  for (std::uint8_t b : bits) {
    // Padding to two digits keeps leading zeros, so byte 0x0a becomes "0a"; hex has room for the
    // two digits and the terminator.
    std::snprintf(hex, sizeof hex, "%02x", b);
    path += hex;
  }
  return path;
}

// COM requires QueryInterface for IID_IUnknown to give the same pointer whichever interface it is
// asked through. That pointer is the key of identities_, so an object handed out through two
// interfaces gets one export.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (FAILED(object->QueryInterface(IID_IUnknown,
                                    reinterpret_cast<void**>(identity.GetAddressOf())))) {
    throw CodecError(E_NOINTERFACE, "object without identity");
  }
  return identity;
}

// The deferred fill-in pointer means nothing in another process and is not sent, so the caller
// must have run it before the strings are written here.
void WriteExcepInfo(WireWriter& out, const EXCEPINFO& info) {
  out.Put<WORD>(info.wCode);
  out.Put<SCODE>(info.scode);
  WriteBstr(out, info.bstrSource);
  WriteBstr(out, info.bstrDescription);
  WriteBstr(out, info.bstrHelpFile);
  out.Put<DWORD>(info.dwHelpContext);
}

// The object's face `iid` (an interface extending IDispatch) as IDispatch.
ComPtr<IDispatch> DispatchFace(IUnknown* identity, REFIID iid) {
  ComPtr<IUnknown> face;
  const HRESULT hr = identity->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf()));
  if (FAILED(hr)) throw CodecError(hr, "object lacks the interface");
  const InterfaceDescriptor* descriptor = FindInterface(iid);
  // The cast below needs a vtable that starts with IDispatch's entries. Only IID_IDispatch itself
  // or an interface whose descriptor extends it gives that, so another IID is refused even when
  // the object supports it.
  if (iid != IID_IDispatch && !(descriptor && descriptor->Extends(IID_IDispatch))) {
    throw CodecError(E_NOINTERFACE, "interface without IDispatch");
  }
  return ComPtr<IDispatch>(reinterpret_cast<IDispatch*>(face.Get()));
}

// Serves Invoke on `object`; see BusChannel::Invoke for the layout.
void ServeInvoke(IDispatch* object, WireReader& in, WireWriter& out, PeerMarshaler& marshaler) {
  const auto id = in.Get<DISPID>();
  const auto lcid = in.Get<LCID>();
  const auto flags = in.Get<WORD>();
  const std::size_t count = in.GetCount(4);
  // Three parallel arrays: storage owns the values, args is what the object sees, and by_ref_types
  // remembers which values go back. They get their full size here and must not grow later, because
  // args holds pointers into storage.
  std::vector<Variant> storage(count);
  std::vector<VARIANT> args(count);
  std::vector<VARTYPE> by_ref_types(count, VT_EMPTY);
  for (std::size_t i = 0; i < count; ++i) {
    const bool by_ref = in.Get<std::uint8_t>() != 0;
    const auto target = in.Get<VARTYPE>();
    ReadVariant(in, storage[i].get(), marshaler);
    VARIANT& arg = args[i];
    if (!by_ref) {
      arg = *storage[i].get();  // borrowed: storage keeps ownership
      continue;
    }
    by_ref_types[i] = target;
    // A by-reference VARIANT points at the whole stored variant, so the object may change its type
    // as well as its value.
    if (target == VT_VARIANT) {
      arg.vt = VT_VARIANT | VT_BYREF;
      arg.pvarVal = storage[i].get();
    } else {
      // The object writes through a pointer of the declared type, so the stored value must already
      // have that type. For example, target VT_I4 (3) needs a stored VT_I4 and yields vt 0x4003.
      if (storage[i].vt() != target) throw CodecError(DISP_E_TYPEMISMATCH, "by-reference type");
      arg.vt = target | VT_BYREF;
      // A DECIMAL overlays the VARIANT from its start, while the other values share the address of
      // lVal; one pointer would not do for both.
      arg.byref = target == VT_DECIMAL ? static_cast<void*>(&storage[i].get()->decVal)
                                       : static_cast<void*>(&storage[i].get()->lVal);
    }
  }
  std::vector<DISPID> named(in.GetCount(sizeof(DISPID)));
  for (auto& name : named) name = in.Get<DISPID>();
  const bool want_result = in.Get<std::uint8_t>() != 0;

  // The arguments stay in the order they were read, so the last-to-first order that DISPPARAMS
  // expects must already be that of the message.
  DISPPARAMS params{args.data(), named.data(), static_cast<UINT>(count),
                    static_cast<UINT>(named.size())};
  Variant result;
  EXCEPINFO exception{};
  UINT arg_error = 0;
  // Clears what earlier work left on this thread, so that WriteErrorInfo below sends only an error
  // object set during this call.
  SetErrorInfo(0, nullptr);
  const HRESULT hr = object->Invoke(id, GUID_NULL, lcid, flags, &params,
                                    want_result ? result.get() : nullptr, &exception, &arg_error);
  // The reply has a fixed order: HRESULT, result flag and result, by-reference count and values,
  // exception flag and details, argument index, error information. Each optional part has a flag
  // or count before it, which is written even when the part is absent.
  out.Put<HRESULT>(hr);
  const bool send_result = want_result && SUCCEEDED(hr);
  out.Put<std::uint8_t>(send_result);
  if (send_result) WriteVariant(out, *result.get(), marshaler);
  // Values go back without their index, in argument order. With three arguments of which only the
  // second is by reference, the count is 1 and one variant follows; a failed call sends 0 and no
  // values.
  std::uint32_t by_ref_count = 0;
  for (VARTYPE t : by_ref_types) by_ref_count += t != VT_EMPTY;
  out.Put<std::uint32_t>(SUCCEEDED(hr) ? by_ref_count : 0);
  if (SUCCEEDED(hr)) {
    for (std::size_t i = 0; i < count; ++i) {
      if (by_ref_types[i] != VT_EMPTY) WriteVariant(out, *storage[i].get(), marshaler);
    }
  }
  out.Put<std::uint8_t>(hr == DISP_E_EXCEPTION);
  if (hr == DISP_E_EXCEPTION) {
    // An object may put off filling in its exception texts until asked, so this must run before
    // they are written.
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    WriteExcepInfo(out, exception);
  }
  ClearExcepInfo(&exception);
  out.Put<UINT>(arg_error);
  WriteErrorInfo(out);
}

// Each name is looked up in a single GetIDsOfNames call, and the IDs go back in the order of the
// names.
void ServeGetIDsOfNames(IDispatch* object, WireReader& in, WireWriter& out) {
  const std::size_t count = in.GetCount(1);
  // Names are copied into terminated strings; a name of odd byte length is
  // no UTF-16 text and is refused.
  std::vector<std::u16string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Bstr name = Bstr::Adopt(ReadBstr(in));
    if (SysStringByteLen(name.Get()) % 2 != 0) {
      throw CodecError(RPC_E_INVALID_DATA, "name of odd byte length");
    }
    names.emplace_back(BstrView(name.Get()));
  }
  const auto lcid = in.Get<LCID>();
  std::vector<LPOLESTR> raw(count);
  // The pointers are taken once names is complete: a short string keeps its text inside itself, so
  // moving the strings afterwards would leave these dangling.
  for (std::size_t i = 0; i < count; ++i) raw[i] = names[i].data();
  // IDs the object does not fill in stay DISPID_UNKNOWN. All of them are sent even on failure,
  // because GetIDsOfNames can fail for one name and still resolve others.
  std::vector<DISPID> ids(count, DISPID_UNKNOWN);
  SetErrorInfo(0, nullptr);
  const HRESULT hr =
      object->GetIDsOfNames(GUID_NULL, raw.data(), static_cast<UINT>(count), lcid, ids.data());
  out.Put<HRESULT>(hr);
  out.Put<std::uint32_t>(static_cast<std::uint32_t>(count));
  for (DISPID id : ids) out.Put<DISPID>(id);
  WriteErrorInfo(out);
}

// Serves a typed call; see BusChannel::Call for the layout.
void ServeCall(IUnknown* identity, WireReader& in, WireWriter& out, PeerMarshaler& marshaler) {
  const IID iid = in.GetGuid();
  const auto slot = in.Get<UINT>();
  const InterfaceDescriptor* descriptor = FindInterface(iid);
  if (!descriptor) throw CodecError(E_NOINTERFACE, "interface not known here");
  const MemberDescriptor* member = descriptor->FindBySlot(slot);
  // The slot comes from the caller, so it must name a described member that has a stub before a
  // frame is built from it.
  if (!member || !member->stub) throw CodecError(RPC_E_INVALID_DATA, "no such member");
  ComPtr<IUnknown> face;
  // The object is asked for the interface before the arguments are read, so a call it cannot take
  // is refused before any reference in the request is unmarshalled.
  HRESULT hr = identity->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf()));
  if (FAILED(hr)) throw CodecError(hr, "object lacks the interface");
  CallFrame frame(*descriptor, *member);
  ReadFrame(in, frame, FrameDirection::kRequest, marshaler);
  SetErrorInfo(0, nullptr);
  hr = InvokeStub(face.Get(), frame);
  out.Put<HRESULT>(hr);
  // Output values follow only a success; after a failing HRESULT the error information comes next.
  if (SUCCEEDED(hr)) WriteFrame(out, frame, FrameDirection::kReply, marshaler);
  WriteErrorInfo(out);
}

// Serves the typed calls of one message in turn, stopping at the first that
// fails: the calls after it must not be served. `out` is left holding the
// reply of that call, or of the last one. A message whose sizes overrun it
// is refused before any of its calls is served.
void ServeCalls(IUnknown* identity, WireReader& in, WireWriter& out, PeerMarshaler& marshaler) {
  const std::size_t count = in.GetCount(sizeof(std::uint32_t));
  if (count == 0) throw CodecError(RPC_E_INVALID_DATA, "no calls");
  std::vector<std::span<const std::uint8_t>> calls;
  calls.reserve(count);
  // The spans point into the request's payload, which the caller keeps alive while the calls are
  // served. Taking them all first is what finds a bad size before the first call has had any
  // effect.
  for (std::size_t i = 0; i < count; ++i) calls.push_back(in.Take(in.Get<std::uint32_t>()));
  if (in.remaining() != 0) throw CodecError(RPC_E_INVALID_DATA, "bytes after the calls");
  for (const auto& bytes : calls) {
    WireReader call(bytes);
    out.bytes().clear();
    ServeCall(identity, call, out, marshaler);
    HRESULT hr;
    // ServeCall writes its HRESULT first, so the outcome can be read from the front of the reply;
    // memcpy does so without relying on alignment. An exception from ServeCall also ends the
    // batch.
    std::memcpy(&hr, out.bytes().data(), sizeof hr);
    if (FAILED(hr)) return;
  }
}

}  // namespace

// One exported object, shared by exports_, identities_ and the tasks working on it. identity keeps
// the object alive while it is exported, and apartment is where its calls run. A queued in-order
// call holds the entry too, so the entry outlasts its removal from the maps until the queue has
// been served.
struct ComTransport::Export {
  std::string path;
  ComPtr<IUnknown> identity;
  std::shared_ptr<ApartmentContext> apartment;
  std::map<std::string, std::uint32_t> peer_refs;  // guarded by ComTransport::mu_
  // The in-order calls of each peer waiting their turn; a peer is listed
  // while one of its calls is being served. Guarded by ComTransport::mu_.
  std::map<std::string, std::deque<std::function<void()>>> in_order;
  std::unique_ptr<bus::BusExport> bus_export;
};

ComTransport& ComTransport::Get() {
  // Never destroyed: objects and proxies may still be released while the
  // process exits.
  alignas(ComTransport) static unsigned char storage[sizeof(ComTransport)];
  // Initialising the static is thread-safe. If the constructor throws because there is no session
  // bus, the static stays uninitialised and the next call tries again.
  static ComTransport* transport = ::new (storage) ComTransport();
  return *transport;
}

ComTransport::ComTransport() : bus_(bus::BusConnection::OpenSession()) {
  // The handlers keep a bare this, which stays valid because the transport is never destroyed.
  bus_->OnPeerGone([this](const std::string& peer) {
    // Releasing objects runs their code: not on the bus thread.
    ApartmentContext::Multithreaded()->Post([this, peer] { OnPeerGone(peer); });
  });
  bus_->OnLost([this] { lost_.Set(); });
}

bus::Reply ComTransport::Call(const std::string& destination, const std::string& path,
                              const std::string& member, const bus::Bytes& payload,
                              bool auto_start) {
  // Both steps run on this thread, as Await requires: Send chose which apartment to wake by
  // looking at the current thread.
  bus::PendingCall call = Send(destination, path, member, payload, auto_start);
  return Await(call);
}

bus::PendingCall ComTransport::Send(const std::string& destination, const std::string& path,
                                    const std::string& member, const bus::Bytes& payload,
                                    bool auto_start) {
  auto apartment = ApartmentContext::Current();
  const std::chrono::milliseconds timeout = call_timeout_.load();
  if (!apartment->IsOwnerThread()) {
    // Nothing to serve meanwhile: Await waits for the reply itself.
    return bus_->CallAsync(destination, path, member, payload, {}, auto_start, timeout);
  }
  // An owner thread waits in its apartment and serves calls meanwhile, so the reply's arrival has
  // to wake it to test Done again.
  return bus_->CallAsync(
      destination, path, member, payload, [apartment] { apartment->Wake(); }, auto_start, timeout);
}

bus::PendingCall ComTransport::SendPipelined(const std::string& destination,
                                             const std::string& path, const std::string& member,
                                             const bus::Bytes& payload) {
  {
    std::unique_lock lock(mu_);
    // The place is taken under the same lock as the test, so two threads cannot both take the last
    // one. The map entry appears with 0 on first use.
    pipelined_room_.wait(lock, [&] { return pipelined_[destination] < kMaxPipelinedPerPeer; });
    ++pipelined_[destination];
  }
  auto apartment = ApartmentContext::Current();
  const bool serves = apartment->IsOwnerThread();
  // Runs once, on the bus thread or (for a call that could not be sent) here.
  auto answered = [this, destination, apartment, serves] {
    {
      std::lock_guard lock(mu_);
      // Removing a count that reaches zero keeps the map from growing with every destination ever
      // called; the next send starts again from 0.
      if (--pipelined_[destination] == 0) pipelined_.erase(destination);
    }
    // One condition variable serves all destinations, so all waiters are woken: waking just one
    // might pick a thread waiting for a different peer.
    pipelined_room_.notify_all();
    if (serves) apartment->Wake();
  };
  try {
    return bus_->CallAsync(destination, path, member, payload, answered, true,
                           call_timeout_.load());
  } catch (...) {
    // The call was not sent, so no reply will give its place back. Without this the destination
    // would lose one place for good, and enough failures would block its senders for ever.
    answered();
    throw;
  }
}

bus::Reply ComTransport::Await(bus::PendingCall& call) {
  auto apartment = ApartmentContext::Current();
  // An owner thread waits until the call is done before taking the reply, so Take has nothing left
  // to wait for and callbacks are served in the meantime.
  if (apartment->IsOwnerThread()) apartment->Wait([&call] { return call.Done(); });
  return call.Take();
}

void ComTransport::Post(const std::string& destination, const std::string& path,
                        const std::string& member, const bus::Bytes& payload) {
  // The pending call is dropped at once, so an error reply goes unseen here.
  bus_->CallAsync(destination, path, member, payload, {});
}

void ComTransport::SetCallTimeout(std::chrono::milliseconds timeout) {
  // Calls read the timeout when they are sent, so a change does not affect those already under
  // way.
  call_timeout_ = timeout;
}

std::unique_ptr<bus::BusExport> ComTransport::ExportService(
    const std::string& path, const std::vector<bus::ExportedMember>& members,
    bus::BusConnection::CallHandler handler) {
  return bus_->Export(path, members, std::move(handler));
}

void ComTransport::MarshalInterface(WireWriter& out, IUnknown* object, REFIID iid,
                                    const std::string& peer) {
  // A reference is a presence byte, then the owner's bus name, the object path and the IID, in the
  // order UnmarshalInterface reads them; null is the single byte 0.
  out.Put<std::uint8_t>(object != nullptr);
  if (!object) return;
  if (auto remote = std::dynamic_pointer_cast<BusChannel>(ComChannel::Of(object))) {
    // Handing on a proxy: the owner counts a reference for the receiver
    // before the proxy here may let go of its own. When the receiver is the
    // owner itself, that reference keeps the object until it has read this.
    WireWriter add;
    // Count, then peer name, is what Serve reads for AddRef. The call is made without mu_, since
    // it waits for the owner, and a single-threaded apartment may serve other calls during that
    // wait.
    add.Put<std::uint32_t>(1);
    add.PutString(peer);
    bus::Reply reply = Call(remote->owner(), remote->path(), member::kAddRef, add.bytes());
    if (!reply.ok()) throw CodecError(HresultFromBusError(reply), "object owner is gone");
    out.PutString(remote->owner());
    out.PutString(remote->path());
    out.PutGuid(iid);
    return;
  }
  ComPtr<IUnknown> identity = IdentityOf(object);
  std::string path;
  {
    // Lookup, creation and counting share one lock. Otherwise a release on another thread could
    // drop the export between finding it and counting the new reference.
    std::lock_guard lock(mu_);
    auto found = identities_.find(identity.Get());
    std::shared_ptr<Export> entry;
    if (found != identities_.end()) {
      entry = found->second;
    } else {
      entry = std::make_shared<Export>();
      entry->path = RandomObjectPath();
      entry->identity = identity;
      // The thread that exports the object first fixes where all its calls run; handing it out
      // later from another apartment does not change that.
      entry->apartment = ApartmentContext::Current();
      // The handler holds the transport and not the entry, and finds the entry by path for each
      // call, so the entry does not keep itself alive through its own bus export.
      entry->bus_export = bus_->Export(entry->path, kObjectMembers, [this](bus::IncomingCall call) {
        OnObjectCall(std::move(call));
      });
      exports_.emplace(entry->path, entry);
      identities_.emplace(identity.Get(), entry);
    }
    ++entry->peer_refs[peer];
    path = entry->path;
  }
  out.PutString(UniqueName());
  out.PutString(path);
  out.PutGuid(iid);
}

void* ComTransport::UnmarshalInterface(WireReader& in, REFIID iid) {
  if (in.Get<std::uint8_t>() == 0) return nullptr;
  std::string owner = in.GetString();
  std::string path = in.GetString();
  const GUID vouched = in.GetGuid();
  ComPtr<IUnknown> object;
  if (owner == UniqueName()) {
    std::shared_ptr<Export> entry;
    {
      std::lock_guard lock(mu_);
      auto found = exports_.find(path);
      if (found == exports_.end()) {
        throw CodecError(RPC_E_DISCONNECTED, "object no longer exported");
      }
      entry = found->second;
      // Taken before the counted reference is given back. If that was the last one, the count goes
      // from 1 to 0 and the export is dropped, and only this pointer is sure to keep the object
      // for the QueryInterface below.
      object = entry->identity;
    }
    // Our own object came home with a reference counted for us; the local
    // pointer replaces it.
    ReleaseFor(entry, UniqueName(), 1);
    void* out = nullptr;
    const HRESULT hr = object->QueryInterface(iid, &out);
    if (FAILED(hr)) throw CodecError(hr, "object lacks the interface");
    return out;
  }
  std::shared_ptr<BusChannel> channel;
  {
    std::lock_guard lock(mu_);
    // A new key gets an empty weak pointer, so an unknown channel and one that has died both lead
    // to making a new channel.
    auto& known = channels_[std::make_pair(owner, path)];
    channel = known.lock();
    if (channel) {
      // The owner counted one reference for each time this object was marshalled, so a known
      // channel must note one more. The total goes back in a single Release through ForgetChannel.
      channel->AddRemoteRef(vouched);
    } else {
      channel = std::make_shared<BusChannel>(owner, path, vouched);
      known = channel;
    }
  }
  void* out = nullptr;
  const HRESULT hr = channel->QueryInterface(iid, &out);
  if (FAILED(hr)) throw CodecError(hr, "object lacks the interface");
  return out;
}
void ComTransport::ForgetChannel(const BusChannel& channel, std::uint32_t remote_refs) {
  {
    std::lock_guard lock(mu_);
    auto found = channels_.find({channel.owner(), channel.path()});
    // Another thread may already have stored a new channel under the same key, so the entry is
    // removed only if its channel is dead; erasing a live one would allow two channels for one
    // object.
    if (found != channels_.end() && found->second.expired()) channels_.erase(found);
  }
  WireWriter out;
  out.Put<std::uint32_t>(remote_refs);
  Post(channel.owner(), channel.path(), member::kRelease, out.bytes());
}

// Does no object work itself: it finds the export, counts the call and posts it to the export's
// apartment. The shared entry stays valid even if the export is removed before the task runs.
void ComTransport::OnObjectCall(bus::IncomingCall call) {
  std::shared_ptr<Export> entry;
  {
    std::lock_guard lock(mu_);
    auto found = exports_.find(call.path());
    if (found != exports_.end()) entry = found->second;
  }
  if (!entry) {
    call.ReplyError("org.pellam.Com.Error.Disconnected", "object disconnected");
    return;
  }
  // Counts the call as running until its work is done or dropped unrun.
  struct Running {
    ComTransport* transport;
    bus::IncomingCall call;
    // Runs when the last copy of the task lets go, and takes mu_, so a task must never be
    // destroyed while that mutex is held.
    ~Running() {
      std::lock_guard lock(transport->mu_);
      if (--transport->running_calls_ == 0) transport->calls_done_.notify_all();
    }
  };
  {
    std::lock_guard lock(mu_);
    ++running_calls_;
  }
  // std::function needs a copyable target; sharing one Running lets the copies of a task count as
  // one call. From here on the message is reached through running, since call has been moved from.
  std::shared_ptr<Running> running(new Running{this, std::move(call)});
  if (running->call.member() != member::kCallInOrder &&
      running->call.member() != member::kCallsInOrder) {
    entry->apartment->Post([this, entry, running] { Serve(entry, running->call); });
    return;
  }
  const std::string peer = running->call.sender();
  bool first = false;
  {
    std::lock_guard lock(mu_);
    auto& queue = entry->in_order[peer];
    // The call being served stays at the front of its queue, so an empty queue means no turn is
    // running. If A, B and C arrive together, A starts a turn and B and C only join the queue; a D
    // arriving after the queue is gone starts a new turn.
    first = queue.empty();
    queue.push_back([this, entry, running] { Serve(entry, running->call); });
  }
  // The peer's first waiting call starts its turn; the others follow it.
  if (first) entry->apartment->Post([this, entry, peer] { ServeInOrder(entry, peer); });
}

void ComTransport::ServeInOrder(const std::shared_ptr<Export>& entry, const std::string& peer) {
  for (;;) {
    std::function<void()> serve;
    {
      std::lock_guard lock(mu_);
      auto& queue = entry->in_order[peer];
      // Only the function is moved out. Its slot stays until the call is finished, so a call
      // arriving meanwhile does not start a second turn beside this one.
      serve = std::move(queue.front());
    }
    serve();
    // Let go of the served call (which takes mu_) before looking again.
    serve = nullptr;
    std::lock_guard lock(mu_);
    auto queue = entry->in_order.find(peer);
    queue->second.pop_front();
    if (queue->second.empty()) {
      // Removed under the same lock as the test for emptiness, so a new call either is seen by
      // this loop or finds no queue and starts its own turn; none is left waiting.
      entry->in_order.erase(queue);
      return;
    }
  }
}

std::shared_ptr<Event> ComTransport::WatchOwner(IUnknown* object) {
  auto channel = std::dynamic_pointer_cast<BusChannel>(ComChannel::Of(object));
  if (!channel) return nullptr;
  // A manual event stays set, so a wait that begins after the owner has left still ends. The map
  // holds it weakly, so the caller decides how long the watch lives.
  auto gone = std::make_shared<Event>(Event::Kind::kManual);
  {
    std::lock_guard lock(mu_);
    // Watches nobody waits on any more go first.
    auto [first, last] = owner_watches_.equal_range(channel->owner());
    for (auto it = first; it != last;) it = it->second.expired() ? owner_watches_.erase(it) : ++it;
    owner_watches_.emplace(channel->owner(), gone);
  }
  // Asked after the watch is in place, so that no departure is missed. A
  // bus that cannot answer is lost: nobody is reached any more.
  try {
    if (bus_->NameOwner(channel->owner()).empty()) gone->Set();
  } catch (const bus::BusError&) {
    gone->Set();
  }
  return gone;
}

void ComTransport::WaitForRunningCalls() {
  std::unique_lock lock(mu_);
  // The count includes a call being served by the calling thread, so waiting here from inside a
  // served call would never end.
  calls_done_.wait(lock, [this] { return running_calls_ == 0; });
}

bool ComTransport::WaitForRunningCalls(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return calls_done_.wait_for(lock, timeout, [this] { return running_calls_ == 0; });
}

void ComTransport::Serve(const std::shared_ptr<Export>& entry, bus::IncomingCall& call) {
  // Restores the caller of an outer call this thread serves (a callback
  // served in a single-threaded apartment's wait).
  struct CallerScope {
    std::string outer;
    // For example, while the thread serves process A, a callback from B sets the name to B, and it
    // is A again once that call ends.
    explicit CallerScope(const std::string& process)
        : outer(std::exchange(t_calling_process, process)) {}
    ~CallerScope() { t_calling_process = std::move(outer); }
  } caller(call.process());
  WireWriter out;
  try {
    // Only a peer holding a reference (its own, or one counted for it by
    // whoever handed it the object) may call the object.
    {
      std::lock_guard lock(mu_);
      // Checked when the call is served, not when it arrives, so a call still queued when its
      // sender's last reference goes is refused as well.
      if (!entry->peer_refs.contains(call.sender())) {
        throw CodecError(E_ACCESSDENIED, "caller holds no reference to the object");
      }
    }
    WireReader in(call.payload());
    const std::string& name = call.member();
    if (name == member::kRelease) {
      // ReleaseFor may drop the export. Like AddRef, Release leaves the reply empty on success.
      ReleaseFor(entry, call.sender(), in.Get<std::uint32_t>());
    } else if (name == member::kAddRef) {
      const auto count = in.Get<std::uint32_t>();
      std::string peer = in.GetString();
      if (peer.empty()) peer = call.sender();
      // A caller may count references for the peer it hands the object to,
      // but only for a peer that is on the bus: the references of a name
      // that never existed would never be released.
      if (peer != call.sender() && (!peer.starts_with(':') || bus_->NameOwner(peer) != peer)) {
        throw CodecError(E_INVALIDARG, "references for a peer that is not on the bus");
      }
      std::lock_guard lock(mu_);
      entry->peer_refs[peer] += count;
    } else if (name == member::kQueryInterface) {
      const GUID iid = in.GetGuid();
      void* p = nullptr;
      const HRESULT hr = entry->identity->QueryInterface(iid, &p);
      // The question is only whether the interface exists. References are counted per peer and not
      // per interface, so the pointer is given up at once.
      if (SUCCEEDED(hr)) static_cast<IUnknown*>(p)->Release();
      out.Put<HRESULT>(hr);
    } else if (name == member::kCall || name == member::kCallInOrder) {
      PeerMarshaler marshaler(call.sender());
      ServeCall(entry->identity.Get(), in, out, marshaler);
    } else if (name == member::kCallsInOrder) {
      PeerMarshaler marshaler(call.sender());
      ServeCalls(entry->identity.Get(), in, out, marshaler);
    } else {
      // The two late-bound members start with the IID of the interface to call through, which must
      // be read before the helpers read the rest.
      const ComPtr<IDispatch> dispatch = DispatchFace(entry->identity.Get(), in.GetGuid());
      if (name == member::kGetIDsOfNames) {
        ServeGetIDsOfNames(dispatch.Get(), in, out);
      } else {
        PeerMarshaler marshaler(call.sender());
        ServeInvoke(dispatch.Get(), in, out, marshaler);
      }
    }
  } catch (const CodecError& e) {
    // A reply may be half written when the error is thrown, so it is discarded and the HRESULT
    // stands alone. These handlers come before the one for std::exception, from which bad_alloc
    // derives.
    out.bytes().clear();
    out.Put<HRESULT>(e.hr());
  } catch (const std::bad_alloc&) {
    out.bytes().clear();
    out.Put<HRESULT>(E_OUTOFMEMORY);
  } catch (const std::exception& e) {
    // Other exceptions become a bus error, which the calling side turns into RPC_E_SERVERFAULT.
    call.ReplyError(bus::kErrorFailed, e.what());
    return;
  }
  call.Reply(out.bytes());
}

void ComTransport::ReleaseFor(const std::shared_ptr<Export>& entry, const std::string& peer,
                              std::uint32_t count) {
  std::shared_ptr<Export> dropped;
  {
    std::lock_guard lock(mu_);
    auto found = entry->peer_refs.find(peer);
    if (found == entry->peer_refs.end()) return;
    // Never takes more than the peer holds: with 2 counted and 5 released, 2 are taken, the
    // unsigned count ends at 0 and the peer is removed.
    found->second -= std::min(found->second, count);
    if (found->second == 0) entry->peer_refs.erase(found);
    // The erase succeeds for one caller only, so an export that OnPeerGone has already removed is
    // not dropped a second time.
    if (entry->peer_refs.empty() && exports_.erase(entry->path) > 0) {
      identities_.erase(entry->identity.Get());
      dropped = entry;
    }
  }
  if (dropped) Drop(std::move(dropped));
}

void ComTransport::OnPeerGone(const std::string& peer) {
  std::vector<std::shared_ptr<Export>> dropped;
  {
    std::lock_guard lock(mu_);
    auto [first, last] = owner_watches_.equal_range(peer);
    for (auto it = first; it != last; ++it) {
      if (auto gone = it->second.lock()) gone->Set();
    }
    owner_watches_.erase(first, last);
    for (auto it = exports_.begin(); it != exports_.end();) {
      auto& entry = it->second;
      // All of the peer's references go at once, however many there were, because it can no longer
      // release them itself.
      entry->peer_refs.erase(peer);
      if (entry->peer_refs.empty()) {
        identities_.erase(entry->identity.Get());
        // The entry is copied before the erase that would invalidate it, and dropped after the
        // lock is gone, since Drop takes mu_ and may run the object's code.
        dropped.push_back(entry);
        it = exports_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& entry : dropped) Drop(std::move(entry));
}

void ComTransport::OnDisconnected(std::function<void(IUnknown* identity)> listener) {
  std::lock_guard lock(mu_);
  // Replaces any earlier listener. Drop copies the function under the lock and calls it outside,
  // so the listener may call the transport.
  disconnected_ = std::move(listener);
}

void ComTransport::Drop(std::shared_ptr<Export> entry) {
  auto apartment = entry->apartment;
  std::function<void(IUnknown*)> listener;
  {
    std::lock_guard lock(mu_);
    listener = disconnected_;
  }
  auto release = [entry = std::move(entry), listener = std::move(listener)] {
    // The order matters: the bus export goes first, the listener then sees an object that is still
    // alive, and the transport's own reference goes last, perhaps destroying the object.
    entry->bus_export.reset();
    if (listener) listener(entry->identity.Get());
    entry->identity.reset();
  };
  // An object of a single-threaded apartment must be released on its own thread, so elsewhere the
  // work is posted there.
  if (apartment->kind() == ApartmentContext::Kind::kMultithreaded || apartment->IsOwnerThread()) {
    release();
  } else {
    apartment->Post(std::move(release));
  }
}

HRESULT WaitForCallbackFrom(IUnknown* from, HANDLE done, DWORD timeout_ms) {
  IUnknown* const peers[] = {from};
  return WaitForCallbackFrom(peers, done, timeout_ms);
}

HRESULT WaitForCallbackFrom(std::span<IUnknown* const> from, HANDLE done, DWORD timeout_ms) {
  // The temporary watch lives until Wait has returned, so its events stay valid throughout.
  return CallbackWatch(from).Wait(done, timeout_ms);
}

CallbackWatch::CallbackWatch(std::span<IUnknown* const> from) {
  for (IUnknown* peer : from) {
    if (!peer) continue;
    if (auto gone = ComTransport::Get().WatchOwner(peer)) watches_.push_back(std::move(gone));
  }
}

HRESULT CallbackWatch::Wait(HANDLE done, DWORD timeout_ms) const {
  // done must stay first, because index 0 is what tells success. With two watches there are four
  // handles: 0 is the callback, 1 and 2 an owner leaving, 3 the lost connection.
  std::vector<HANDLE> handles{done};
  for (const auto& gone : watches_) handles.push_back(gone->get());
  // Nobody on the bus can call back once this process has lost it.
  if (!watches_.empty()) handles.push_back(ComTransport::Get().LostEvent().get());
  DWORD index = 0;
  const HRESULT hr = CoWaitForMultipleHandles(0, timeout_ms, static_cast<ULONG>(handles.size()),
                                              handles.data(), &index);
  // A timeout comes through here too, since RPC_S_CALLPENDING is a failing HRESULT.
  if (FAILED(hr)) return hr;
  return index == 0 ? S_OK : RPC_E_DISCONNECTED;
}

const std::string& CallingProcess() {
  // The reference is to the thread's own variable, which changes when a served call begins or
  // ends; copy the value to keep it or to use it on another thread.
  return t_calling_process;
}

HRESULT HresultFromBusError(const bus::Reply& reply) {
  if (reply.error_name == bus::kErrorFailed) return RPC_E_SERVERFAULT;
  if (reply.error_name == bus::kErrorTimeout) return RPC_E_TIMEOUT;
  if (reply.error_name == bus::kErrorBusy) return RPC_E_SERVERCALL_RETRYLATER;
  if (reply.error_name == bus::kErrorTooLarge) return E_OUTOFMEMORY;
  // Any other error name counts as the object being out of reach, including the one OnObjectCall
  // sends for an unknown path.
  return RPC_E_DISCONNECTED;
}

void WriteErrorInfo(WireWriter& out) {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo hands over the thread's error object and clears it, so a second call would write
  // the single byte 0.
  if (GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info) {
    out.Put<std::uint8_t>(0);
    return;
  }
  GUID guid{};
  BSTR source = nullptr, description = nullptr, help_file = nullptr;
  DWORD context = 0;
  // The results are not checked: a getter that supplies nothing leaves the null or zero set above,
  // and that is what is sent.
  info->GetGUID(&guid);
  info->GetSource(&source);
  info->GetDescription(&description);
  info->GetHelpFile(&help_file);
  info->GetHelpContext(&context);
  Bstr own_source = Bstr::Adopt(source), own_description = Bstr::Adopt(description),
       own_help = Bstr::Adopt(help_file);
  out.Put<std::uint8_t>(1);
  out.PutGuid(guid);
  WriteBstr(out, source);
  WriteBstr(out, description);
  WriteBstr(out, help_file);
  out.Put<DWORD>(context);
}

void ReadErrorInfo(WireReader& in) {
  // Without error information the thread's present error object is left as it is.
  if (in.Get<std::uint8_t>() == 0) return;
  const GUID guid = in.GetGuid();
  Bstr source = Bstr::Adopt(ReadBstr(in));
  Bstr description = Bstr::Adopt(ReadBstr(in));
  Bstr help_file = Bstr::Adopt(ReadBstr(in));
  const auto context = in.Get<DWORD>();
  ComPtr<ICreateErrorInfo> create;
  // All fields have been read by now, so the reader stands past the error information even if no
  // object can be created.
  if (FAILED(CreateErrorInfo(create.GetAddressOf()))) return;
  // A null string is passed on as an empty one, so the setters get a terminated text.
  auto text = [](const Bstr& s) { return const_cast<LPOLESTR>(s.Get() ? s.Get() : u""); };
  create->SetGUID(guid);
  create->SetSource(text(source));
  create->SetDescription(text(description));
  create->SetHelpFile(text(help_file));
  create->SetHelpContext(context);
  ComPtr<IErrorInfo> info;
  // The object is filled in through ICreateErrorInfo, but SetErrorInfo takes its IErrorInfo side.
  if (SUCCEEDED(
          create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.GetAddressOf())))) {
    SetErrorInfo(0, info.Get());
  }
}

}  // namespace pellam
