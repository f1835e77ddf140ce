/*
 * Tests the thread pool's bounds, idle threads, arena choice, refusals and failing work. HeldWorks
 * makes timing repeatable: its works block until released, so a test can wait until a known number
 * have started and then look at the pool. NoNewThreads makes thread creation fail for as long as
 * it lives. Several tests end the pool in an inner block, because its destructor runs the queued
 * work and joins the threads, after which results can be read without a lock.
 */
#include "platform/sys/thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace pellam {
namespace {

using namespace std::chrono_literals;
using Options = ThreadPool::Options;

// Works that start, then hold their thread until let go. They note the order
// they started in and the most that ran at once.
class HeldWorks {
 public:
  // The returned function keeps references to this object and to the pool, so both must still
  // exist when it runs. Waiting on changed_ gives up mu_, which lets other works record their
  // start while this one blocks.
  std::function<void()> Work(const ThreadPool& pool, int id) {
    return [this, &pool, id] {
      EXPECT_TRUE(pool.OnWorker());
      std::unique_lock lock(mu_);
      started_.push_back(id);
      // Counted under the lock, so most_ holds the true peak of works inside at the same time.
      most_ = std::max(most_, ++running_);
      changed_.notify_all();
      changed_.wait(lock, [this] { return let_go_; });
      --running_;
      ++finished_;
      changed_.notify_all();
    };
  }
  void WaitStarted(std::size_t count) {
    std::unique_lock lock(mu_);
    // Tests the total so far, so starts that came before the call count as well.
    changed_.wait(lock, [&] { return started_.size() >= count; });
  }
  void LetGo() {
    std::lock_guard lock(mu_);
    let_go_ = true;
    changed_.notify_all();
  }
  void WaitFinished(std::size_t count) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return finished_ >= count; });
  }
  // Holds the works posted next, as for a new round.
  void Hold() {
    std::lock_guard lock(mu_);
    // Works of the earlier round must have finished first, or one still waiting would be held
    // again. most_ is kept, so it gives the peak over all rounds.
    let_go_ = false;
    started_.clear();
    finished_ = 0;
  }
  std::vector<int> started() {
    std::lock_guard lock(mu_);
    return started_;
  }
  std::size_t most() {
    std::lock_guard lock(mu_);
    return most_;
  }
  std::size_t finished() {
    std::lock_guard lock(mu_);
    return finished_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<int> started_;
  std::size_t running_ = 0;
  std::size_t most_ = 0;
  std::size_t finished_ = 0;
  bool let_go_ = false;
};

// Every thread started while it lives fails to start: the default stack it
// asks for is larger than any address space.
class NoNewThreads {
 public:
  // Saves the process-wide default attributes, then sets a default stack of 2^60 bytes, which a
  // thread created without attributes of its own would have to get.
  NoNewThreads() {
    pthread_getattr_default_np(&before_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 60);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~NoNewThreads() {
    // Puts the saved defaults back for the whole process, so objects of this type must be nested
    // and not overlap in any other way.
    pthread_setattr_default_np(&before_);
    pthread_attr_destroy(&before_);
  }
  // A copy would restore and destroy the saved attributes a second time.
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;

  // Whether threads indeed fail to start here (not under every sanitizer).
  static bool Holds() {
    const NoNewThreads none;
    try {
      // The constructor throws before join is reached when the thread cannot start.
      std::thread([] {}).join();
      return false;
    } catch (const std::system_error&) {
      return true;
    }
  }

 private:
  pthread_attr_t before_;
};

TEST(ThreadPoolTest, WorkBeyondTheBoundWaitsInArrivalOrderAndBelowItRunsAtOnce) {
  const struct Case {
    const char* policy;
    Options options;
    std::size_t works;
    // With a bound of 2 and 5 works, 2 start and 3 stay queued until LetGo.
    std::size_t at_once;  // what runs before any is let go
    int rounds;           // later rounds find the threads of earlier ones idle
  } cases[] = {
      {"one thread: one at a time, in arrival order", {.max_threads = 1}, 4, 1, 1},
      {"a bound of none is a bound of one", {.max_threads = 0}, 3, 1, 1},
      {"bounded: the bound at once, the rest in turn", {.max_threads = 2}, 5, 2, 1},
      {"elastic: blocked work starves none", {.max_threads = 64, .idle_exit = 1s}, 20, 20, 1},
      {"unbounded: every work at once, on idle threads too", {.idle_exit = 30s}, 40, 40, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    HeldWorks held;
    {
      ThreadPool pool(c.options);
      for (int round = 0; round < c.rounds; ++round) {
        held.Hold();
        for (std::size_t i = 0; i < c.works; ++i) pool.Post(held.Work(pool, static_cast<int>(i)));
        // Were the pool to run fewer than at_once together, this would wait for ever, since
        // nothing has been let go yet.
        held.WaitStarted(c.at_once);
        held.LetGo();
        // The last round skips this wait, leaving the queued works to the pool's destructor.
        if (round + 1 < c.rounds) held.WaitFinished(c.works);
      }
      EXPECT_FALSE(pool.OnWorker());
    }  // the pool's end runs the work still queued and waits for its threads
    EXPECT_EQ(held.finished(), c.works);
    // WaitStarted has shown that at least at_once ran together; this shows that there were never
    // more.
    EXPECT_EQ(held.most(), c.at_once);
    // With several threads, works may note their start in another order than they were posted, so
    // only the single-thread cases compare it.
    if (c.at_once == 1) {
      std::vector<int> arrival(c.works);
      std::iota(arrival.begin(), arrival.end(), 0);
      EXPECT_EQ(held.started(), arrival);
    }
  }
}

TEST(ThreadPoolTest, IdleThreadsEndAfterTheIdleTimeOrStay) {
  const struct Case {
    const char* policy;
    Options options;
    bool stay;
  } cases[] = {
      {"idle threads end", {.max_threads = 8, .idle_exit = 20ms}, false},
      {"threads stay until the pool ends", {.max_threads = 8}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    ThreadPool pool(c.options);
    HeldWorks held;
    for (int i = 0; i < 3; ++i) pool.Post(held.Work(pool, i));
    held.WaitStarted(3);
    // All three works are blocked, so none could share a thread with another.
    EXPECT_EQ(pool.threads(), 3u);
    held.LetGo();
    held.WaitFinished(3);
    if (c.stay) {
      std::this_thread::sleep_for(100ms);  // time for a wrong end to show
      EXPECT_EQ(pool.threads(), 3u);
    } else {
      while (pool.threads() > 0) std::this_thread::sleep_for(5ms);
    }
    // Either way the pool serves what comes next.
    held.Hold();
    // Where the idle threads have ended, this post has to start a new one.
    pool.Post(held.Work(pool, 3));
    held.LetGo();
    held.WaitFinished(1);
  }
}

TEST(ThreadPoolTest, AWorkAllocatesFromItsThreadsArenaOrItsPostersAsConfigured) {
  const AllocatorArena poster = AllocatorArena::Current();
  if (poster == AllocatorArena()) GTEST_SKIP() << "the process's allocator has no arenas";
  const struct Case {
    const char* policy;
    bool keep_arena;
  } cases[] = {
      {"threads keep their arena", true},
      {"a work borrows its poster's", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    AllocatorArena during;
    {
      // The pool's end waits for the work, so during is set before it is compared.
      ThreadPool pool({.max_threads = 1, .keep_arena = c.keep_arena});
      pool.Post([&] {
        (void)std::make_unique<int>(1);  // a thread has an arena from its first allocation
        during = AllocatorArena::Current();
      });
    }
    // With keep_arena the work must see an arena other than the poster's; without it, the same
    // one.
    EXPECT_EQ(during == poster, !c.keep_arena);
  }
}

TEST(ThreadPoolTest, WhenNoThreadCanStartABoundedPoolLeavesTheWorkToItsThreadsAndElseRefuses) {
  // The cases below mean nothing where the huge stack does not stop threads from starting.
  if (!NoNewThreads::Holds()) GTEST_SKIP() << "threads cannot be kept from starting here";
  const struct Case {
    const char* policy;
    Options options;
    bool busy;  // a work holds a thread of the pool
    bool refused;
  } cases[] = {
      {"bounded, no thread: refused", {.max_threads = 4}, false, true},
      {"bounded, a busy thread: the work waits for it", {.max_threads = 4}, true, false},
      {"unbounded, a busy thread: refused, as its work never waits", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    HeldWorks held;
    bool ran = false;
    {
      ThreadPool pool(c.options);
      if (c.busy) {
        // Posted while threads can still start; the wait makes sure that one is up and busy before
        // they no longer can.
        pool.Post(held.Work(pool, 0));
        held.WaitStarted(1);
      }
      {
        // Covers just the one post, so the pool works under normal conditions before and after it.
        const NoNewThreads none;
        if (c.refused) {
          EXPECT_THROW(pool.Post([&] { ran = true; }), std::system_error);
        } else {
          EXPECT_NO_THROW(pool.Post([&] { ran = true; }));
        }
      }
      // Frees the busy thread, which then takes the queued work before the pool's end returns.
      held.LetGo();
    }
    EXPECT_EQ(ran, !c.refused) << "a refused work is not queued";
  }
}

TEST(ThreadPoolTest, AFailingWorkLeavesItsThreadServingAndAWorkMayPostMore) {
  ThreadPool pool({.max_threads = 1});
  std::mutex mu;
  std::condition_variable done;
  bool ran = false;
  pool.Post([] { throw std::runtime_error("work failure"); });
  // An int is no std::exception, so the pool has to survive a throw of any type.
  pool.Post([] { throw 1; });
  pool.Post([&] {
    // Posted from the pool's only thread, so it must be queued without waiting for a free one.
    pool.Post([&] {
      std::lock_guard lock(mu);
      ran = true;
      done.notify_all();
    });
  });
  std::unique_lock lock(mu);
  // The condition also covers work that ran before this thread began to wait.
  done.wait(lock, [&] { return ran; });
  // Neither failure cost the pool its thread or added a second one.
  EXPECT_EQ(pool.threads(), 1u);
}

}  // namespace
}  // namespace pellam
