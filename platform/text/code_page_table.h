// The mapping tables of one single- or double-byte code page, built once from
// the converter that matches Windows for it (ICU, or glibc iconv for 932,
// 20932 and 1361).
// Best fit comes from ICU's one-way mappings and from compatibility
// decomposition; it matches Windows' own look-alikes only in part. Conversion
// then walks plain arrays: no
// converter objects, so the tables are shared read-only by every thread.
// Building queries the converter for every byte pair and every UTF-16 unit and
// takes some milliseconds; it throws std::runtime_error when the converter is
// missing. Code points above U+FFFF have no mapping in these code pages.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/win_types.h"

namespace pellam {

struct CodePageTable {
  static constexpr char16_t kNoUnit = 0xFFFF;        // U+FFFF: no code page maps it
  static constexpr std::uint16_t kNoBytes = 0xFFFF;  // 0xFF is never a lead byte

  // Builds the table of a supported table-driven code page (708, 720, 852,
  // 862, 866, 874, 932, 936, 949, 950, 1250-1258, 1361, 20866, 21866,
  // 20932, 28592-28599, 51932).
  static CodePageTable Build(UINT number);

  // The unit for a table value (one byte, or lead << 8 | trail), or kNoUnit.
  char16_t Decode(std::uint16_t bytes) const;

  // The unit for byte b on its own, or kNoUnit (lead byte or unmapped byte).
  std::array<char16_t, 256> single;
  // For a lead byte, 1 + its row in pairs; 0 for every other byte.
  std::array<std::uint8_t, 256> lead_row{};
  std::vector<std::array<char16_t, 256>> pairs;
  // Bytes that complete some pair: after a lead byte such a byte belongs to
  // the (invalid) pair, any other byte starts the next character.
  std::array<bool, 256> trail{};
  // Per UTF-16 unit: the bytes written for it (a value above 0xFF is lead
  // byte << 8 | trail byte), or kNoBytes. encode holds the round-trip
  // mappings, best_fit look-alike replacements for the rest.
  std::vector<std::uint16_t> encode;
  std::vector<std::uint16_t> best_fit;
  // What an invalid byte sequence decodes to.
  char16_t unicode_default = u'?';
};

// Shift-JIS arithmetic: the pair for a JIS X 0208 row and cell (both
// 0x21-0x7E), and back: row << 8 | cell, or 0 for a pair outside JIS X
// 0208's 94 rows (user-defined and extension lead bytes).
std::uint16_t JisToSjis(unsigned char row, unsigned char cell);
std::uint16_t SjisToJis(std::uint16_t sjis);

}  // namespace pellam
