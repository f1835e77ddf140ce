/*
 * Checks what waits on events return, what they consume and how they fail. A wait with a zero
 * timeout serves as a probe of the state, but on an auto-reset event a successful probe also takes
 * the signal, so the order of the checks matters. Threads are used only where a waiter must block
 * before the signal comes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"
#include "platform/sys/time.h"

namespace pellam {
namespace {

TEST(EventTest, ManualStaysSignalledAutoResetsAfterOneWait) {
  struct Case {
    Event::Kind kind;
    // The first successful wait uses up an auto-reset event's signal and leaves a manual one set.
    DWORD second_wait;
  } cases[] = {{Event::Kind::kManual, WAIT_OBJECT_0}, {Event::Kind::kAuto, WAIT_TIMEOUT}};
  for (const auto& c : cases) {
    Event event(c.kind);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), DWORD(WAIT_TIMEOUT));
    event.Set();
    event.Set();  // setting twice is one signal
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), c.second_wait);
    event.Reset();
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), DWORD(WAIT_TIMEOUT));
  }
}

TEST(EventTest, AutoResetReleasesOneWaiterPerSet) {
  Event event(Event::Kind::kAuto);
  std::atomic<int> woken{0};
  // Declared after the event and the counter, so it is destroyed before them and no waiter
  // outlives what it refers to.
  std::vector<Thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      // Only a wait that got the signal counts; the timeout lets the thread end even if a signal
      // is lost.
      if (event.Wait(10000)) ++woken;
    });
  }
  for (int round = 1; round <= 3; ++round) {
    event.Set();
    // Polls until this round's waiter has counted itself, for at most five seconds.
    for (ULONGLONG end = GetTickCount64() + 5000; woken < round && GetTickCount64() < end;) Sleep(1);
    Sleep(50);  // time for a wrong second wake-up to show
    EXPECT_EQ(woken.load(), round);
  }
  for (auto& w : waiters) w.Join();
}

TEST(WaitTest, AnyReturnsTheFirstSignalledIndex) {
  Event a(Event::Kind::kAuto), b(Event::Kind::kManual), c(Event::Kind::kAuto);
  HANDLE handles[] = {a.get(), b.get(), c.get()};
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), DWORD(WAIT_TIMEOUT));
  c.Set();
  b.Set();
  // Both b and c are signalled, and the lower index wins although c was set first. As b is manual,
  // it would keep winning until it is reset.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  b.Reset();
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
  // The wait before took the signal of c, so nothing is left.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), DWORD(WAIT_TIMEOUT));
}

TEST(WaitTest, AllTakesNothingUntilEveryObjectIsSignalled) {
  Event a(Event::Kind::kAuto), b(Event::Kind::kAuto);
  HANDLE handles[] = {a.get(), b.get()};
  a.Set();
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 20), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(a.Wait(0)) << "a failed wait-all must give back what it took";
  // The probe above used up the signal, so a must be set again for the second wait-all.
  a.Set();
  Thread setter([&] {
    Sleep(30);
    b.Set();
  });
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 5000), WAIT_OBJECT_0);
  // A successful wait-all takes the signal of both auto-reset events.
  EXPECT_FALSE(a.Wait(0));
  EXPECT_FALSE(b.Wait(0));
}

TEST(WaitTest, TimeoutIsHonoured) {
  Event event(Event::Kind::kManual);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(event.get(), 100), DWORD(WAIT_TIMEOUT));
  EXPECT_GE(GetTickCount64() - start, 100u);
}

TEST(WaitTest, BadArgumentsFail) {
  Event event(Event::Kind::kManual);
  HANDLE good = event.get();
  int not_a_handle = 0;
  // The valid handle comes first, so the wait must check beyond the first element to fail.
  HANDLE bad[] = {good, &not_a_handle};
  struct Case {
    DWORD count;
    const HANDLE* handles;
    DWORD error;
  } cases[] = {
      {0, &good, ERROR_INVALID_PARAMETER},
      {MAXIMUM_WAIT_OBJECTS + 1, &good, ERROR_INVALID_PARAMETER},
      {1, nullptr, ERROR_INVALID_PARAMETER},
      {2, bad, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(CloseHandle(&not_a_handle));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(&not_a_handle));
}

TEST(EventTest, NamedEventsAreRefused) {
  EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, u"Name"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

// With every descriptor the process may have taken, no event can be made:
// the constructor raises, and says why.
TEST(EventTest, AnEventThatCannotBeMadeRaisesCreateEventException) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' checks of an object's type open a pipe of their own, so
  // with no descriptor left they report every exception as a wrong object.
  GTEST_SKIP() << "needs free file descriptors under the sanitizers";
#endif
  // open returns the lowest free descriptor, and closing it frees that number again. If it is 3,
  // descriptors 0 to 2 are in use and a limit of 3 leaves none to hand out.
  const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  // Lowers only the soft limit; the hard one stays, so the process may raise it back without
  // privileges.
  lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  // Kept for a check after the limit is restored, so that a failed expectation does not leave
  // later tests without descriptors.
  HRESULT raised = S_OK;
  try {
    const Event event(Event::Kind::kManual);
  } catch (const CreateEventException& e) {
    raised = e.hr();
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(raised, HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES));
}

}  // namespace
}  // namespace pellam
