// The queue of background translations in front of the workers: the jobs of
// one client process are bounded, the server's own are not, and waiting jobs
// start one client after another rather than in arrival order.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/server/translation_workers.h"

namespace pellam::engine {
namespace {

using namespace std::chrono_literals;

// Works that note when they start and hold their worker: those of the
// clients that fill the workers until released one at a time, the others
// until the end.
class Works {
 public:
  std::function<void()> Holding(std::string name, bool until_end) {
    return [this, name = std::move(name), until_end] {
      std::unique_lock lock(mu_);
      started_.push_back(name);
      changed_.notify_all();
      changed_.wait(lock, [&] { return end_ || (!until_end && releases_ > 0); });
      if (!end_) --releases_;
      ++finished_;
      changed_.notify_all();
    };
  }
  // Lets one work that waits for a release end; returns the name of the
  // work that starts on the worker it frees.
  std::string ReleaseOne() {
    std::unique_lock lock(mu_);
    const std::size_t before = started_.size();
    ++releases_;
    changed_.notify_all();
    changed_.wait_for(lock, 30s, [&] { return started_.size() > before; });
    return started_.size() > before ? started_.back() : "nothing";
  }
  bool WaitStarted(std::size_t count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 30s, [&] { return started_.size() >= count; });
  }
  void End(std::size_t count) {
    std::unique_lock lock(mu_);
    end_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return finished_ == count; });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  int releases_ = 0;
  std::size_t finished_ = 0;
  bool end_ = false;
};

TEST(TranslationJobsTest, ClientsAreBoundedAndTakeTurns) {
  auto& jobs = TranslationJobs::Shared();
  Works works;
  std::size_t posted = 0;
  // Two clients fill every worker, each with as many jobs as it may have.
  for (const char* client : {"a", "b"}) {
    for (std::size_t i = 0; i < kMaxJobsPerClient; ++i, ++posted) {
      ASSERT_TRUE(jobs.Post(client, works.Holding(client, false)));
    }
  }
  ASSERT_TRUE(works.WaitStarted(kMaxBackgroundWorkers));
  // A client beyond its bound is refused at once; the server itself is not.
  EXPECT_FALSE(jobs.Post("a", works.Holding("refused", true)));
  // Waiting: three jobs of one client, then one of another, then the
  // server's own beyond any client's bound.
  for (const char* name : {"c1", "c2", "c3"})
    ASSERT_TRUE(jobs.Post("c", works.Holding(name, true)));
  ASSERT_TRUE(jobs.Post("d", works.Holding("d1", true)));
  for (std::size_t i = 0; i <= kMaxJobsPerClient; ++i) {
    ASSERT_TRUE(jobs.Post("", works.Holding("own", true)));
  }
  posted += 4 + kMaxJobsPerClient + 1;
  // Each freed worker takes the next client's turn: "d" comes before the
  // rest of "c"'s, though it came after them.
  const std::vector<std::string> order = {"c1", "d1", "own", "c2", "own", "c3", "own", "own"};
  for (const std::string& expected : order) EXPECT_EQ(works.ReleaseOne(), expected);
  works.End(posted);
}

}  // namespace
}  // namespace pellam::engine
