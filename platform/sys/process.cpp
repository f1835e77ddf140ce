/*
 * Runs a child process from spawn to exit code, and rebuilds this program's own command line as
 * one quoted string. Start hands a Process the child's pid and a pidfd; Wait sleeps on the pidfd
 * and reaps the child with waitpid. The exit code is kept because a reaped pid may be reused, so
 * Wait and Kill check it before they touch the pid. CommandLine passes each argument through
 * QuoteArgument, and GetCommandLine keeps the result.
 */
#include "platform/sys/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/sys/time.h"
#include "platform/text/utf.h"

extern char** environ;

namespace pellam {

Process Process::Start(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv_store;
  argv_store.push_back(program.string());
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  // The pointers lead into argv_store, so it must be complete by now: a later push_back could move
  // the strings.
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv_store[0].c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn " + argv_store[0]);
  // If this fails, pidfd is -1 and Wait falls back to short sleeps.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return Process(pid, pidfd);
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      exit_code_(other.exit_code_) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (pidfd_ >= 0) ::close(pidfd_);
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    exit_code_ = other.exit_code_;
  }
  return *this;
}

Process::~Process() {
  if (pidfd_ >= 0) ::close(pidfd_);
}

std::optional<DWORD> Process::Wait(DWORD timeout_ms) {
  if (exit_code_ || pid_ < 0) return exit_code_;
  ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    int status = 0;
    // Asked before the deadline is checked, so a timeout of 0 still reports a child that has
    // already ended.
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (r < 0) return std::nullopt;
    ULONGLONG now = GetTickCount64();
    if (timeout_ms != INFINITE && now >= deadline) return std::nullopt;
    int wait_ms = timeout_ms == INFINITE ? -1 : static_cast<int>(deadline - now);
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, wait_ms);
    } else {
      // With 4 ms left this sleeps 4 ms; with more left, or no limit, 10 ms.
      Sleep(std::min(10, wait_ms < 0 ? 10 : wait_ms));
    }
  }
}

void Process::Kill() {
  if (pid_ > 0 && !exit_code_) ::kill(pid_, SIGKILL);
}

std::u16string QuoteArgument(std::u16string_view arg) {
  if (!arg.empty() && arg.find_first_of(u" \t\"") == arg.npos) return std::u16string(arg);
  std::u16string out = u"\"";
  std::size_t backslashes = 0;
  // Backslashes are held back until the next character shows whether they must be doubled. For
  // a\"b one is pending at the quote, so 1 * 2 + 1 = 3 are written before it.
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');  // they precede the closing quote
  out += u'"';
  return out;
}

std::u16string CommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string line;
  std::size_t start = 0;
  // A NUL ends each argument, so an empty one gives end == start and comes out as a pair of
  // quotes.
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == raw.npos) end = raw.size();
    if (!line.empty()) line += u' ';
    line += QuoteArgument(ToUtf16(std::string_view(raw).substr(start, end - start)));
    start = end + 1;
  }
  return line;
}

}  // namespace pellam

LPCWSTR GetCommandLine() {
  static const std::u16string line = pellam::CommandLine();
  return line.c_str();
}
