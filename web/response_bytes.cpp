/*
 * Append fills the last block before it opens another, so the blocks before it are full and a
 * position turns into block and offset by plain division. DropBefore keeps this true by removing
 * whole blocks and moving begin_ by their size.
 */
#include "web/response_bytes.h"

#include <algorithm>
#include <cstring>

namespace pellam::web {

void ResponseBytes::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (blocks_.empty() || blocks_.back().size() == kBlockSize) {
      blocks_.emplace_back().reserve(kBlockSize);
    }
    std::string& last = blocks_.back();
    const std::size_t n = std::min(bytes.size(), kBlockSize - last.size());
    last.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    end_ += n;
  }
}

std::size_t ResponseBytes::CopyOut(std::uint64_t position, std::span<char> out) const {
  if (position < begin_ || position >= end_) return 0;
  // With begin_ at 65536, position 140000 lies 74464 bytes in: block 1, offset 8928.
  std::size_t block = static_cast<std::size_t>((position - begin_) / kBlockSize);
  std::size_t offset = static_cast<std::size_t>((position - begin_) % kBlockSize);
  std::size_t copied = 0;
  while (copied < out.size() && block < blocks_.size()) {
    const std::string& from = blocks_[block];
    const std::size_t n = std::min(out.size() - copied, from.size() - offset);
    std::memcpy(out.data() + copied, from.data() + offset, n);
    copied += n;
    ++block;
    offset = 0;
  }
  return copied;
}

void ResponseBytes::DropBefore(std::uint64_t position) {
  // A last block still filling stays, as the next Append goes into it.
  while (!blocks_.empty() && blocks_.front().size() == kBlockSize &&
         begin_ + kBlockSize <= position) {
    blocks_.pop_front();
    begin_ += kBlockSize;
  }
}

}  // namespace pellam::web
