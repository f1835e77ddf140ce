// InvokeByName: a late-bound call of an automation object's member by its
// name, the way scripting hosts call: the name's dispatch id is looked up
// (ignoring case), then the member is invoked with the arguments given left
// to right. Any thread that may call the object.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace pellam {

// Calls `name` of `object` with `flags` (DISPATCH_METHOD, DISPATCH_PROPERTYGET,
// DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF) and `args` left to right;
// for a property put the last argument is the value. The result goes to
// `result` and the member's exception information to `exception` (each may be
// null); the lookup's or the call's HRESULT is returned.
HRESULT InvokeByName(IDispatch* object, std::u16string_view name, WORD flags,
                     std::span<const Variant> args, VARIANT* result = nullptr,
                     EXCEPINFO* exception = nullptr);

inline HRESULT InvokeByName(IDispatch* object, std::u16string_view name, WORD flags,
                            std::initializer_list<Variant> args, VARIANT* result = nullptr,
                            EXCEPINFO* exception = nullptr) {
  return InvokeByName(object, name, flags, std::span(args.begin(), args.size()), result, exception);
}

}  // namespace pellam
