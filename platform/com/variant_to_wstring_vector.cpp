/*
 * Converts between VARIANT arrays of strings and vectors of UTF-16 strings. Reading checks the
 * VARIANT's tag, then the array's rank and element type, and only then locks the data and copies
 * each text. Both writers fill a new array while a lock is held and store it in `out` as their
 * last step, so a raise on the way leaves `out` as VariantInit set it.
 */
#include "platform/com/variant_to_wstring_vector.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"

namespace pellam {

std::vector<std::u16string> VariantToWStringVector(const VARIANT& value) {
  std::vector<std::u16string> out;
  if (value.vt == VT_EMPTY) return out;
  // The order of the tests matters: `parray` is the active union member only with VT_ARRAY set and
  // VT_BYREF clear, so the tag is checked before the pointer is used.
  if (!(value.vt & VT_ARRAY) || (value.vt & VT_BYREF) || !value.parray ||
      SafeArrayGetDim(value.parray) != 1) {
    throw HresultException(E_INVALIDARG);
  }
  VARTYPE element = VT_EMPTY;
  ThrowIfFailed(SafeArrayGetVartype(value.parray, &element));
  if (element != VT_BSTR && element != VT_VARIANT) throw HresultException(DISP_E_BADVARTYPE);
  SafeArrayDataLock lock(value.parray);
  ThrowIfFailed(lock.hr());
  if (element == VT_BSTR) {
    for (BSTR text : lock.Elements<BSTR>()) out.emplace_back(BstrView(text));
  } else {
    // Only string elements are read: another type's value is no string pointer.
    for (const VARIANT& item : lock.Elements<VARIANT>()) {
      if (item.vt != VT_BSTR) throw HresultException(DISP_E_BADVARTYPE);
      out.emplace_back(BstrView(item.bstrVal));
    }
  }
  return out;
}

void WStringVectorToBstrArray(const std::vector<std::u16string>& texts, VARIANT* out) {
  VariantInit(out);
  SAFEARRAY* made = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  if (!made) throw HresultException(E_OUTOFMEMORY);
  SafeArray array(made);
  {
    // The inner block ends the lock before Detach hands the array over.
    SafeArrayDataLock data(made);
    ThrowIfFailed(data.hr());
    auto elements = data.Elements<BSTR>();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      elements[i] = AllocBstr(texts[i]);
      if (!elements[i]) throw HresultException(E_OUTOFMEMORY);
    }
  }
  out->vt = VT_ARRAY | VT_BSTR;
  out->parray = array.Detach();
}

void WStringVectorToVariantArray(const std::vector<std::u16string>& texts, VARIANT* out) {
  VariantInit(out);
  if (texts.empty()) return;
  SAFEARRAY* made = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
  if (!made) throw HresultException(E_OUTOFMEMORY);
  SafeArray array(made);
  {
    SafeArrayDataLock data(made);
    ThrowIfFailed(data.hr());
    auto elements = data.Elements<VARIANT>();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      elements[i].bstrVal = AllocBstr(texts[i]);
      if (!elements[i].bstrVal) throw HresultException(E_OUTOFMEMORY);
      // Tagged last, so an element counts as a string only once it holds one.
      elements[i].vt = VT_BSTR;
    }
  }
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array.Detach();
}

}  // namespace pellam
