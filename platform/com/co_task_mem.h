// The task allocator: memory one side allocates and the other frees, such
// as the strings of a STATSTG. Any thread.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

void* CoTaskMemAlloc(SIZE_T bytes);
void* CoTaskMemRealloc(void* p, SIZE_T bytes);
void CoTaskMemFree(void* p);

namespace pellam {

// A CoTaskMem copy of `length` units plus a terminating NUL; null when
// memory runs out.
OLECHAR* TaskStringCopy(const OLECHAR* text, std::size_t length);

}  // namespace pellam
