/*
 * Records the start and CPU time of calls when a trace folder is set. A Call object takes the
 * clocks as it is built and adds one line as it is destroyed; between the two, NoteSentence may
 * leave a sentence in a thread-local string for that line. Lines gather in one shared, locked
 * buffer.
 */
#include "standins/common/sdk_trace.h"

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/text/utf.h"

namespace pellam::standins {
namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

std::int64_t Now(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The trace file's lines, appended as the process ends.
class TraceFile {
 public:
  static TraceFile* Get() {
    // Opened once: the environment is read at the first call, and a null answer is kept too, so
    // tracing cannot be switched on later.
    static TraceFile* const file = Open();
    return file;
  }

  void Add(const std::string& line) {
    std::lock_guard hold(lock_);
    pending_ += line;
    if (pending_.size() >= kFlushBytes) FlushLocked();
  }

  ~TraceFile() {
    std::lock_guard hold(lock_);
    FlushLocked();
  }

 private:
  explicit TraceFile(std::string path) : path_(std::move(path)) {}

  static TraceFile* Open() {
    const char* folder = std::getenv("PELLAM_ENGINE_TRACE_DIR");
    if (folder == nullptr || folder[0] != '/') return nullptr;
    Dl_info info{};
    // Named after the binary that contains this code, so libraries loaded into one process write
    // separate files.
    const std::string library =
        ::dladdr(reinterpret_cast<void*>(&TraceFile::Get), &info) != 0 && info.dli_fname
            ? std::filesystem::path(info.dli_fname).filename().string()
            : std::string("program");
    static TraceFile file(std::string(folder) + "/" + library + "-" +
                          std::to_string(::getpid()) + ".trace");
    return &file;
  }

  // The caller holds lock_. Lines are dropped even when the file cannot be opened, which keeps the
  // buffer from growing without end.
  void FlushLocked() {
    if (pending_.empty()) return;
    if (std::FILE* out = std::fopen(path_.c_str(), "a")) {
      std::fwrite(pending_.data(), 1, pending_.size(), out);
      std::fclose(out);
    }
    pending_.clear();
  }

  const std::string path_;
  std::mutex lock_;
  std::string pending_;
};

thread_local std::string t_sentence;

}  // namespace

SdkTrace::Call::Call() {
  if (TraceFile::Get() == nullptr) return;
  // Otherwise a call without a sentence would report the one left by an earlier call on this
  // thread.
  t_sentence.clear();
  begin_ns_ = Now(CLOCK_MONOTONIC);
  cpu_ns_ = Now(CLOCK_THREAD_CPUTIME_ID);
}

SdkTrace::Call::~Call() {
  if (begin_ns_ < 0) return;
  // Read first, so that building the line is not counted.
  const std::int64_t cpu = Now(CLOCK_THREAD_CPUTIME_ID) - cpu_ns_;
  std::string line = std::to_string(begin_ns_) + "\t" + std::to_string(cpu);
  if (!t_sentence.empty()) line += "\t" + t_sentence;
  TraceFile::Get()->Add(line + "\n");
}

void SdkTrace::NoteSentence(std::u16string_view sentence) {
  if (TraceFile::Get() == nullptr) return;
  t_sentence.clear();
  for (char c : ToUtf8(sentence)) {
    if (c == '\n') {
      t_sentence += "\\n";
    } else if (c == '\\') {
      t_sentence += "\\\\";
    } else {
      t_sentence += c;
    }
  }
}

}  // namespace pellam::standins
