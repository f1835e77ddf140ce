// Typed reads of COM properties: a BSTR getter as a text, a VARIANT getter
// as a list of texts, and a face of an object that must offer it. A
// failing call raises its HRESULT; a null text reads as empty. Header-only;
// the objects are called on the calling thread.
#pragma once

#include <string>
#include <vector>

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::engine::dictionary {

template <typename Getter>
std::u16string ReadText(Getter&& getter) {
  Bstr text;
  ThrowIfFailed(getter(text.Receive()));
  return std::u16string(BstrView(text.Get()));
}

template <typename Getter>
std::vector<std::u16string> ReadList(Getter&& getter) {
  Variant list;
  ThrowIfFailed(getter(list.Receive()));
  return VariantToWStringVector(*list);
}

// The face I of `object`; E_NOINTERFACE when it has none or is null.
template <ComInterface I>
ComPtr<I> RequireFace(IUnknown* object) {
  ComPtr<I> face;
  if (!object ||
      FAILED(object->QueryInterface(I::kIid, reinterpret_cast<void**>(face.GetAddressOf()))) ||
      !face) {
    throw HresultException(E_NOINTERFACE);
  }
  return face;
}

}  // namespace pellam::engine::dictionary
