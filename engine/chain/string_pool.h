// Room for many small UTF-16 texts carved out of large blocks, so that token
// texts are not allocated one by one. Nothing is freed before the pool is
// destroyed: every pointer handed out stays valid for the pool's life.
// Not thread-safe: used by the one thread of its owner (TokenTextStore).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace pellam::chain {

class StringPool {
 public:
  // Characters in a regular block; larger requests get a block of their own.
  static constexpr std::size_t kBlockSize = 16384;

  StringPool() = default;
  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;

  // Room for `n` characters (at least one), first fit among the unused
  // remainders of earlier blocks, else from a new block. Remainders of two
  // characters or fewer are dropped. Never returns null; throws
  // std::bad_alloc when memory runs out.
  [[nodiscard]] char16_t* Allocate(std::size_t n);

  // Unused remainders, in the order kept; for tests of the carving.
  [[nodiscard]] std::size_t FreeRunCount() const { return free_runs_.size(); }
  [[nodiscard]] std::size_t BlockCount() const { return blocks_.size(); }

 private:
  struct Run {
    char16_t* start;
    std::size_t length;
  };

  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  std::vector<Run> free_runs_;
};

}  // namespace pellam::chain
