/*
 * Lays the text out as little-endian byte pairs, converts them in one iconv call and trims the
 * buffer to what was written.
 */
#include "platform/testing/iconv_encode.h"

#include <iconv.h>

#include <stdexcept>

namespace pellam::testing {

std::string IconvEncode(const char* charset, std::u16string_view text) {
  iconv_t cd = iconv_open(charset, "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(charset);
  std::string in;
  for (char16_t u : text) {
    in.push_back(static_cast<char>(u & 0xFF));
    in.push_back(static_cast<char>(u >> 8));
  }
  std::string out(in.size() * 4 + 16, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
  // This may write a closing escape sequence, so dst_left is read only afterwards.
  iconv(cd, nullptr, nullptr, &dst, &dst_left);  // back to the initial shift state
  iconv_close(cd);
  // Tested after iconv_close, so that a failed conversion still frees the descriptor.
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error(charset);
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace pellam::testing
