// The task allocator: memory that one side of an interface allocates and the
// other frees, such as the element names in STATSTG. malloc underneath; any
// thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/win_types.h"

void* CoTaskMemAlloc(SIZE_T bytes);
void* CoTaskMemRealloc(void* p, SIZE_T bytes);
void CoTaskMemFree(void* p);

namespace pellam {

// A NUL-terminated copy of `text` from the task allocator (null when out of
// memory); the receiver frees it with CoTaskMemFree.
LPOLESTR CoTaskMemString(std::u16string_view text);

}  // namespace pellam
