// Thread message queues: posting, reading in order and by range, WM_QUIT,
// timers, and waits that wake for queue input.
#include "platform/sys/message_queue.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/sys/event.h"

namespace {

// A thread with a queue, whose id is known once the queue exists.
class QueueThread {
 public:
  // The body is copied into the thread, but what it captures by reference is not, so those
  // variables must outlive this object.
  template <typename F>
  explicit QueueThread(F body)
      : thread_([this, body] {
          MSG msg;
          PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
          // Published only after the peek, so whoever gets the id can post at once without
          // ERROR_INVALID_THREAD_ID.
          id_.set_value(static_cast<DWORD>(::gettid()));
          body();
        }) {}
  // Waits for the body to return, so a test must have sent whatever ends the body before this
  // object goes out of scope.
  ~QueueThread() { thread_.join(); }
  DWORD id() { return id_future_.get(); }

 private:
  std::promise<DWORD> id_;
  // Shared, because get() on a plain future works only once and id() may be called again.
  std::shared_future<DWORD> id_future_ = id_.get_future().share();
  // Declared last: members are initialised in this order, and the new thread uses id_ straight
  // away.
  std::thread thread_;
};

TEST(MessageQueueTest, PostedMessagesArriveInOrderAndQuitComesLast) {
  std::vector<MSG> seen;
  int result = 0;
  {
    // The block's end joins the worker, so seen and result can be read below without a lock.
    QueueThread worker([&] {
      MSG msg;
      while ((result = GetMessage(&msg, nullptr, 0, 0)) > 0) seen.push_back(msg);
      // GetMessage returns 0 for WM_QUIT, which ends the loop before the push, so the quit message
      // is added here.
      seen.push_back(msg);
    });
    const DWORD id = worker.id();
    ASSERT_TRUE(PostThreadMessage(id, WM_USER + 1, 10, -1));
    ASSERT_TRUE(PostThreadMessage(id, WM_USER + 2, 20, 0));
    ASSERT_TRUE(PostThreadMessage(id, WM_QUIT, 7, 0));
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, WM_USER + 1u);
  EXPECT_EQ(seen[0].wParam, 10u);
  EXPECT_EQ(seen[0].lParam, -1);
  EXPECT_EQ(seen[1].message, WM_USER + 2u);
  EXPECT_EQ(seen[2].message, WM_QUIT);
  EXPECT_EQ(seen[2].wParam, 7u);
  EXPECT_EQ(result, FALSE);
}

TEST(MessageQueueTest, PeekFiltersByRangeAndQuitWaitsForPostedMessages) {
  // A thread of its own starts with an empty queue and leaves nothing behind for other tests.
  std::thread([] {
    MSG msg;
    // This first peek also gives the thread its queue, which the posts to itself below need.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "empty";
    const DWORD self = static_cast<DWORD>(::gettid());
    // Posted before the two messages, yet expected after them.
    PostQuitMessage(3);
    ASSERT_TRUE(PostThreadMessage(self, WM_USER, 1, 0));
    ASSERT_TRUE(PostThreadMessage(self, WM_APP, 2, 0));
    // The range skips the WM_USER message ahead of it, and PM_NOREMOVE leaves the match for the
    // next peek.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u) << "still there after the first peek";
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER) << "WM_QUIT waits behind posted messages";
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit was taken";
    // A null message pointer is an error, reported as -1 to tell it from the 0 of WM_QUIT.
    EXPECT_EQ(GetMessage(nullptr, nullptr, 0, 0), -1);
  }).join();
}

TEST(MessageQueueTest, PostingToAThreadWithoutAQueueFails) {
  DWORD id = 0;
  // The thread makes no queue and has ended by the time its id is used.
  std::thread([&] { id = static_cast<DWORD>(::gettid()); }).join();
  // Cleared so that the code checked below can only come from the failed post.
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

void CountTick(HWND, UINT, UINT_PTR, DWORD);
// Counts on across the tests of this process, so the pumping test measures from its own starting
// value. A plain int is enough because each test joins the thread that ticks.
int ticks = 0;
void CountTick(HWND, UINT, UINT_PTR, DWORD) {
  ++ticks;
}

TEST(MessageQueueTest, TimersPostWmTimerUntilKilled) {
  std::thread([] {
    // With no window the timer's id is chosen by SetTimer, and WM_TIMER carries it in wParam.
    const UINT_PTR id = SetTimer(nullptr, 0, 10, nullptr);
    ASSERT_NE(id, 0u);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(KillTimer(nullptr, id));
    // Without handles only queue input can end the wait; 50 ms would have room for about five
    // ticks of 10 ms.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT))
        << "no tick after KillTimer";

    const UINT_PTR with_proc = SetTimer(nullptr, 0, 10, CountTick);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    DispatchMessage(&msg);
    EXPECT_EQ(ticks, 1) << "DispatchMessage runs the timer procedure";
    KillTimer(nullptr, with_proc);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(1), 0, 10, nullptr), 0u) << "no windows";
  }).join();
}

TEST(MessageQueueTest, MsgWaitWakesForHandlesOrQueueInput) {
  // Declared before the worker, so the event and the promises outlive the thread that uses them.
  pellam::Event event(pellam::Event::Kind::kManual);
  HANDLE handles[] = {event.get()};
  std::promise<void> timed_out, posted;
  QueueThread worker([&] {
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, 20, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT));
    timed_out.set_value();
    // Queue input is reported as the index after the last handle: with one handle, WAIT_OBJECT_0 +
    // 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT),
              WAIT_OBJECT_0 + 1)
        << "a posted message";
    MSG msg;
    // Takes the message out before the main thread is told to set the event, so that the next wait
    // can only end by the event.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    posted.set_value();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0)
        << "the event";
    HANDLE bad[] = {reinterpret_cast<HANDLE>(0x1234)};
    EXPECT_EQ(MsgWaitForMultipleObjects(1, bad, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  });
  // Posting any earlier could wake the first wait, which is meant to time out.
  timed_out.get_future().wait();
  ASSERT_TRUE(PostThreadMessage(worker.id(), WM_USER, 0, 0));
  posted.get_future().wait();
  event.Set();
}

TEST(MessageQueueTest, PumpingDispatchesOnlyWhatHasAProcedureAndLosesNothing) {
  std::thread([] {
    const int ticks_before = ticks;
    const int fd = pellam::ThreadMessageFd();
    // The thread has made no other queue call yet, so the post below relies on this one having
    // created the queue.
    ASSERT_GE(fd, 0);
    const DWORD self = static_cast<DWORD>(::gettid());
    ASSERT_TRUE(PostThreadMessage(self, WM_USER, 1, 0));
    PostQuitMessage(3);
    const UINT_PTR plain = SetTimer(nullptr, 0, 10, nullptr);
    const UINT_PTR with_proc = SetTimer(nullptr, 0, 10, CountTick);
    ::usleep(30 * 1000);

    // Without a message procedure only the timer procedure runs.
    EXPECT_LE(pellam::DispatchThreadMessages(), 10u);
    // About three periods of 10 ms have passed, yet one run is expected: ticks that are due do not
    // pile up.
    EXPECT_EQ(ticks, ticks_before + 1);
    pollfd p{fd, POLLIN, 0};
    // The posted message, WM_QUIT and the plain timer's tick are still queued here, so a readable
    // descriptor means new input, not a queue with something in it.
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "nothing new since the pump";

    // With one, posted messages go to it in order; WM_QUIT stays queued.
    std::vector<WPARAM> seen;
    pellam::SetThreadMessageProc([&](const MSG& m) {
      EXPECT_EQ(m.message, WM_USER);
      seen.push_back(m.wParam);
    });
    ASSERT_TRUE(PostThreadMessage(self, WM_USER, 2, 0));
    EXPECT_EQ(::poll(&p, 1, 0), 1) << "a post wakes a pumping wait";
    pellam::DispatchThreadMessages();
    // The 1 was posted before there was a procedure; the first pump left it in place, and it still
    // comes ahead of the 2.
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2}));
    // The procedure refers to the local seen, so it is removed before that goes away.
    pellam::SetThreadMessageProc(nullptr);
    KillTimer(nullptr, with_proc);

    // The thread's own loop still gets the plain timer and WM_QUIT.
    MSG msg;
    // The range picks the timer's message out, so that the quit can be checked on its own
    // afterwards.
    ASSERT_EQ(GetMessage(&msg, nullptr, WM_TIMER, WM_TIMER), TRUE);
    EXPECT_EQ(msg.wParam, plain);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 3u);
    KillTimer(nullptr, plain);
  }).join();
}

}  // namespace
