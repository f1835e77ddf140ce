/*
 * Both functions walk the called member's parameters in order, so writer and reader must use the
 * same descriptor and direction; nothing in the bytes names a parameter. A slot that does not
 * travel is skipped, except that a request carries one byte for it. Pointer parameters go as a
 * type tag and, if the tag is an interface type, a marshalled reference; other slots go through
 * the variant codec.
 */
#include "platform/com/transport/frame_codec.h"

namespace pellam {
namespace {

bool Travels(const ParamDescriptor& p, FrameDirection direction) {
  return direction == FrameDirection::kRequest ? p.in() : p.out();
}

// The interface a pointer parameter carries, or null for other kinds.
const IID* PointerIid(const CallFrame& frame, const ParamDescriptor& p, GUID& named) {
  if (p.kind == ParamKind::kInterface) return p.iid;
  if (p.kind != ParamKind::kIidIs) return nullptr;
  // The IID comes from another slot of the same frame. While reading, that slot must already be
  // filled, so an IID that travels in this frame has to come before the pointer it names.
  named = GuidOut(frame.Slot(p.iid_is));
  return &named;
}

bool HoldsInterface(VARTYPE vt) {
  return vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

}  // namespace

void WriteFrame(WireWriter& out, CallFrame& frame, FrameDirection direction,
                InterfaceMarshaler& marshaler) {
  const auto& params = frame.Member().params;
  for (std::size_t k = 0; k < params.size(); ++k) {
    const ParamDescriptor& p = params[k];
    const VARIANT& slot = frame.Slot(k);
    if (!Travels(p, direction)) {
      if (direction == FrameDirection::kRequest) out.Put<std::uint8_t>(Wanted(slot));
      continue;
    }
    GUID named;
    if (const IID* iid = PointerIid(frame, p, named)) {
      out.Put<VARTYPE>(slot.vt);
      if (HoldsInterface(slot.vt)) marshaler.MarshalInterface(out, slot.punkVal, *iid);
      continue;
    }
    WriteVariant(out, slot, marshaler);
  }
}

void ReadFrame(WireReader& in, CallFrame& frame, FrameDirection direction,
               InterfaceMarshaler& marshaler) {
  const auto& params = frame.Member().params;
  for (std::size_t k = 0; k < params.size(); ++k) {
    const ParamDescriptor& p = params[k];
    VARIANT& slot = frame.Slot(k);
    if (!Travels(p, direction)) {
      if (direction == FrameDirection::kRequest) {
        MarkOut(slot, in.Get<std::uint8_t>() ? &slot : nullptr);
      }
      continue;
    }
    VariantClear(&slot);
    GUID named;
    if (const IID* iid = PointerIid(frame, p, named)) {
      const auto vt = in.Get<VARTYPE>();
      if (HoldsInterface(vt)) {
        slot.punkVal = static_cast<IUnknown*>(marshaler.UnmarshalInterface(in, *iid));
      } else if (vt != VT_EMPTY && vt != VT_NULL) {
        throw CodecError(RPC_E_INVALID_DATA, "interface parameter of another type");
      }
      // The tag is set last: if unmarshalling throws, the slot is still VT_EMPTY from
      // VariantClear, and later clean-up does not release a pointer that was never stored.
      slot.vt = vt;
      continue;
    }
    ReadVariant(in, &slot, marshaler);
  }
}

}  // namespace pellam
