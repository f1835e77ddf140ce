/*
 * Forwards the task allocator to malloc, realloc and free, raising a size of zero to one byte so
 * that a null result means out of memory.
 */
#include "platform/storage/co_task_mem.h"

#include <cstdlib>
#include <cstring>

void* CoTaskMemAlloc(SIZE_T bytes) {
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* CoTaskMemRealloc(void* p, SIZE_T bytes) {
  // With a size of zero, plain realloc may free the block; one byte keeps it alive.
  return std::realloc(p, bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(void* p) {
  std::free(p);
}

namespace pellam {

LPOLESTR CoTaskMemString(std::u16string_view text) {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(OLECHAR));
  copy[text.size()] = 0;
  return copy;
}

}  // namespace pellam
