/*
 * Checks that an AllocatorArena::Scope switches the calling thread's current arena and puts the
 * earlier one back when it ends, and that a scope of the empty arena leaves it alone.
 */
#include "platform/sys/allocator_arena.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace pellam {
namespace {

TEST(AllocatorArenaTest, AScopeLendsAThreadAnotherThreadsArenaForItsLife) {
  const AllocatorArena lender = AllocatorArena::Current();
  // A current arena equal to the empty one means there is nothing to lend, so the comparisons
  // below would prove nothing.
  if (lender == AllocatorArena()) GTEST_SKIP() << "the process's allocator has no arenas";
  AllocatorArena own;
  AllocatorArena inside;
  AllocatorArena after;
  std::thread([&] {
    // A thread gets an arena of its own with its first allocation.
    (void)std::make_unique<int>(1);
    own = AllocatorArena::Current();
    {
      const AllocatorArena::Scope scope(lender);
      inside = AllocatorArena::Current();
      (void)std::make_unique<int>(2);
    }
    // Read after the scope has closed, to show that the thread is back on its own arena.
    after = AllocatorArena::Current();
  }).join();
  EXPECT_EQ(inside, lender);
  EXPECT_EQ(after, own);
}

TEST(AllocatorArenaTest, AScopeOfTheEmptyArenaChangesNothing) {
  const AllocatorArena before = AllocatorArena::Current();
  {
    const AllocatorArena::Scope scope{AllocatorArena()};
    EXPECT_EQ(AllocatorArena::Current(), before);
  }
  EXPECT_EQ(AllocatorArena::Current(), before);
}

}  // namespace
}  // namespace pellam
