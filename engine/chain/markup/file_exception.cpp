/*
 * Shortens an overlong message once, at construction: 300 bytes end as 257 plus three dots, 260 in
 * all.
 */
#include "engine/chain/markup/file_exception.h"

namespace pellam::chain {

FileException::FileException(int32_t code, std::string_view message) : code_(code) {
  if (message.size() > kMaxMessage) {
    message_.assign(message.substr(0, kMaxMessage - 3));
    message_ += "...";
  } else {
    message_.assign(message);
  }
}

}  // namespace pellam::chain
