/*
 * Converts a FILETIME to two decimal numbers and back, accepting signed and unsigned spellings of
 * each half.
 */
#include "framework/styles/file_time_text.h"

#include <charconv>

#include "platform/sys/time.h"

namespace pellam::framework {
namespace {

// A 32-bit half printed signed (or, from other writers, unsigned); 0 when
// it is not a number of that range.
std::uint32_t ReadHalf(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // std::from_chars accepts a minus sign but neither a plus sign nor leading blanks, so those are
  // removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || value < INT32_MIN || value > UINT32_MAX) return 0;
  // The conversion wraps modulo 2^32, so "-1" and "4294967295" both give 0xFFFFFFFF.
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string FileTimeToString(const FILETIME& time) {
  return std::to_string(static_cast<std::int32_t>(time.dwHighDateTime)) + ":" +
         std::to_string(static_cast<std::int32_t>(time.dwLowDateTime));
}

std::int64_t StringToFileTime(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::uint32_t high = ReadHalf(text.substr(0, colon));
  // Without a colon the whole text is the high half: "5" gives high 5 and low 0.
  const std::uint32_t low = colon == std::string_view::npos ? 0 : ReadHalf(text.substr(colon + 1));
  return FileTimeTicks(FILETIME{low, high});
}

}  // namespace pellam::framework
