/*
 * Calls an automation member by name in two steps, GetIDsOfNames and then Invoke, stopping if the
 * look-up fails.
 */
#include "platform/com/invoke_by_name.h"

#include <string>
#include <vector>

namespace pellam {

HRESULT InvokeByName(IDispatch* object, std::u16string_view name, WORD flags,
                     std::span<const Variant> args, VARIANT* result, EXCEPINFO* exception) {
  if (!object) return E_POINTER;
  std::u16string member(name);
  LPOLESTR names[] = {member.data()};
  DISPID id = DISPID_UNKNOWN;
  if (HRESULT hr = object->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
      FAILED(hr)) {
    return hr;
  }
  // Invoke takes its arguments last to first; the copies are shallow, the
  // callee does not own them.
  std::vector<VARIANT> raw(args.size());
  // For args {a, b, c}, raw becomes {c, b, a}. A put's value, given last, thus lands at index 0,
  // where the one named argument, DISPID_PROPERTYPUT, belongs.
  for (std::size_t i = 0; i < args.size(); ++i) raw[args.size() - 1 - i] = *args[i].get();
  DISPID put = DISPID_PROPERTYPUT;
  const bool is_put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  DISPPARAMS params{raw.data(), is_put ? &put : nullptr, static_cast<UINT>(raw.size()),
                    is_put ? 1u : 0u};
  return object->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, exception,
                        nullptr);
}

}  // namespace pellam
