#include "engine/chain/string_pool.h"

namespace pellam::chain {
namespace {
// A remainder this short is not worth keeping as a free run.
constexpr std::size_t kSmallestKeptRun = 3;
}  // namespace

char16_t* StringPool::Allocate(std::size_t n) {
  if (n == 0) n = 1;
  for (auto run = free_runs_.begin(); run != free_runs_.end(); ++run) {
    if (run->length < n) continue;
    char16_t* start = run->start;
    if (run->length - n < kSmallestKeptRun) {
      free_runs_.erase(run);
    } else {
      run->start += n;
      run->length -= n;
    }
    return start;
  }
  std::size_t size = n + 2 >= kBlockSize ? n : kBlockSize;
  // Reserve first so that a failure leaves the lists unchanged.
  blocks_.reserve(blocks_.size() + 1);
  if (size > n) free_runs_.reserve(free_runs_.size() + 1);
  blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
  char16_t* start = blocks_.back().get();
  if (size > n) free_runs_.push_back({start + n, size - n});
  return start;
}

}  // namespace pellam::chain
