// AllocatorArena: the arena of the process's allocator a thread allocates
// from, where the allocator has arenas (jemalloc, which the server programs
// link). A thread that works for another can allocate from that one's arena
// for a while (Scope), so that the memory of one piece of work is not spread
// over the arenas of all the threads that work for it: each arena keeps the
// memory freed in it for itself. Without such an allocator an arena is
// empty, and a Scope of it does nothing.
// Threading: Current and Scope act on the calling thread. An arena made
// otherwise is the empty one.
#pragma once

#include <optional>

namespace pellam {

class AllocatorArena {
 public:
  // The calling thread's arena.
  static AllocatorArena Current();

  friend bool operator==(const AllocatorArena&, const AllocatorArena&) = default;

  // Makes the calling thread allocate from `arena` while it lives, then from
  // the arena it had before.
  class Scope {
   public:
    explicit Scope(const AllocatorArena& arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::optional<unsigned> before_;
  };

 private:
  std::optional<unsigned> index_;
};

}  // namespace pellam
