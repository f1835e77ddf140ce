#include "platform/com/transport/bus_channel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/frame_codec.h"

namespace pellam {
namespace {

// Under a pipelining limit of n calls, messages of n / kMessagesInFlight
// calls each, so that a few messages keep the owner busy while the next
// fills.
constexpr std::size_t kMessagesInFlight = 8;
// A gathered message goes out once it holds this much, or once its oldest
// call waited this long (checked at the next call).
constexpr std::size_t kGatheredBytes = std::size_t{64} << 10;
constexpr std::chrono::milliseconds kGatheredAge{20};

// Stores a value that came back for a by-reference argument, freeing what the
// argument held before.
void StoreByRef(VARIANT& arg, Variant&& value) {
  const VARTYPE type = arg.vt & ~VT_BYREF;
  if (type == VT_VARIANT) {
    VariantClear(arg.pvarVal);
    value.Detach(arg.pvarVal);
    return;
  }
  if (value.vt() != type) throw WireError("by-reference value of another type");
  // Exactly the width of the caller's variable: a LONG or VARIANT_BOOL next
  // to a BSTR must not overwrite it.
  const std::size_t size = (type & VT_ARRAY) ? sizeof(SAFEARRAY*) : VarTypeSize(type);
  if (size == 0) throw CodecError(DISP_E_BADVARTYPE, "by-reference value without a size");
  VARIANT old{};
  old.vt = type;
  VARIANT fresh{};
  value.Detach(&fresh);
  if (type == VT_DECIMAL) {
    *arg.pdecVal = fresh.decVal;
    return;
  }
  std::memcpy(&old.llVal, arg.byref, size);
  VariantClear(&old);
  std::memcpy(arg.byref, &fresh.llVal, size);
}

// Runs `read` over a reply's payload; a malformed reply is the peer's fault.
// A reply holding nothing but an HRESULT is a call the peer refused before
// running it.
template <typename F>
HRESULT ReadReply(const bus::Reply& reply, F read) {
  if (!reply.ok()) return HresultFromBusError(reply);
  try {
    WireReader in(reply.payload);
    if (reply.payload.size() == sizeof(HRESULT)) {
      const auto hr = in.Get<HRESULT>();
      if (FAILED(hr)) return hr;
      return RPC_E_INVALID_DATA;
    }
    return read(in);
  } catch (const CodecError& e) {
    return e.hr();
  } catch (const WireError&) {
    return RPC_E_INVALID_DATA;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

BusChannel::BusChannel(std::string owner, std::string path, const IID& known_iid)
    : owner_(std::move(owner)), path_(std::move(path)) {
  answers_.emplace_back(known_iid, S_OK);
}

BusChannel::~BusChannel() {
  ComTransport::Get().ForgetChannel(*this, remote_refs_.load());
}

void BusChannel::AddRemoteRef(const IID& known_iid) {
  remote_refs_.fetch_add(1, std::memory_order_relaxed);
  Remember(known_iid, S_OK);
}

void BusChannel::Remember(const IID& iid, HRESULT answer) {
  std::lock_guard lock(mu_);
  for (const auto& [known, hr] : answers_) {
    if (known == iid) return;
  }
  answers_.emplace_back(iid, answer);
}

HRESULT BusChannel::QueryRemote(REFIID iid) {
  {
    std::lock_guard lock(mu_);
    for (const auto& [known, hr] : answers_) {
      if (known == iid) return hr;
    }
  }
  WireWriter out;
  out.PutGuid(iid);
  bus::Reply reply = ComTransport::Get().Call(owner_, path_, member::kQueryInterface, out.bytes());
  if (!reply.ok()) return HresultFromBusError(reply);
  if (reply.payload.size() != sizeof(HRESULT)) return RPC_E_INVALID_DATA;
  HRESULT hr;
  std::memcpy(&hr, reply.payload.data(), sizeof hr);
  if (hr == S_OK || hr == E_NOINTERFACE) Remember(iid, hr);
  return hr == S_OK || FAILED(hr) ? hr : E_NOINTERFACE;
}

void BusChannel::StartPipelining(std::size_t limit) {
  std::lock_guard lock(pipe_mu_);
  pipe_limit_ = std::max<std::size_t>(limit, 1);
  calls_per_message_ = std::max<std::size_t>(pipe_limit_ / kMessagesInFlight, 1);
  next_message_calls_ = 1;
  // The calls gathered for the next message count against the limit too.
  max_messages_ = calls_per_message_ == 1 ? pipe_limit_ : pipe_limit_ / calls_per_message_ - 1;
}

HRESULT BusChannel::FinishPipelining() {
  std::lock_guard lock(pipe_mu_);
  SendGathered();
  Collect(0);
  pipe_limit_ = 0;
  return TakeFailure();
}

void BusChannel::Collect(std::size_t at_most) {
  while (!in_flight_.empty() && (in_flight_.size() > at_most || in_flight_.front().Done())) {
    const bus::Reply reply = ComTransport::Get().Await(in_flight_.front());
    in_flight_.pop_front();
    // The reply of a member without outputs: its HRESULT and error info.
    const HRESULT hr = ReadReply(reply, [](WireReader& in) {
      const auto result = in.Get<HRESULT>();
      ReadErrorInfo(in);
      return result;
    });
    if (FAILED(hr) && SUCCEEDED(failure_)) {
      failure_ = hr;
      failure_info_.reset();
      GetErrorInfo(0, failure_info_.GetAddressOf());
    }
  }
}

HRESULT BusChannel::TakeFailure() {
  const HRESULT hr = failure_;
  if (FAILED(hr)) SetErrorInfo(0, failure_info_.Get());
  failure_ = S_OK;
  failure_info_.reset();
  return hr;
}

HRESULT BusChannel::SendPipelined(const bus::Bytes& payload) {
  // pipe_mu_ is held by the caller.
  Collect(max_messages_);
  // A failure is returned by the call after it, which is not sent: what
  // follows a failed write must not look written.
  if (FAILED(failure_)) {
    gathered_.clear();
    gathered_calls_ = 0;
    return TakeFailure();
  }
  const bool alone = calls_per_message_ == 1 || payload.size() > kGatheredBytes;
  if (alone || gathered_.size() + sizeof(std::uint32_t) + payload.size() > kGatheredBytes) {
    SendGathered();
  }
  if (alone) {
    Collect(max_messages_ - 1);
    if (FAILED(failure_)) return TakeFailure();
    in_flight_.push_back(
        ComTransport::Get().SendPipelined(owner_, path_, member::kCallInOrder, payload));
    return S_OK;
  }
  const auto now = std::chrono::steady_clock::now();
  if (gathered_calls_ == 0) {
    gathered_.assign(sizeof(std::uint32_t), 0);
    first_gathered_ = now;
  }
  const auto size = static_cast<std::uint32_t>(payload.size());
  const auto* size_bytes = reinterpret_cast<const std::uint8_t*>(&size);
  gathered_.insert(gathered_.end(), size_bytes, size_bytes + sizeof size);
  gathered_.insert(gathered_.end(), payload.begin(), payload.end());
  ++gathered_calls_;
  if (gathered_calls_ >= next_message_calls_ || now - first_gathered_ >= kGatheredAge) {
    SendGathered();
  }
  return S_OK;
}

void BusChannel::SendGathered() {
  if (gathered_calls_ == 0) return;
  Collect(max_messages_ - 1);
  if (SUCCEEDED(failure_)) {
    std::memcpy(gathered_.data(), &gathered_calls_, sizeof gathered_calls_);
    in_flight_.push_back(
        ComTransport::Get().SendPipelined(owner_, path_, member::kCallsInOrder, gathered_));
  }
  next_message_calls_ = std::min(next_message_calls_ * 2, calls_per_message_);
  gathered_.clear();
  gathered_calls_ = 0;
}

// Request: IID, slot, the frame's request. Reply: HRESULT, the frame's reply
// when it succeeded, error info.
HRESULT BusChannel::Call(CallFrame& frame) {
  PeerMarshaler marshaler(owner_);
  WireWriter out;
  try {
    out.PutGuid(frame.Interface().iid);
    out.Put<UINT>(frame.Member().slot);
    WriteFrame(out, frame, FrameDirection::kRequest, marshaler);
  } catch (const CodecError& e) {
    return e.hr();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  {
    std::lock_guard lock(pipe_mu_);
    if (pipe_limit_ > 0) {
      const auto& params = frame.Member().params;
      if (std::none_of(params.begin(), params.end(),
                       [](const ParamDescriptor& p) { return p.out(); })) {
        return SendPipelined(out.bytes());
      }
      // A call that brings something back waits its turn after the
      // pipelined ones.
      SendGathered();
      Collect(0);
      if (FAILED(failure_)) return TakeFailure();
    }
  }
  bus::Reply reply = ComTransport::Get().Call(owner_, path_, member::kCall, out.bytes());
  return ReadReply(reply, [&](WireReader& in) {
    const auto hr = in.Get<HRESULT>();
    if (SUCCEEDED(hr)) ReadFrame(in, frame, FrameDirection::kReply, marshaler);
    ReadErrorInfo(in);
    return hr;
  });
}

HRESULT BusChannel::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  WireWriter out;
  out.PutGuid(iid);
  out.Put<std::uint32_t>(count);
  for (UINT i = 0; i < count; ++i) {
    const std::u16string_view name = names[i] ? std::u16string_view(names[i]) : u"";
    Bstr copy(name);
    WriteBstr(out, copy.Get());
  }
  out.Put<LCID>(lcid);
  bus::Reply reply = ComTransport::Get().Call(owner_, path_, member::kGetIDsOfNames, out.bytes());
  return ReadReply(reply, [&](WireReader& in) {
    const auto hr = in.Get<HRESULT>();
    if (in.GetCount(sizeof(DISPID)) != count) throw WireError("wrong number of ids");
    for (UINT i = 0; i < count; ++i) ids[i] = in.Get<DISPID>();
    ReadErrorInfo(in);
    return hr;
  });
}

// Request: IID, id, lcid, flags, arguments (by-reference flag, target type,
// value), named argument ids, whether a result is wanted. Reply: HRESULT,
// result, by-reference values, exception record, argument error, error info.
HRESULT BusChannel::Invoke(REFIID iid, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* arg_error) {
  if (!params) return E_INVALIDARG;
  PeerMarshaler marshaler(owner_);
  WireWriter out;
  try {
    out.PutGuid(iid);
    out.Put<DISPID>(id);
    out.Put<LCID>(lcid);
    out.Put<WORD>(flags);
    out.Put<std::uint32_t>(params->cArgs);
    for (UINT i = 0; i < params->cArgs; ++i) {
      const VARIANT& arg = params->rgvarg[i];
      out.Put<std::uint8_t>((arg.vt & VT_BYREF) != 0);
      out.Put<VARTYPE>(arg.vt & ~VT_BYREF);
      WriteVariant(out, arg, marshaler);
    }
    out.Put<std::uint32_t>(params->cNamedArgs);
    for (UINT i = 0; i < params->cNamedArgs; ++i) out.Put<DISPID>(params->rgdispidNamedArgs[i]);
    out.Put<std::uint8_t>(result != nullptr);
  } catch (const CodecError& e) {
    return e.hr();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  {
    // A late-bound call waits its turn after the pipelined ones.
    std::lock_guard lock(pipe_mu_);
    SendGathered();
    Collect(0);
    if (FAILED(failure_)) return TakeFailure();
  }
  bus::Reply reply = ComTransport::Get().Call(owner_, path_, member::kInvoke, out.bytes());
  return ReadReply(reply, [&](WireReader& in) {
    const auto hr = in.Get<HRESULT>();
    if (in.Get<std::uint8_t>()) {
      Variant value;
      ReadVariant(in, value.get(), marshaler);
      if (result) {
        VariantClear(result);
        value.Detach(result);
      }
    }
    const std::size_t by_ref = in.GetCount(2);
    for (std::size_t i = 0, arg = 0; i < by_ref; ++i, ++arg) {
      while (arg < params->cArgs && !(params->rgvarg[arg].vt & VT_BYREF)) ++arg;
      if (arg == params->cArgs) throw WireError("more by-reference values than arguments");
      Variant value;
      ReadVariant(in, value.get(), marshaler);
      StoreByRef(params->rgvarg[arg], std::move(value));
    }
    if (in.Get<std::uint8_t>()) {
      EXCEPINFO info{};
      info.wCode = in.Get<WORD>();
      info.scode = in.Get<SCODE>();
      info.bstrSource = ReadBstr(in);
      info.bstrDescription = ReadBstr(in);
      info.bstrHelpFile = ReadBstr(in);
      info.dwHelpContext = in.Get<DWORD>();
      if (exception) {
        ClearExcepInfo(exception);
        *exception = info;
      } else {
        ClearExcepInfo(&info);
      }
    }
    const auto bad_arg = in.Get<UINT>();
    if (arg_error && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)) {
      *arg_error = bad_arg;
    }
    ReadErrorInfo(in);
    return hr;
  });
}

}  // namespace pellam
