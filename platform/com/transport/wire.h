// The byte encoding of the transport's call payloads: little-endian scalars,
// strings with 32-bit lengths, GUIDs as 16 bytes. The reader checks every
// length against what is left, so a hostile or truncated payload gives a
// WireError and never a large allocation or a read past the end.
//
// Threading: one writer or reader per thread. Not guaranteed: any framing or
// versioning beyond what the two ends of one call agree on.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/guid.h"

namespace pellam {

class WireError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WireWriter {
 public:
  template <typename T>
  requires std::is_trivially_copyable_v<T>
  void Put(const T& value) { PutBytes(&value, sizeof value); }
  void PutBytes(const void* data, std::size_t size);
  void PutString(std::string_view text);
  void PutGuid(const GUID& guid) { Put(guid); }

  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

class WireReader {
 public:
  explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <typename T>
  requires std::is_trivially_copyable_v<T> T Get() {
    T value;
    std::memcpy(&value, Take(sizeof value).data(), sizeof value);
    return value;
  }
  std::span<const std::uint8_t> Take(std::size_t size);
  std::string GetString();
  GUID GetGuid() { return Get<GUID>(); }
  // A count of items each at least `min_item_size` bytes long, refused when
  // the rest of the payload could not hold them.
  std::size_t GetCount(std::size_t min_item_size);

  std::size_t remaining() const { return bytes_.size() - pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace pellam
