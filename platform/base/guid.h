// GUID, IID and CLSID, with parsing and formatting in registry form
// ("{FBDC0D8B-52B3-44B0-B9F4-129502656039}", upper-case hex on output, either
// case accepted, braces optional on input). Parsing is constexpr so that the
// suite's interface identifiers are compile-time constants. Value type; no
// shared state.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

struct GUID {
  DWORD Data1 = 0;
  WORD Data2 = 0;
  WORD Data3 = 0;
  std::array<BYTE, 8> Data4{};

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
  friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

namespace pellam {

namespace detail {
constexpr int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}
}  // namespace detail

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces.
template <typename Char>
constexpr std::optional<GUID> ParseGuid(std::basic_string_view<Char> text) {
  if (text.size() == 38) {
    if (text.front() != Char('{') || text.back() != Char('}')) return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  std::array<BYTE, 16> bytes{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != Char('-')) return std::nullopt;
      ++i;
      continue;
    }
    int hi = detail::HexDigit(static_cast<char32_t>(text[i]));
    int lo = detail::HexDigit(static_cast<char32_t>(text[i + 1]));
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<BYTE>(hi * 16 + lo);
    i += 2;
  }
  GUID g;
  g.Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

// A GUID from a literal that must be well formed; ill-formed text fails to
// compile when used in a constant expression.
consteval GUID MakeGuid(std::string_view text) {
  auto g = ParseGuid(text);
  if (!g) throw "ill-formed GUID literal";
  return *g;
}

// "{FBDC0D8B-52B3-44B0-B9F4-129502656039}"
std::string GuidToString(const GUID& g);
std::u16string GuidToU16String(const GUID& g);

}  // namespace pellam

template <>
struct std::hash<GUID> {
  std::size_t operator()(const GUID& g) const noexcept {
    std::size_t h = g.Data1;
    h = h * 1000003u ^ g.Data2;
    h = h * 1000003u ^ g.Data3;
    for (BYTE b : g.Data4) h = h * 1000003u ^ b;
    return h;
  }
};
