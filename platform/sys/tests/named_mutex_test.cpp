/*
 * Tests mutexes within this process and named ones across processes. Holder supplies the second
 * process: it runs a helper program that creates the mutex, reports the last error through a pipe
 * and keeps the mutex until killed. The named tests compare what this process and the helper see
 * as handles open and close. Each uses names of its own, since a name lives on while any process
 * has it open. The unnamed tests cover ownership, re-entry and waking a waiter between threads.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/sys/event.h"
#include "platform/sys/mutex.h"
#include "platform/sys/thread.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// Another program that creates a named mutex, reports the creation's last
// error and then holds the mutex until it is killed.
class Holder {
 public:
  // Returns only once the helper has written its line, so the mutex has been created, or refused,
  // by then. The name is converted before the fork, leaving the child only dup2 and exec to do.
  // The parent closes its write end because otherwise a helper that failed to start would leave
  // the read waiting for ever instead of at end of file.
  explicit Holder(const char16_t* name) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::string arg = ToUtf8(name);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::execl(PELLAM_MUTEX_HOLDER, PELLAM_MUTEX_HOLDER, arg.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    EXPECT_FALSE(line.empty()) << "the holder did not start";
    // The fallback "0" keeps stoul from throwing on an empty line, which the check above has
    // already reported. A helper that got no mutex prints 4294967295, which matches no error
    // expected here.
    creation_error_ = static_cast<DWORD>(std::stoul(line.empty() ? "0" : line));
  }
  ~Holder() { Kill(); }

  DWORD creation_error() const { return creation_error_; }
  void Kill() {
    // Covers a second call and a failed fork: kill with -1 or 0 would signal a whole set of
    // processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // The pid has been reaped and may be reused, so the destructor must not signal it again.
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  DWORD creation_error_ = 0;
};

TEST(NamedMutexTest, HeldByAnotherProcessUntilItIsKilled) {
  const char16_t* name = u"P21TranslationStyleManager";
  EXPECT_FALSE(IsNamedMutexHeldElsewhere(name));
  Holder holder(name);
  EXPECT_EQ(holder.creation_error(), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(name));

  // The way the suite's tools test for a running program.
  UniqueHandle second(CreateMutex(nullptr, TRUE, name));
  ASSERT_TRUE(second);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Closed before the holder is killed; otherwise this process would itself keep the name alive
  // and the last creation would report ERROR_ALREADY_EXISTS.
  second.reset();

  holder.Kill();
  EXPECT_FALSE(IsNamedMutexHeldElsewhere(name));
  UniqueHandle after(CreateMutex(nullptr, TRUE, name));
  ASSERT_TRUE(after);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
}

TEST(NamedMutexTest, OwnHandlesDoNotCountAsAnotherProcess) {
  const char16_t* name = u"P21InfoStore";
  UniqueHandle mine(CreateMutex(nullptr, TRUE, name));
  ASSERT_TRUE(mine);
  EXPECT_FALSE(IsNamedMutexHeldElsewhere(name));
  {
    Holder holder(name);
    EXPECT_EQ(holder.creation_error(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(IsNamedMutexHeldElsewhere(name));
  }
  // The check converts this process's lock; it must still be held after.
  EXPECT_FALSE(IsNamedMutexHeldElsewhere(name));
  // Only this process has the name open now, so the helper's ERROR_ALREADY_EXISTS shows that the
  // lock outlasted the checks.
  Holder late(name);
  EXPECT_EQ(late.creation_error(), DWORD(ERROR_ALREADY_EXISTS));
}

TEST(NamedMutexTest, LastCloseInThisProcessFreesTheName) {
  const char16_t* name = u"P21Vantrel";
  UniqueHandle first(CreateMutex(nullptr, TRUE, name));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  UniqueHandle again(CreateMutex(nullptr, FALSE, name));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // One of two handles is closed; the helper below must still find the name taken.
  first.reset();
  {
    Holder holder(name);
    EXPECT_EQ(holder.creation_error(), DWORD(ERROR_ALREADY_EXISTS));
  }
  // The inner holder has already been killed, so this was the last handle anywhere and the name is
  // free again.
  again.reset();
  Holder holder(name);
  EXPECT_EQ(holder.creation_error(), DWORD(ERROR_SUCCESS));
}

TEST(NamedMutexTest, OpenFindsOnlyExistingNames) {
  const char16_t* name = u"P21AddinManager";
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  Holder holder(name);
  // OpenMutex never creates, so this handle exists only thanks to the helper.
  UniqueHandle opened(OpenMutex(SYNCHRONIZE, FALSE, name));
  EXPECT_TRUE(opened);
  holder.Kill();
  // The helper is dead, but the handle in opened keeps the name alive.
  UniqueHandle created(CreateMutex(nullptr, FALSE, name));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "still open here";
}

TEST(NamedMutexTest, NamesAreExactAndAnyTextIsAName) {
  // This process creates first, the helper creates second, and same says whether they must meet in
  // one mutex. The pairs with % would collide if a character unfit for a file name were escaped
  // while a % already in the name was left as it is.
  struct Case {
    const char16_t* first;
    const char16_t* second;
    bool same;
  } cases[] = {
      {u"Session", u"session", false},
      {u"a/b", u"a%2Fb", false},
      {u"..", u"%2E%2E", false},
      {u"Global\\Name", u"Global\\Name", true},
      {u"日本語の名前", u"日本語の名前", true},
      {u"guard", u"guard", true},
  };
  for (const auto& c : cases) {
    UniqueHandle first(CreateMutex(nullptr, FALSE, c.first));
    ASSERT_TRUE(first) << GetLastError();
    Holder holder(c.second);
    EXPECT_EQ(holder.creation_error() == DWORD(ERROR_ALREADY_EXISTS), c.same);
  }
}

TEST(NamedMutexTest, RefusesNamesThatCannotBeFiles) {
  // 300 characters exceed the 255 bytes that Linux file systems usually allow for a file name.
  std::u16string too_long(300, u'x');
  // 0xD800 opens a surrogate pair that the terminating 0 leaves incomplete, so the name has no
  // valid UTF-8 form.
  const char16_t lone_surrogate[] = {u'a', 0xD800, 0};
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {{too_long.c_str(), ERROR_FILENAME_EXCED_RANGE},
               {lone_surrogate, ERROR_INVALID_NAME}};
  for (const auto& c : cases) {
    EXPECT_EQ(CreateMutex(nullptr, FALSE, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(IsNamedMutexHeldElsewhere(c.name));
  }
}

TEST(MutexTest, OwnedReentrantlyByOneThread) {
  UniqueHandle mutex(CreateMutex(nullptr, TRUE, nullptr));
  ASSERT_TRUE(mutex);
  EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);  // again, same thread
  // Starts as true, so a thread that never ran would fail the check too.
  bool other_got_it = true;
  // The result is read in the next statement, which relies on the temporary Thread having waited
  // for its body when it was destroyed.
  Thread([&] { other_got_it = WaitForSingleObject(mutex.get(), 50) == WAIT_OBJECT_0; });
  EXPECT_FALSE(other_got_it);

  Thread not_owner([&] {
    EXPECT_FALSE(ReleaseMutex(mutex.get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
  });
  not_owner.Join();
  // Created owned and then waited for once makes two holds: two releases succeed, and a third
  // finds no owner.
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  EXPECT_FALSE(ReleaseMutex(mutex.get())) << "released more often than taken";

  DWORD waited = WAIT_FAILED;
  Thread([&] {
    // Succeeds only if the two releases above really left the mutex free.
    waited = WaitForSingleObject(mutex.get(), 5000);
    ReleaseMutex(mutex.get());
  });
  EXPECT_EQ(waited, WAIT_OBJECT_0);
}

TEST(MutexTest, WaiterWakesWhenTheOwnerReleases) {
  UniqueHandle mutex(CreateMutex(nullptr, TRUE, nullptr));
  HANDLE started_event = nullptr;
  UniqueHandle started(started_event = CreateEvent(nullptr, TRUE, FALSE, nullptr));
  DWORD waited = WAIT_FAILED;
  Thread waiter([&] {
    // Signals just before waiting, so the release may come before or after the waiter blocks;
    // either way it must get the mutex.
    SetEvent(started_event);
    waited = WaitForSingleObject(mutex.get(), 10000);
    if (waited == WAIT_OBJECT_0) ReleaseMutex(mutex.get());
  });
  ASSERT_EQ(WaitForSingleObject(started.get(), 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  waiter.Join();
  EXPECT_EQ(waited, WAIT_OBJECT_0);
}

}  // namespace
}  // namespace pellam
