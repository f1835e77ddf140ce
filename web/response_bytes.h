// ResponseBytes: a fetched response's bytes as they arrive, held in blocks
// of a fixed size, so that a growing response never reallocates and copies
// what it holds (nor leaves a large freed buffer behind in the allocator),
// and a streaming reader can let go of the blocks it is done with.
// Positions count from the response's first byte, also after the blocks
// before them were let go.
//
// Threading: none of its own; the fetch agent's lock guards it while the
// fetch runs. Once complete it is shared read-only (the recent-response
// table, the readers of a kept response).
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

namespace pellam::web {

class ResponseBytes {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  ResponseBytes() = default;
  explicit ResponseBytes(std::string_view bytes) { Append(bytes); }

  void Append(std::string_view bytes);
  // The position of the first byte still held, and the one after the last.
  std::uint64_t begin() const { return begin_; }
  std::uint64_t end() const { return end_; }
  // Copies up to out.size() bytes from `position` (within begin() and end());
  // returns how many.
  std::size_t CopyOut(std::uint64_t position, std::span<char> out) const;
  // Lets go of the whole blocks before `position`.
  void DropBefore(std::uint64_t position);

 private:
  std::deque<std::string> blocks_;  // each reserved to kBlockSize, all full but the last
  std::uint64_t begin_ = 0;         // the position of blocks_.front()[0]
  std::uint64_t end_ = 0;
};

}  // namespace pellam::web
