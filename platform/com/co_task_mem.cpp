/*
 * Backs the task allocator with the C heap, rounding zero-byte requests up to one byte.
 */
#include "platform/com/co_task_mem.h"

#include <cstdlib>
#include <cstring>
#include <limits>

void* CoTaskMemAlloc(SIZE_T bytes) {
  return std::malloc(bytes ? bytes : 1);
}

void* CoTaskMemRealloc(void* p, SIZE_T bytes) {
  return std::realloc(p, bytes ? bytes : 1);
}

void CoTaskMemFree(void* p) {
  std::free(p);
}

namespace pellam {

OLECHAR* TaskStringCopy(const OLECHAR* text, std::size_t length) {
  // Below this bound `(length + 1) * sizeof(OLECHAR)` cannot wrap around to a small allocation
  // that the copy would overrun.
  if (length >= std::numeric_limits<std::size_t>::max() / sizeof(OLECHAR)) return nullptr;
  auto* copy = static_cast<OLECHAR*>(CoTaskMemAlloc((length + 1) * sizeof(OLECHAR)));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length * sizeof(OLECHAR));
  copy[length] = 0;
  return copy;
}

}  // namespace pellam
