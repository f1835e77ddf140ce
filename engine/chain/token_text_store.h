// The texts of one chain's tokens, keyed by the token's serial (the token
// divided by 256), so tokens that differ only in type share one text.
// Not thread-safe: used by the one thread that steps its chain, so it takes
// no lock. A text pointer stays valid until the store is destroyed, even
// after the token's text is replaced; texts are never freed one by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/chain/string_pool.h"
#include "engine/chain/token.h"

namespace pellam::chain {

class TokenTextStore {
 public:
  TokenTextStore() = default;
  TokenTextStore(const TokenTextStore&) = delete;
  TokenTextStore& operator=(const TokenTextStore&) = delete;

  // Stores a copy of `text` (which may hold NULs) as the text of `token`'s
  // serial, replacing an earlier one. The copy is NUL-terminated; a text of
  // one character is not copied but points into a table of them all. Throws
  // std::length_error for a text of 2^32 characters or more.
  void Set(Token token, std::u16string_view text);

  // The readers are defined here, so that every stage's many look-ups are
  // inlined.
  //
  // The text of `token`'s serial, or false (and `text` null) when none was set.
  [[nodiscard]] bool Get(Token token, const char16_t*& text) const {
    std::size_t length = 0;
    if (Find(token, text, length)) return true;
    text = nullptr;
    return false;
  }
  // As Get, and the text's length in characters (written only when found).
  [[nodiscard]] bool GetWithLength(Token token, const char16_t*& text, std::size_t& length) const {
    std::size_t found_length = 0;
    if (!Find(token, text, found_length)) {
      text = nullptr;
      return false;
    }
    length = found_length;
    return true;
  }
  // The text as a view; empty when none was set.
  [[nodiscard]] std::u16string_view Text(Token token) const {
    const char16_t* text = nullptr;
    std::size_t length = 0;
    return Find(token, text, length) ? std::u16string_view(text, length) : std::u16string_view();
  }

 private:
  // Serials are issued densely from 1, so texts sit in pages indexed by
  // serial; a page is only made when a serial in it is set, and until then
  // its place holds the shared empty page, which is never written (so a
  // look-up needs no test of its own for it). A page holds one pointer per
  // serial: every stored text is preceded by its length, a 32-bit number in
  // two units.
  static constexpr std::size_t kPageBits = 12;
  static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;
  static constexpr std::size_t kLengthUnits = sizeof(std::uint32_t) / sizeof(char16_t);
  struct Page {
    std::array<const char16_t*, kPageSize> texts{};
  };
  static Page empty_page_;

  // The text and length of `token`'s serial; false when none was set.
  bool Find(Token token, const char16_t*& text, std::size_t& length) const {
    const Serial serial = SerialOf(token);
    const std::size_t page_index = serial >> kPageBits;
    if (page_index >= pages_.size()) return false;
    text = pages_[page_index]->texts[serial & (kPageSize - 1)];
    if (text == nullptr) return false;
    std::uint32_t stored_length;
    std::memcpy(&stored_length, text - kLengthUnits, sizeof stored_length);
    length = stored_length;
    return true;
  }

  // Every UTF-16 unit as a stored text of one character (its length, the
  // unit and a NUL), `kSingleStride` units apart.
  static constexpr std::size_t kSingleStride = kLengthUnits + 2;
  static const char16_t* SingleCharacters();
  // Writes the length before a text.
  static void WriteLength(char16_t* text, std::uint32_t length) {
    std::memcpy(text - kLengthUnits, &length, sizeof length);
  }

  // Each page's place: one of `owned_`, or the empty page.
  std::vector<Page*> pages_;
  std::vector<std::unique_ptr<Page>> owned_;
  StringPool pool_;
};

}  // namespace pellam::chain
