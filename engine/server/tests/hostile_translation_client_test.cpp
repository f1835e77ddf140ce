// A client whose objects never answer starts many background translations
// in the engine server program: its process gets its share of the workers,
// the rest are refused at once with a description, and another client (the
// demonstration program, a process of its own) translates about as fast as
// when the server is idle.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/server/translation_workers.h"
#include "engine/testing/engine_client.h"
#include "engine/testing/gated_source.h"
#include "engine/testing/recording_client_objects.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"

extern char** environ;

namespace pellam {
namespace {

using namespace std::chrono_literals;
using namespace engine_client;
using engine::kMaxJobsPerClient;
using engine::testing::GatedSource;
using engine::testing::PlainRecordingSink;
using engine::testing::RecordingProgress;

// Runs the demonstration program until it has printed its translation (it
// then waits a while for the servers to end, which they do not while this
// test holds the engine, so it is ended there); how long it took, or -1s
// when it failed. Its output goes to a terminal, which it writes line by line.
std::chrono::duration<double> RunDemo() {
  const std::string demo = kBin + "/pellam-demo";
  char* argv[] = {const_cast<char*>(demo.c_str()), nullptr};
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return -1s;
  const int output = ::open(::ptsname(terminal), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (output < 0) return -1s;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, demo.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output);
  std::string printed;
  char buffer[4096];
  ssize_t n = 0;
  while (spawned == 0 && printed.find("sentences translated") == std::string::npos &&
         (n = ::read(terminal, buffer, sizeof buffer)) > 0) {
    printed.append(buffer, static_cast<std::size_t>(n));
  }
  const auto took = std::chrono::steady_clock::now() - begin;
  ::close(terminal);
  if (spawned != 0) return -1s;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  if (printed.find("5 sentences translated") == std::string::npos) return -1s;
  return took;
}

TEST(HostileTranslationClientTest, ASilentClientGetsItsShareOfWorkersAndOthersTranslateAsUsual) {
  ComPtr<IDispatch> created = RegisterAndCreateEngine();
  ASSERT_TRUE(created);
  ComPtr<ITranslationEngine3> engine;
  ASSERT_EQ(created.As(&engine), S_OK);
  const auto idle = RunDemo();
  ASSERT_GT(idle.count(), 0) << "the demonstration failed";

  // Sources that never answer: the server's reads wait for their time limit.
  constexpr std::size_t kStarts = 3 * kMaxJobsPerClient;
  std::vector<ComPtr<GatedSource>> sources;
  std::vector<ComPtr<RecordingProgress>> progresses;
  std::vector<ComPtr<IDispatch>> started;
  const auto sink = MakeComObject<PlainRecordingSink>();
  std::size_t refused = 0;
  for (std::size_t i = 0; i < kStarts; ++i) {
    auto source = MakeComObject<GatedSource>(u"Never. ");
    auto progress = MakeComObject<RecordingProgress>();
    ComPtr<IDispatch> background;
    const HRESULT hr = engine->StartTranslation(
        static_cast<ITranslationSource*>(source.Get()), static_cast<ITranslationSink*>(sink.Get()),
        static_cast<ISimpleTranslationProgress*>(progress.Get()), nullptr,
        background.GetAddressOf());
    if (hr == S_OK) {
      sources.push_back(std::move(source));
      progresses.push_back(std::move(progress));
      started.push_back(std::move(background));
      continue;
    }
    EXPECT_EQ(hr, RPC_E_SERVERCALL_RETRYLATER);
    ComPtr<IErrorInfo> info;
    Bstr description;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info) {
      info->GetDescription(description.Receive());
    }
    EXPECT_FALSE(description.view().empty()) << "refused without a word";
    ++refused;
  }
  EXPECT_EQ(sources.size(), kMaxJobsPerClient);
  EXPECT_EQ(refused, kStarts - kMaxJobsPerClient);
  // Every job of ours holds a worker in a read that does not end.
  for (std::size_t i = 0; i < std::min(sources.size(), kMaxJobsPerClient); ++i) {
    sources[i]->WaitForReads(1);
  }

  // The bound is generous; without the mend the demonstration waits for
  // the silent jobs' time limit (a minute) and longer.
  const auto attacked = RunDemo();
  ASSERT_GT(attacked.count(), 0) << "the demonstration failed";
  EXPECT_LE(attacked, 2 * idle + 20s) << "idle " << idle.count() << " s";

  for (auto& background : started) {
    ComPtr<IBackgroundTranslation2> typed;
    if (SUCCEEDED(background.As(&typed))) typed->Terminate();
  }
  for (auto& source : sources) source->Open();
  for (auto& progress : progresses) EXPECT_TRUE(progress->WaitDone());
  started.clear();
  engine.reset();
  created.reset();
  EXPECT_TRUE(ServerEnds(30s));
}

}  // namespace
}  // namespace pellam
