// The demonstration program as separate processes: registration switches, a
// second start handing its command line to the first, the UI language at
// start, and the end when the last COM lock goes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/prefs/common_prefs_file.h"
#include "framework/ui/tests/demo_app.h"
#include "interfaces/applet.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/testing/tree_paths.h"

extern char** environ;

namespace pellam::framework {
namespace {

constexpr auto kWait = std::chrono::seconds(60);  // only bounds a failing test

std::string DemoPath() {
  return (std::filesystem::path(PELLAM_BIN_DIR) / demo::kProgram).string();
}

// One run of the demonstration program with its standard output and error
// read line by line. The destructor ends a process still running (SIGTERM) and reaps it.
class DemoProcess {
 public:
  // The arguments and environment are completed before pointers to them are collected, because a
  // growing vector may move its strings.
  explicit DemoProcess(std::vector<std::string> args, std::vector<std::string> extra_env = {}) {
    int out[2];
    // Close-on-exec leaves the child only the copies made on descriptors 1 and 2. The parent
    // closes its own write end after the spawn, since read reports the end of output only when no
    // writer is left.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    args.insert(args.begin(), DemoPath());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The extra entries come first because getenv returns the first match, so they win over
    // inherited ones of the same name.
    std::vector<std::string> env_strings = std::move(extra_env);
    for (char** e = environ; *e; ++e) env_strings.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~DemoProcess() {
    // A process that Wait has reaped is left alone, as its pid may already belong to another
    // process.
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  // Reads lines until one equals `line`; false when the output ends first.
  bool WaitForLine(const std::string& line) {
    return WaitFor([&](const std::string& got) { return got == line; });
  }
  bool WaitForLineStartingWith(const std::string& prefix) {
    return WaitFor([&](const std::string& got) { return got.starts_with(prefix); });
  }

 private:
  // Lines that do not match are thrown away, so callers must ask for lines in the order they are
  // printed. What follows the match stays in buffer_: after "serving" is found, "language 2" is
  // still there for the next call.
  bool WaitFor(const std::function<bool(const std::string&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (true) {
      while (true) {
        // Buffered lines are tried before polling, because one read can bring several. A line
        // without its newline yet stays for the next round.
        const size_t end = buffer_.find('\n');
        if (end == std::string::npos) break;
        const std::string got = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (wanted(got)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{out_, POLLIN, 0};
      // The time left is worked out anew each round, so a stream of unwanted lines cannot stretch
      // the wait past the deadline.
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[512];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      // Zero means the writers are gone; a last line without a newline is never offered to the
      // caller.
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 public:
  // The exit status, waiting for the end; nullopt when it does not come.
  std::optional<int> Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    // WNOHANG keeps the deadline in force where a plain waitpid could block for good. Once status_
    // is set, further calls return it at once.
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        // A death by signal is reported the way shells do it: SIGTERM, 15, gives 143, which no
        // test takes for a success.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        ::usleep(10000);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  // Set once the process is reaped; from then on pid_ must not be signalled or waited for.
  std::optional<int> status_;
};

// XDG_DATA_HOME must be set in the test's environment, since a path cannot be made from a null
// pointer.
std::filesystem::path ServiceFolder() {
  return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "dbus-1" / "services";
}

// The class id is compared too, so a ProgID that leads to another class does not count.
bool Registered() {
  CLSID clsid{};
  return SUCCEEDED(CLSIDFromProgID(demo::kProgId, &clsid)) && clsid == demo::kClsid;
}

// Looks for any entry in the folder, not for a certain name, so the folder must hold nothing but
// this program's file.
bool HasServiceFile() {
  std::error_code error;
  return std::filesystem::exists(ServiceFolder(), error) &&
         !std::filesystem::is_empty(ServiceFolder(), error);
}

class DemoProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The child processes inherit this setting, so their windows need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterAppletIdl();
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    // Written anew for each test, because the language test leaves its last case behind in the
    // preferences.
    CommonPrefsFile prefs;
    ASSERT_EQ(prefs.SetString("CurrentUILanguage", "English"), ERROR_SUCCESS);
    ASSERT_EQ(prefs.SetDWORD("UseOSUserDefaultUILanguage", 0), ERROR_SUCCESS);
    DemoProcess reg({"-RegServer"});
    ASSERT_EQ(reg.Wait(), 0);
  }
  // Runs after tests that have already unregistered as well, and relies on the switch succeeding
  // when the entries are gone.
  void TearDown() override {
    DemoProcess unreg({"-UnregServer"});
    EXPECT_EQ(unreg.Wait(), 0);
  }
};

TEST_F(DemoProcessTest, RegistrationSwitchesWriteAndRemoveTheEntriesAndEnd) {
  EXPECT_TRUE(Registered());
  EXPECT_TRUE(HasServiceFile());
  DemoProcess unreg({"/unregserver"});
  EXPECT_EQ(unreg.Wait(), 0);
  EXPECT_FALSE(Registered());
  EXPECT_FALSE(HasServiceFile());
  DemoProcess again({"/unregserver"});  // already gone: still a success
  EXPECT_EQ(again.Wait(), 0);
  DemoProcess reg({"-regserver"});
  EXPECT_EQ(reg.Wait(), 0);
  EXPECT_TRUE(Registered());
  // The process has ended, so the search stops at the end of its output and does not use up kWait.
  EXPECT_FALSE(reg.WaitForLine("serving"));  // no window, no serving
}

TEST_F(DemoProcessTest, AFailedRegistrationExitsNonZeroWithItsHresult) {
  // The service file cannot be written where a file stands in for a folder.
  const std::filesystem::path blocker = std::filesystem::path(std::getenv("TMPDIR")) / "blocker";
  { std::ofstream(blocker) << "not a folder"; }
  DemoProcess unreg({"-UnregServer"});
  ASSERT_EQ(unreg.Wait(), 0);
  // The changed folder reaches this child only; the test process and later runs keep their own.
  DemoProcess reg({"-RegServer"}, {"XDG_DATA_HOME=" + (blocker / "data").string()});
  EXPECT_EQ(reg.Wait(), 1);
  // A failing HRESULT has its top bit set, so the prefix accepts the usual error codes without
  // fixing which one. The line can be read after the exit because the pipe still holds it.
  EXPECT_TRUE(reg.WaitForLineStartingWith("framework_demo: error 0x8"));
}

TEST_F(DemoProcessTest, ASecondStartBringsTheFirstForwardAndHandsOverItsCommandLine) {
  DemoProcess first({"start.txt"});
  ASSERT_TRUE(first.WaitForLine("serving"));
  ASSERT_TRUE(first.WaitForLine("command: start.txt"));
  // Reading this line now uses it up, so the wait for "forward" after the second start cannot be
  // met by the first start's line.
  ASSERT_TRUE(first.WaitForLine("forward"));
  // A path holding "-RegServer" is a file to hand over, not a switch.
  DemoProcess second({"a b.txt", "/data/-RegServer/notes.txt"});
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_FALSE(second.WaitForLine("serving"));
  // The arguments arrive joined by "|", which keeps the space inside "a b.txt" distinct from the
  // gap between two arguments.
  EXPECT_TRUE(first.WaitForLine("command: a b.txt|/data/-RegServer/notes.txt"));
  EXPECT_TRUE(first.WaitForLine("forward"));
  EXPECT_TRUE(Registered());
}

TEST_F(DemoProcessTest, ASecondStartThatCannotReachTheFirstSaysSoAndFails) {
  DemoProcess first({});
  // The first must be serving before the entries are removed, so that the second start meets a
  // running instance it cannot look up.
  ASSERT_TRUE(first.WaitForLine("serving"));
  DemoProcess unreg({"-UnregServer"});  // the running instance can no longer be found
  ASSERT_EQ(unreg.Wait(), 0);
  DemoProcess second({"x.txt"});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_TRUE(second.WaitForLineStartingWith("framework_demo: error 0x8"));
}

TEST_F(DemoProcessTest, AStartThatThrowsFailsAndLeavesTheNameFree) {
  DemoProcess failing({"-FailStart"});
  EXPECT_EQ(failing.Wait(), 1);
  // 0x80004005 is E_FAIL, reported here for a C++ exception that leaves StartApplication.
  EXPECT_TRUE(failing.WaitForLineStartingWith("framework_demo: error 0x80004005"));
  DemoProcess next({"after.txt"});  // serves: no instance holds the name
  EXPECT_TRUE(next.WaitForLine("command: after.txt"));
}

TEST_F(DemoProcessTest, TheUiLanguageFollowsThePreferencesOrTheLocale) {
  // With use_system 0 the stored name decides, whatever its letter case: "japanese" gives index 1
  // under an English LANG. With 1 the locale decides: "Japanese" under en_US gives 0.
  struct Case {
    const char* current;
    DWORD use_system;
    const char* lang;
    const char* expected;
  } cases[] = {
      {"Spanish", 0, "LANG=ja_JP.UTF-8", "language 2"},
      {"japanese", 0, "LANG=en_US.UTF-8", "language 1"},
      {"Japanese", 1, "LANG=en_US.UTF-8", "language 0"},
      {"English", 1, "LANG=ja_JP.UTF-8", "language 1"},
  };
  for (const auto& c : cases) {
    CommonPrefsFile prefs;
    ASSERT_EQ(prefs.SetString("CurrentUILanguage", c.current), ERROR_SUCCESS);
    ASSERT_EQ(prefs.SetDWORD("UseOSUserDefaultUILanguage", c.use_system), ERROR_SUCCESS);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are overridden to let LANG decide.
    // The destructor ends this process before the next case starts its own.
    DemoProcess demo({"-Embedding"}, {"LC_ALL=", "LC_MESSAGES=", c.lang});
    ASSERT_TRUE(demo.WaitForLine("serving"));
    EXPECT_TRUE(demo.WaitForLine(c.expected)) << c.expected;
  }
}

TEST_F(DemoProcessTest, AComStartNeverAskedForAnObjectEnds) {
  // The short limit makes the program give up after 100 ms without a client, and that counts as a
  // normal end.
  DemoProcess unasked({"-Embedding", "-StartupLimitMs=100"});
  ASSERT_TRUE(unasked.WaitForLine("serving"));
  EXPECT_EQ(unasked.Wait(), 0);
}

TEST_F(DemoProcessTest, TheProgramEndsWhenItsLastComLockIsReleased) {
  DemoProcess server({"-Embedding"});
  // Waiting here lets the activation below reach this process, whose output the test reads.
  ASSERT_TRUE(server.WaitForLine("serving"));
  ComPtr<IPellamAppletInterface2> applet;
  ASSERT_EQ(
      CoCreateInstance(demo::kClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPellamAppletInterface2,
                       reinterpret_cast<void**>(applet.GetAddressOf())),
      S_OK);
  LONG ignored = 7;
  EXPECT_EQ(applet->Quit(&ignored), S_OK);  // does not end the program
  Bstr names(u"x.txt");
  EXPECT_EQ(applet->Command(0, names.Get(), nullptr), S_OK);
  EXPECT_TRUE(server.WaitForLine("command: x.txt"));
  // This is the only reference, so the server's applet object is destroyed and its module lock
  // goes with it. The window opened by the command is still showing but holds no lock, as an
  // embedding start has no applet of its own.
  applet = nullptr;
  EXPECT_EQ(server.Wait(), 0);
}

}  // namespace
}  // namespace pellam::framework
