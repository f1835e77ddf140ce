/*
 * Reads and switches the calling thread's jemalloc arena through mallctl. Scope remembers the
 * current arena, switches to the given one and switches back when destroyed, so it must end on the
 * thread that made it.
 */
#include "platform/sys/allocator_arena.h"

#include <cstddef>

// jemalloc's control entry; null when the process allocates otherwise.
extern "C" int mallctl(const char* name, void* old_value, std::size_t* old_length, void* new_value,
                       std::size_t new_length) __attribute__((weak));

namespace pellam {
namespace {

std::optional<unsigned> ThreadArena() {
  // The weak declaration makes this address null when no jemalloc is linked.
  if (mallctl == nullptr) return std::nullopt;
  unsigned index = 0;
  std::size_t length = sizeof index;
  if (mallctl("thread.arena", &index, &length, nullptr, 0) != 0) return std::nullopt;
  return index;
}

void SetThreadArena(unsigned index) {
  (void)mallctl("thread.arena", nullptr, nullptr, &index, sizeof index);
}

}  // namespace

AllocatorArena AllocatorArena::Current() {
  AllocatorArena arena;
  arena.index_ = ThreadArena();
  return arena;
}

AllocatorArena::Scope::Scope(const AllocatorArena& arena) {
  if (!arena.index_) return;
  before_ = ThreadArena();
  // On arena 3, a Scope for 7 stores 3 here and restores it later; if the read fails, nothing is
  // switched.
  if (before_) SetThreadArena(*arena.index_);
}

AllocatorArena::Scope::~Scope() {
  if (before_) SetThreadArena(*before_);
}

}  // namespace pellam
