#include "platform/com/transport/wire.h"

namespace pellam {

void WireWriter::PutBytes(const void* data, std::size_t size) {
  // A large value gets room for itself and what usually follows it, instead
  // of the doubling that would copy it again and touch twice its size.
  constexpr std::size_t kLarge = std::size_t{64} << 10;
  if (size >= kLarge && bytes_.capacity() - bytes_.size() < size) {
    bytes_.reserve(bytes_.size() + size + kLarge);
  }
  const auto* begin = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), begin, begin + size);
}

void WireWriter::PutString(std::string_view text) {
  Put(static_cast<std::uint32_t>(text.size()));
  PutBytes(text.data(), text.size());
}

std::span<const std::uint8_t> WireReader::Take(std::size_t size) {
  if (size > remaining()) throw WireError("payload ends early");
  auto part = bytes_.subspan(pos_, size);
  pos_ += size;
  return part;
}

std::string WireReader::GetString() {
  auto part = Take(GetCount(1));
  return std::string(part.begin(), part.end());
}

std::size_t WireReader::GetCount(std::size_t min_item_size) {
  const auto count = Get<std::uint32_t>();
  if (min_item_size > 0 && count > remaining() / min_item_size) {
    throw WireError("count larger than the payload");
  }
  return count;
}

}  // namespace pellam
