/*
 * Runs real threads to check thread handles, the critical section and the interlocked functions.
 * The thread bodies write to locals of the test by reference, so a test joins its threads before
 * it reads those locals. The join comes from Join, from a temporary Thread dying at the end of its
 * statement, or from an inner block whose vector of threads is destroyed on leaving it. Events
 * hold threads at a known point where a check needs them still alive.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <mutex>
#include <set>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/sys/critical_section.h"
#include "platform/sys/event.h"
#include "platform/sys/interlocked.h"
#include "platform/sys/thread.h"

namespace pellam {
namespace {

// Asks the running thread for its attributes, so the result is the size it really got and not the
// one requested.
std::size_t CurrentStackSize() {
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

TEST(ThreadTest, StackIsNeverBelowTheMinimum) {
  struct Case {
    // A request below the minimum is raised to it: 4096 must give at least 262144 bytes. Larger
    // requests may be rounded up but never down, hence the comparison with GE.
    std::size_t requested;
    std::size_t at_least;
  } cases[] = {
      {0, kMinThreadStack},
      {4096, kMinThreadStack},
      {kMinThreadStack - 1, kMinThreadStack},
      {1 << 20, 1 << 20},
      {(1 << 20) + 1, (1 << 20) + 1},
  };
  for (const auto& c : cases) {
    std::size_t got = 0;
    Thread([&] { got = CurrentStackSize(); }, c.requested).Join();
    EXPECT_GE(got, c.at_least) << "requested " << c.requested;
  }
}

TEST(ThreadTest, HandleSignalsEndAndKeepsTheExitCode) {
  // Holds the routine back, so that the STILL_ACTIVE and WAIT_TIMEOUT checks cannot race with the
  // thread's end.
  Event release(Event::Kind::kManual);
  DWORD id = 0;
  // Captures nothing, so that it converts to a plain function pointer; the event arrives through
  // the parameter instead.
  auto routine = [](void* p) -> DWORD {
    static_cast<Event*>(p)->Wait(INFINITE);
    return 42;
  };
  UniqueHandle thread(CreateThread(nullptr, 0, routine, &release, 0, &id));
  ASSERT_TRUE(thread);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread.get(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 20), DWORD(WAIT_TIMEOUT));
  release.Set();
  EXPECT_EQ(WaitForSingleObject(thread.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0) << "stays signalled";
  EXPECT_TRUE(GetExitCodeThread(thread.get(), &code));
  EXPECT_EQ(code, 42u);
}

TEST(ThreadTest, ReportsItsOwnIdAndRefusesUnknownFlags) {
  DWORD seen = 0;
  Thread thread([&] { seen = GetCurrentThreadId(); });
  thread.Join();
  EXPECT_EQ(seen, thread.id());

  auto routine = [](void*) -> DWORD { return 0; };
  // A flag other than the stack reservation one, so CreateThread must refuse it before starting
  // anything.
  constexpr DWORD kCreateSuspended = 4;
  EXPECT_EQ(CreateThread(nullptr, 0, routine, nullptr, kCreateSuspended, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  DWORD code = 0;
  // A live handle of another kind: it must be told apart from a thread's.
  Event not_a_thread(Event::Kind::kManual);
  EXPECT_FALSE(GetExitCodeThread(not_a_thread.get(), &code));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(ThreadTest, IdsDifferBetweenLiveThreads) {
  std::mutex lock;
  std::set<DWORD> ids;
  // Keeps all eight threads alive together, as the kernel may give an ended thread's id to a new
  // one.
  Event release(Event::Kind::kManual);
  {
    std::vector<Thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&] {
        {
          std::lock_guard guard(lock);
          ids.insert(GetCurrentThreadId());
        }
        release.Wait(INFINITE);
      });
    }
    // Must come before the block ends: the vector's destructor joins threads that wait for this
    // event.
    release.Set();
  }
  EXPECT_EQ(ids.size(), 8u);
}

TEST(CriticalSectionTest, ReentrantAndExcludesOtherThreads) {
  CriticalSection section;
  section.lock();
  EXPECT_TRUE(section.try_lock()) << "the owner enters again";
  // Starts as true, so the check fails if the other thread never stores its result.
  bool other_entered = true;
  Thread([&] {
    other_entered = section.try_lock();
    if (other_entered) section.unlock();
  });
  EXPECT_FALSE(other_entered);
  section.unlock();
  Thread([&] { other_entered = section.try_lock(); });
  EXPECT_FALSE(other_entered) << "still held once";
  section.unlock();

  long counter = 0;
  {
    std::vector<Thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 10000; ++i) {
          // Both guards lock the same section, so it is free for others only after the second
          // unlock. The counter is a plain long: without exclusion, increments could be lost and
          // the sum fall short of 40000.
          std::lock_guard guard(section);
          std::lock_guard again(section);
          ++counter;
        }
      });
    }
  }
  EXPECT_EQ(counter, 40000);
}

// Increment and decrement return the new value; the exchange functions return the old one, whether
// or not a compare matched.
TEST(InterlockedTest, ReturnValuesFollowTheSystemsConventions) {
  volatile LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);
  EXPECT_EQ(value, 15);
  EXPECT_EQ(InterlockedExchange(&value, -1), 15);
  EXPECT_EQ(InterlockedCompareExchange(&value, 7, 0), -1) << "no match, unchanged";
  EXPECT_EQ(value, -1);
  EXPECT_EQ(InterlockedCompareExchange(&value, 7, -1), -1);
  EXPECT_EQ(value, 7);
  value = 0x7FFFFFFF;
  EXPECT_EQ(InterlockedIncrement(&value), static_cast<LONG>(0x80000000)) << "wraps";

  int a = 0, b = 0;
  void* volatile pointer = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, nullptr), &a);
  EXPECT_EQ(pointer, &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &a), &a);
  EXPECT_EQ(InterlockedExchangePointer(&pointer, nullptr), &b);
  EXPECT_EQ(pointer, nullptr);
}

TEST(InterlockedTest, NoIncrementIsLostAcrossThreads) {
  volatile LONG counter = 0;
  {
    std::vector<Thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        // Each round adds 1 + 2 - 1 = 2, so eight threads of 20000 rounds end at 320000.
        for (int i = 0; i < 20000; ++i) {
          InterlockedIncrement(&counter);
          InterlockedExchangeAdd(&counter, 2);
          InterlockedDecrement(&counter);
        }
      });
    }
  }
  EXPECT_EQ(counter, 8 * 20000 * 2);
}

}  // namespace
}  // namespace pellam
