// libFuzzer target: the proxy's reading of a request head over any bytes,
// arriving in pieces of any size, must give a head or an HTTP status to
// answer with (HttpStatusException); never a crash, a hang or a leak. A head
// that was read is written again and taken apart as the dispatcher does.
// The first byte picks the size of the pieces; the rest is the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "web/http_message.h"
#include "web/http_status_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64 * (data[0] >= 0x80 ? 256 : 1);
  std::span<const char> stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  pellam::web::HttpMessage head;
  try {
    head.Read(
        [&](std::span<char> buffer) {
          const std::size_t n = std::min({buffer.size(), piece, stream.size()});
          std::memcpy(buffer.data(), stream.data(), n);
          stream = stream.subspan(n);
          return n;
        },
        pellam::web::HttpMessage::Kind::kRequest);
  } catch (const pellam::web::HttpStatusException&) {
    return 0;
  }
  (void)head.HeadText();
  (void)head.FullUrl();
  (void)head.CommandPrefix();
  (void)head.Target();
  (void)head.Header("content-length");
  head.RemoveFirstSegment();
  return 0;
}
