// VariantChangeType: coercion between the automation types.
//
// Every numeric source is first read as one of three exact forms (a 128-bit
// integer, a double, or a decimal mantissa with a power-of-ten scale), and
// the target is produced from that form, rounding half to even as automation
// does. Text is read and written in the invariant English format, never the
// process locale.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"
#include "platform/text/char_class.h"

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

constexpr DATE kMinDate = -657434.0;           // 0100-01-01
// The upper bound is exclusive so that a time on the last day still fits: 2958465.75 is 6 PM on
// 9999-12-31. ParseDate and the VT_DATE case of WriteNumber both test against this pair.
constexpr DATE kMaxDateExclusive = 2958466.0;  // 10000-01-01
// Added to a day count from 1970 to get an automation day number, and subtracted to go back. Day
// 2, for example, is 2 - 25569 = -25567 days from 1970, which is 1900-01-01.
constexpr int kUnixEpochInDates = 25569;       // 1970-01-01 counted from 1899-12-30

// Sign and magnitude are kept apart, so 1.25 is mantissa 125 with scale 2, and 3E+5 as read from
// text is mantissa 3 with scale -5. The scale is unrestricted here; Normalize brings it into the
// range a VT_DECIMAL can store.
struct Decimal {
  UInt128 mantissa = 0;
  int scale = 0;  // value = mantissa / 10^scale; negative scales multiply
  bool negative = false;
};

// `kind` says which one of `i`, `r` and `d` holds the value; the other two keep their defaults and
// must not be read.
struct Number {
  enum Kind { kInt, kReal, kDec } kind = kInt;
  Int128 i = 0;
  double r = 0;
  Decimal d;
  // A VARIANT_BOOL source: unsigned targets take its bit pattern.
  bool from_bool = false;
};

constexpr UInt128 Pow10(int n) {
  UInt128 p = 1;
  for (int k = 0; k < n; ++k) p *= 10;
  return p;
}
// 10^38 is the largest power of ten that also fits a signed 128-bit integer, so a magnitude up to
// this bound can be cast to Int128 and negated without overflow.
constexpr UInt128 kMaxMantissa128 = Pow10(38);
constexpr UInt128 kMaxDecimalMantissa = (UInt128{1} << 96) - 1;

// Divides by 10^n rounding half to even.
UInt128 DivRoundEven(UInt128 m, int n) {
  // This early return is needed for correctness, not just speed: with n = 0 both the remainder and
  // the half would be 0, which looks like a tie and would push every odd value up by one.
  if (n == 0) return m;
  // 10^39 does not fit 128 bits, so Pow10 must not be asked for it. Mantissas here stay at or
  // below 10^38, and such a value divided by 10^39 or more rounds to 0.
  if (n > 38) return 0;
  UInt128 p = Pow10(n);
  UInt128 q = m / p;
  UInt128 rem = m % p;
  UInt128 half = p / 2;
  // An exact half goes to the even neighbour: 25 / 10 has quotient 2 and remainder 5 and stays 2,
  // while 35 / 10 has the odd quotient 3 and becomes 4.
  if (rem > half || (rem == half && (q & 1))) ++q;
  return q;
}

// Multiplies by 10^n; nullopt when the product passes 10^38.
std::optional<UInt128> MulPow10(UInt128 m, int n) {
  for (int k = 0; k < n; ++k) {
    // Testing before the multiplication keeps the product from wrapping. It also ends the loop
    // early for large exponents, since a nonzero mantissa passes the limit after at most 38 steps;
    // a zero mantissa runs through all n and stays 0.
    if (m > kMaxMantissa128 / 10) return std::nullopt;
    m *= 10;
  }
  return m;
}

// The decimal's value rounded to an integer; nullopt when beyond 128 bits.
std::optional<Int128> DecimalToInt(const Decimal& d) {
  UInt128 m;
  if (d.scale >= 0) {
    m = DivRoundEven(d.mantissa, d.scale);
  } else {
    auto scaled = MulPow10(d.mantissa, -d.scale);
    if (!scaled) return std::nullopt;
    m = *scaled;
  }
  Int128 v = static_cast<Int128>(m);
  return d.negative ? -v : v;
}

// Builds the digits from the low end by repeated division, because the standard number-to-string
// functions do not take 128-bit integers. Zero needs its own return, as the loop would produce an
// empty string.
std::string DecimalDigits(UInt128 m) {
  if (m == 0) return "0";
  std::string s;
  while (m) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return s;
}

// Goes through text so that from_chars does one correctly rounded conversion; dividing a converted
// mantissa by a power of ten would round more than once. Mantissa 125 with scale 2 is parsed as
// "125e-2", giving 1.25.
double DecimalToDouble(const Decimal& d) {
  std::string text = DecimalDigits(d.mantissa) + "e" + std::to_string(-d.scale);
  double v = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars leaves `v` untouched when the result is out of range, so the direction is taken
  // from the scale: a negative scale means too large, a positive one too small. WriteNumber turns
  // the infinity into DISP_E_OVERFLOW for a VT_R8 target.
  if (result.ec == std::errc::result_out_of_range) {
    v = d.scale < 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return d.negative ? -v : v;
}

// Parses the invariant number format: blanks, sign, digits with thousands
// commas, a point, an exponent; or &H hex / &O octal integers.
std::optional<Number> ParseNumber(std::u16string_view text) {
  std::string s;
  for (char16_t c : text) {
    // Refusing non-ASCII characters first makes the narrowing cast lossless, so a wide character
    // cannot turn into a digit by losing its high byte.
    if (c > 0x7f) return std::nullopt;
    s.push_back(static_cast<char>(c));
  }
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::nullopt;
  std::size_t e = s.find_last_not_of(" \t\r\n");
  s = s.substr(b, e - b + 1);
  Number n;
  // The length test ensures that something follows the two-character prefix. "&H1F" gives 31 and
  // "&O17" gives 15; the value is unsigned, so "&HFFFF" is 65535 and does not fit a VT_I2.
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    std::uint64_t v = 0;
    auto r = std::from_chars(s.data() + 2, s.data() + s.size(), v, base);
    // The pointer check rejects trailing characters, as in "&H1G", and the error code rejects
    // values beyond 64 bits.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    n.kind = Number::kInt;
    n.i = v;
    return n;
  }
  std::size_t pos = 0;
  bool negative = false;
  if (s[pos] == '+' || s[pos] == '-') negative = s[pos++] == '-';
  Decimal d;
  d.negative = negative;
  bool any_digit = false;
  int extra_exponent = 0;  // digits dropped beyond 38 significant ones
  auto take_digit = [&](char c, bool fraction) {
    any_digit = true;
    // Stopping below 10^37 means that one more digit keeps the mantissa under 10^38. Further whole
    // digits are counted in `extra_exponent` to preserve the magnitude, while further fraction
    // digits are dropped without rounding.
    if (d.mantissa < kMaxMantissa128 / 10) {
      d.mantissa = d.mantissa * 10 + static_cast<unsigned>(c - '0');
      if (fraction) ++d.scale;
    } else if (!fraction) {
      ++extra_exponent;  // digits beyond 38 only scale the value
    }
  };
  bool last_was_digit = false;
  for (; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c >= '0' && c <= '9') {
      take_digit(c, false);
      // Tracks whether a comma may come next. Group sizes are not checked, so "1,2" reads as 12,
      // but a leading or doubled comma ends the loop and makes the parse fail at the final
      // position test.
      last_was_digit = true;
    } else if (c == ',' && last_was_digit) {
      last_was_digit = false;
    } else {
      break;
    }
  }
  if (pos < s.size() && s[pos] == '.') {
    for (++pos; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) take_digit(s[pos], true);
  }
  // Rejects a lone sign or point, while "5." and ".5" both pass because one digit on either side
  // of the point is enough.
  if (!any_digit) return std::nullopt;
  int exponent = 0;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E' || s[pos] == 'd' || s[pos] == 'D')) {
    ++pos;
    bool exp_negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) exp_negative = s[pos++] == '-';
    std::size_t start = pos;
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) {
      // The cap keeps the exponent at 999999 or less so the int cannot overflow. Later digits are
      // still consumed, and the result is far beyond the range of the numeric targets either way.
      if (exponent < 100000) exponent = exponent * 10 + (s[pos] - '0');
    }
    if (pos == start) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (pos != s.size()) return std::nullopt;
  // The exponent moves the scale the opposite way: "1.5E3" has mantissa 15 and scale 1, and 1 - 3
  // gives -2, meaning 15 * 10^2 = 1500.
  d.scale -= exponent + extra_exponent;
  n.kind = Number::kDec;
  n.d = d;
  return n;
}

// Reads a non-byref scalar source. nullopt: not a numeric source.
std::optional<Number> ReadNumber(const VARIANT& v) {
  Number n;
  switch (v.vt) {
    case VT_EMPTY:
      // An empty source counts as the integer 0, so it converts to 0, FALSE or date 0 depending on
      // the target.
      n.i = 0;
      return n;
    case VT_I1:
      n.i = v.cVal;
      return n;
    case VT_UI1:
      n.i = v.bVal;
      return n;
    case VT_I2:
      n.i = v.iVal;
      return n;
    case VT_UI2:
      n.i = v.uiVal;
      return n;
    case VT_I4:
    case VT_INT:
      n.i = v.lVal;
      return n;
    case VT_UI4:
    case VT_UINT:
      n.i = v.ulVal;
      return n;
    case VT_I8:
      n.i = v.llVal;
      return n;
    case VT_UI8:
      n.i = v.ullVal;
      return n;
    case VT_BOOL:
      // Any nonzero `boolVal` is read as true, and true is -1, not 1. A signed or floating target
      // therefore receives -1.
      n.i = v.boolVal ? -1 : 0;
      n.from_bool = true;
      return n;
    case VT_R4:
      n.kind = Number::kReal;
      n.r = v.fltVal;
      return n;
    case VT_R8:
    case VT_DATE:
      n.kind = Number::kReal;
      // A date takes part in arithmetic as its plain day number, so it converts to an integer by
      // rounding to the nearest day, and noon rounds to the even day.
      n.r = v.dblVal;
      return n;
    case VT_CY:
      n.kind = Number::kDec;
      n.d.negative = v.cyVal.int64 < 0;
      // The value is widened to 128 bits before negation, since the smallest 64-bit integer has no
      // positive counterpart in 64 bits. The scale of 4 set next means that a stored 12500 stands
      // for 1.25.
      n.d.mantissa = n.d.negative ? UInt128(-Int128{v.cyVal.int64}) : UInt128(v.cyVal.int64);
      n.d.scale = 4;
      return n;
    case VT_DECIMAL:
      n.kind = Number::kDec;
      n.d.mantissa = (UInt128{v.decVal.Hi32} << 64) | v.decVal.Lo64;
      n.d.scale = v.decVal.scale;
      n.d.negative = (v.decVal.sign & DECIMAL_NEG) != 0;
      return n;
    default:
      return std::nullopt;
  }
}

std::optional<Int128> ToInteger(const Number& n) {
  switch (n.kind) {
    case Number::kInt:
      return n.i;
    case Number::kReal: {
      // Casting a NaN, an infinity or a value beyond the 128-bit range to an integer is undefined,
      // so they are turned away here. The caller's own range check is the one that fits the target
      // type.
      if (!std::isfinite(n.r) || std::fabs(n.r) >= 1e38) return std::nullopt;
      return static_cast<Int128>(std::nearbyint(n.r));  // default rounding: half to even
    }
    case Number::kDec:
      return DecimalToInt(n.d);
  }
  return std::nullopt;
}

double ToDouble(const Number& n) {
  switch (n.kind) {
    case Number::kInt:
      return static_cast<double>(n.i);
    case Number::kReal:
      return n.r;
    case Number::kDec:
      return DecimalToDouble(n.d);
  }
  return 0;
}

std::optional<Decimal> ToDecimal(const Number& n) {
  Decimal d;
  switch (n.kind) {
    case Number::kInt:
      d.negative = n.i < 0;
      d.mantissa = d.negative ? UInt128(-n.i) : UInt128(n.i);
      return d;
    case Number::kReal: {
      if (!std::isfinite(n.r)) return std::nullopt;
      // Returned early as a plain zero, which also drops the sign of a negative zero.
      if (n.r == 0) return d;
      // Fifteen significant digits, as a double is shown.
      char buf[64];
      // Precision 14 means one digit before the point and 14 after it. 0.1 is printed as
      // "1.00000000000000e-01" and so becomes exactly 0.1, without the binary error digits that
      // lie further right.
      auto r = std::to_chars(buf, buf + sizeof buf, n.r, std::chars_format::scientific, 14);
      std::u16string text(buf, r.ptr);
      auto parsed = ParseNumber(text);
      if (!parsed) return std::nullopt;
      Decimal d = parsed->d;
      // Removes the zeros that the fixed precision added: 1.5 arrives as 150000000000000 with
      // scale 14 and leaves as 15 with scale 1.
      while (d.scale > 0 && d.mantissa % 10 == 0) {
        d.mantissa /= 10;
        --d.scale;
      }
      return d;
    }
    case Number::kDec:
      return n.d;
  }
  return std::nullopt;
}

// Brings a decimal to 0 <= scale <= max_scale with mantissa <= max, rounding.
std::optional<Decimal> Normalize(Decimal d, int max_scale, UInt128 max) {
  // A stored decimal cannot have a negative scale, so the power of ten is multiplied into the
  // mantissa; 3 with scale -5 becomes 300000 with scale 0.
  if (d.scale < 0) {
    auto m = MulPow10(d.mantissa, -d.scale);
    if (!m) return std::nullopt;
    d.mantissa = *m;
    d.scale = 0;
  }
  if (d.scale > max_scale) {
    d.mantissa = DivRoundEven(d.mantissa, d.scale - max_scale);
    d.scale = max_scale;
  }
  // Gives up decimal places until the mantissa fits. 7922816251426433759354395033.6 has a mantissa
  // of 2^96, one over the limit, so it becomes 7922816251426433759354395034 with scale 0. If it is
  // still too large at scale 0, the value overflows.
  while (d.mantissa > max && d.scale > 0) {
    d.mantissa = DivRoundEven(d.mantissa, 1);
    --d.scale;
  }
  if (d.mantissa > max) return std::nullopt;
  // Rounding can reduce a small negative value to zero, and clearing the sign keeps a negative
  // zero from being stored.
  if (d.mantissa == 0) d.negative = false;
  return d;
}

// --- Text ---

std::u16string Ascii(std::string_view s) {
  return std::u16string(s.begin(), s.end());
}

// `digits` is the number of significant digits: 7 for VT_R4 and 15 for VT_R8. This hides binary
// noise, so a float 0.1 widened to 0.10000000149 still prints as "0.1". The zero test also keeps
// "-0" from appearing.
std::string FormatDouble(double v, int digits) {
  if (v == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  std::string s(buf, r.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

// Expects a scale of 0 or more, as CY and DECIMAL sources have; a negative scale would not be
// applied to the digits.
std::string FormatDecimal(const Decimal& d) {
  std::string digits = DecimalDigits(d.mantissa);
  std::string out;
  if (d.scale > 0) {
    if (static_cast<int>(digits.size()) <= d.scale) {
      // Pads so that at least one digit remains before the point: mantissa 5 with scale 3 becomes
      // "0005", which splits into "0" and "005" and gives "0.005".
      digits.insert(0, d.scale - digits.size() + 1, '0');
    }
    std::string whole = digits.substr(0, digits.size() - d.scale);
    std::string fraction = digits.substr(digits.size() - d.scale);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    out = fraction.empty() ? whole : whole + "." + fraction;
  } else {
    out = digits;
  }
  if (d.negative && out != "0") out.insert(out.begin(), '-');
  return out;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so that January and February belong to the previous year and the leap
  // day comes last. The remaining steps work within a 400-year cycle of 146097 days. For
  // 1970-01-01 the year becomes 1969, the cycle 4 and the day in the cycle 135080, and 4 * 146097
  // + 135080 - 719468 is 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of DaysFromCivil, with the same March-based years. Day 0 gives cycle 4, year 369 of
// the cycle, day 306 of that year and month index 10, which maps back to January 1970.
constexpr Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

std::string FormatDate(DATE date) {
  double whole = std::trunc(date);
  std::int64_t day = static_cast<std::int64_t>(whole);
  // The fraction is a time of day counted forward even for negative dates, hence fabs: -1.25 is 6
  // AM on 1899-12-29, not 6 PM the day before. Rounding to a second absorbs the inexact binary
  // fraction.
  std::int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
  if (seconds >= 86400) {
    seconds = 0;
    day += date < 0 ? -1 : 1;
  }
  std::string out;
  // The parts shown depend on which are nonzero: 2.0 gives "1/1/1900", 0.5 gives "12:00:00 PM",
  // 2.5 gives both, and 0.0 gives "12:00:00 AM" so that the text is not empty.
  if (day != 0 || seconds == 0) {
    if (day != 0) {
      Civil c = CivilFromDays(day - kUnixEpochInDates);
      out = std::to_string(c.month) + "/" + std::to_string(c.day) + "/" + std::to_string(c.year);
    }
  }
  if (seconds != 0 || day == 0) {
    int h = static_cast<int>(seconds / 3600);
    int m = static_cast<int>(seconds / 60 % 60);
    int s = static_cast<int>(seconds % 60);
    char buf[32];
    // The 12-hour clock has no hour 0, so hours 0 and 12 both print as 12, told apart by AM and
    // PM; 13 prints as 1 PM.
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, m, s,
                  h < 12 ? "AM" : "PM");
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// Reads "M/D/YYYY", "YYYY-MM-DD" or "YYYY/M/D", optionally followed by (or
// replaced with) "H:MM[:SS] [AM|PM]".
std::optional<DATE> ParseDate(std::u16string_view text) {
  std::string s;
  for (char16_t c : text) {
    if (c > 0x7f) return std::nullopt;
    // Upper-casing here lets the AM/PM test below use a plain comparison.
    s.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  std::size_t pos = 0;
  auto skip_blanks = [&] {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  };
  // Reads at most `max_digits` digits and leaves `pos` after them. Extra digits are not skipped,
  // so "123:00" fails because the next character is not the expected separator.
  auto number = [&](int max_digits) -> std::optional<int> {
    std::size_t start = pos;
    int v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' &&
           pos - start < std::size_t(max_digits))
      v = v * 10 + (s[pos++] - '0');
    if (pos == start) return std::nullopt;
    return v;
  };
  skip_blanks();
  std::int64_t day_number = 0;
  bool have_date = false;
  // The first number may be a month, a year or an hour. If no date separator follows it, as in
  // "3:04 PM", `pos` goes back here and the number is read again as the hour.
  std::size_t save = pos;
  auto a = number(4);
  if (a && pos < s.size() && (s[pos] == '/' || s[pos] == '-')) {
    char sep = s[pos];
    std::size_t a_digits = pos - save;
    ++pos;
    auto b = number(2);
    if (!b || pos >= s.size() || s[pos] != sep) return std::nullopt;
    ++pos;
    std::size_t c_start = pos;
    auto c = number(4);
    if (!c) return std::nullopt;
    int year, month, day;
    // The number of digits decides the order: three or four mean the year comes first, otherwise
    // the order is month, day, year.
    if (a_digits > 2) {
      year = *a, month = *b, day = *c;
    } else {
      month = *a, day = *b, year = *c;
      // Applies to years written with one or two digits: 29 becomes 2029 and 30 becomes 1930. A
      // year written "0029" stays 29 and fails the range check at the end.
      if (pos - c_start <= 2) year += year < 30 ? 2000 : 1900;
    }
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    // February is listed with 29 days so that the table admits the leap day; the test after it
    // rejects that day in ordinary years.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
    day_number = DaysFromCivil(year, month, day) + kUnixEpochInDates;
    have_date = true;
    skip_blanks();
  } else {
    pos = save;
  }
  double fraction = 0;
  bool have_time = false;
  if (pos < s.size()) {
    auto h = number(2);
    if (!h || pos >= s.size() || s[pos] != ':') return std::nullopt;
    ++pos;
    auto m = number(2);
    if (!m || *m > 59) return std::nullopt;
    int sec = 0;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      auto sv = number(2);
      if (!sv || *sv > 59) return std::nullopt;
      sec = *sv;
    }
    skip_blanks();
    int hour = *h;
    // `pos` may equal the length here, which compare allows and treats as an empty string, so a
    // time without a suffix falls through to the 24-hour check.
    if (s.compare(pos, 2, "AM") == 0 || s.compare(pos, 2, "PM") == 0) {
      if (hour < 1 || hour > 12) return std::nullopt;
      // Taking the hour modulo 12 first makes 12 AM hour 0 and 12 PM hour 12.
      hour = hour % 12 + (s[pos] == 'P' ? 12 : 0);
      pos += 2;
      skip_blanks();
    } else if (hour > 23) {
      return std::nullopt;
    }
    fraction = (hour * 3600 + *m * 60 + sec) / 86400.0;
    have_time = true;
  }
  if (pos != s.size() || (!have_date && !have_time)) return std::nullopt;
  double value = static_cast<double>(day_number);
  // Before day 0 the time is subtracted, matching how FormatDate reads it: "12/29/1899 6:00 AM" is
  // day -1 with fraction 0.25, stored as -1.25.
  value += day_number < 0 ? -fraction : fraction;
  if (value < kMinDate || value >= kMaxDateExclusive) return std::nullopt;
  return value;
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Text form of a non-byref scalar.
std::optional<std::string> FormatScalar(const VARIANT& v, USHORT flags) {
  switch (v.vt) {
    case VT_EMPTY:
      return std::string();
    case VT_BOOL:
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) return v.boolVal ? "True" : "False";
      return v.boolVal ? "-1" : "0";
    case VT_R4:
      return FormatDouble(v.fltVal, 7);
    case VT_R8:
      return FormatDouble(v.dblVal, 15);
    case VT_DATE:
      return FormatDate(v.date);
    case VT_CY:
    case VT_DECIMAL:
      return FormatDecimal(ReadNumber(v)->d);
    default: {
      auto n = ReadNumber(v);
      // Reaching this point with no number means a type that has no text form here, and Convert
      // reports it as a type mismatch.
      if (!n || n->kind != Number::kInt) return std::nullopt;
      return DecimalDigits(n->i < 0 ? UInt128(-n->i) : UInt128(n->i))
          .insert(0, n->i < 0 ? "-" : "");
    }
  }
}

bool InRange(Int128 v, Int128 lo, Int128 hi) {
  return v >= lo && v <= hi;
}

// Stores `n` rounded into an integer of type T; DISP_E_OVERFLOW outside T's
// range. A BOOL source gives unsigned targets its bit pattern.
template <typename T>
HRESULT StoreInteger(const Number& n, T* to) {
  auto v = ToInteger(n);
  if (!v) return DISP_E_OVERFLOW;
  // Turns -1 into the all-ones pattern of the target: for one byte, -1 + 256 = 255. Without it
  // TRUE would overflow each unsigned type, as an ordinary -1 does.
  if (std::is_unsigned_v<T> && n.from_bool && *v < 0) {
    *v += Int128{1} << (8 * sizeof(T));
  }
  if (!InRange(*v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()))
    return DISP_E_OVERFLOW;
  *to = static_cast<T>(*v);
  return S_OK;
}

// Writes a numeric, BOOL, DATE, CY, DECIMAL or ERROR target from `n`.
HRESULT WriteNumber(const Number& n, VARTYPE vt, VARIANT* out) {
  VariantInit(out);
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_I1:
      // Whether plain char is signed depends on the platform, so the cast fixes the range of VT_I1
      // at -128 to 127.
      hr = StoreInteger(n, reinterpret_cast<signed char*>(&out->cVal));
      break;
    case VT_UI1:
      hr = StoreInteger(n, &out->bVal);
      break;
    case VT_I2:
      hr = StoreInteger(n, &out->iVal);
      break;
    case VT_UI2:
      hr = StoreInteger(n, &out->uiVal);
      break;
    case VT_I4:
    case VT_INT:
      hr = StoreInteger(n, &out->lVal);
      break;
    case VT_UI4:
    case VT_UINT:
      hr = StoreInteger(n, &out->ulVal);
      break;
    case VT_I8:
      hr = StoreInteger(n, &out->llVal);
      break;
    case VT_UI8:
      hr = StoreInteger(n, &out->ullVal);
      break;
    case VT_BOOL: {
      // Tests the source before rounding, so 0.4 is TRUE although it would round to the integer 0.
      bool nonzero = n.kind == Number::kInt    ? n.i != 0
                     : n.kind == Number::kReal ? n.r != 0
                                               : n.d.mantissa != 0;
      out->boolVal = nonzero ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case VT_R4: {
      double v = ToDouble(n);
      if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
        return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(v);
      break;
    }
    case VT_R8: {
      double v = ToDouble(n);
      // An infinity already present in a floating source is passed on, whereas one produced from
      // text such as "1E400" is an overflow.
      if (std::isinf(v) && n.kind != Number::kReal) return DISP_E_OVERFLOW;
      out->dblVal = v;
      break;
    }
    case VT_DATE: {
      double v = ToDouble(n);
      // Written as a negated range test so that a NaN, which fails both comparisons, is rejected
      // too.
      if (!(v >= kMinDate && v < kMaxDateExclusive)) return DISP_E_OVERFLOW;
      out->date = v;
      break;
    }
    case VT_CY: {
      std::optional<Int128> scaled;
      if (n.kind == Number::kReal) {
        double v = n.r * 10000.0;
        // A coarse bound just above the 64-bit limit that keeps NaN and infinity away from the
        // cast; the exact range is checked below for both paths.
        if (std::isfinite(v) && std::fabs(v) < 9.3e18)
          scaled = static_cast<Int128>(std::nearbyint(v));
      } else {
        auto d = n.kind == Number::kInt ? ToDecimal(n) : std::optional<Decimal>(n.d);
        if (d) {
          // Lowering the scale by 4 multiplies by 10000 without touching the mantissa. "1.00015"
          // is 100015 with scale 5, then scale 1, and rounds from 10001.5 to 10002, which is
          // 1.0002.
          d->scale -= 4;
          scaled = DecimalToInt(*d);
        }
      }
      if (!scaled || !InRange(*scaled, INT64_MIN, INT64_MAX)) return DISP_E_OVERFLOW;
      out->cyVal.int64 = static_cast<LONGLONG>(*scaled);
      break;
    }
    case VT_DECIMAL: {
      auto d = ToDecimal(n);
      if (d) d = Normalize(*d, 28, kMaxDecimalMantissa);
      if (!d) return DISP_E_OVERFLOW;
      out->decVal.wReserved = 0;
      out->decVal.scale = static_cast<BYTE>(d->scale);
      out->decVal.sign = d->negative ? DECIMAL_NEG : 0;
      out->decVal.Hi32 = static_cast<ULONG>(d->mantissa >> 64);
      out->decVal.Lo64 = static_cast<ULONGLONG>(d->mantissa);
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) return hr;
  // The type is set after the value because writing the DECIMAL's reserved word overwrites it. It
  // also means that a failed conversion leaves `out` tagged VT_EMPTY with nothing to release.
  out->vt = vt;
  return S_OK;
}

bool IsNumericTarget(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_DATE:
    case VT_CY:
    case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

// Declared ahead because ConvertObject and Convert call each other.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out);

// The default value of an object: its DISPID_VALUE property.
HRESULT ConvertObject(IDispatch* object, USHORT flags, VARTYPE vt, VARIANT* out) {
  if (!object || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  pellam::Variant value;
  HRESULT hr = object->Invoke(DISPID_VALUE, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                              &none, value.get(), nullptr, nullptr);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  // An object whose default value is another object is not followed further, which limits the
  // recursion through Convert to one level.
  if (value.vt() == VT_DISPATCH || value.vt() == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  return Convert(*value, flags, vt, out);
}

HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  VariantInit(out);
  // Comes before the other rules, so an array or a VT_NULL can still be converted to its own type
  // although both are refused further down.
  if (src.vt == vt) return VariantCopy(out, &src);
  if (vt == VT_EMPTY) return S_OK;
  if ((vt & VT_ARRAY) || (src.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  if (vt == VT_NULL) {
    if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  if (src.vt == VT_NULL) return DISP_E_TYPEMISMATCH;

  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (src.vt == VT_EMPTY) {
      out->vt = vt;
      return S_OK;
    }
    if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    IUnknown* object = src.vt == VT_UNKNOWN ? src.punkVal : src.pdispVal;
    if (!object) {
      out->vt = vt;
      return S_OK;
    }
    void* p = nullptr;
    // QueryInterface returns a counted reference, and `out` takes it over without a further
    // AddRef. `byref` shares its storage with the interface pointers, so one assignment serves
    // both types.
    if (FAILED(object->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p)))
      return DISP_E_TYPEMISMATCH;
    out->vt = vt;
    out->byref = p;
    return S_OK;
  }
  if (src.vt == VT_DISPATCH) return ConvertObject(src.pdispVal, flags, vt, out);
  if (src.vt == VT_UNKNOWN) {
    pellam::ComPtr<IDispatch> object;
    if (!src.punkVal || FAILED(src.punkVal->QueryInterface(
                            IID_IDispatch, reinterpret_cast<void**>(object.GetAddressOf()))))
      return DISP_E_TYPEMISMATCH;
    return ConvertObject(object.Get(), flags, vt, out);
  }

  // An error code exchanges its bits with the four 32-bit integer types and nothing else, so even
  // text is a mismatch. No range check applies: 0x80004005 becomes a negative VT_I4.
  if (vt == VT_ERROR || src.vt == VT_ERROR) {
    VARTYPE other = vt == VT_ERROR ? src.vt : vt;
    if (other != VT_I4 && other != VT_UI4 && other != VT_INT && other != VT_UINT)
      return DISP_E_TYPEMISMATCH;
    out->vt = vt;
    out->lVal = src.lVal;
    return S_OK;
  }

  if (vt == VT_BSTR) {
    auto text = FormatScalar(src, flags);
    if (!text) return DISP_E_TYPEMISMATCH;
    std::u16string wide = Ascii(*text);
    out->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!out->bstrVal) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    return S_OK;
  }
  // Rejects unsupported targets before the source is parsed, so WriteNumber receives only types it
  // can write.
  if (!IsNumericTarget(vt)) return DISP_E_TYPEMISMATCH;

  if (src.vt == VT_BSTR) {
    std::u16string_view text = pellam::BstrView(src.bstrVal);
    // Words are tried first and other text falls through to the number parser, so "True" and "2"
    // both give TRUE.
    if (vt == VT_BOOL) {
      std::u16string_view word = Trim(text);
      if (pellam::EqualsIgnoreAsciiCase(word, u"True") ||
          pellam::EqualsIgnoreAsciiCase(word, u"False")) {
        out->vt = VT_BOOL;
        out->boolVal = pellam::EqualsIgnoreAsciiCase(word, u"True") ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      }
    }
    // Text that is not a date may still be a day number: "2.5" fails ParseDate, parses as a number
    // and becomes noon on 1900-01-01.
    if (vt == VT_DATE) {
      if (auto date = ParseDate(text)) {
        out->vt = VT_DATE;
        out->date = *date;
        return S_OK;
      }
    }
    auto n = ParseNumber(text);
    if (!n) return DISP_E_TYPEMISMATCH;
    return WriteNumber(*n, vt, out);
  }
  auto n = ReadNumber(src);
  if (!n) return DISP_E_TYPEMISMATCH;
  return WriteNumber(*n, vt, out);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  // Works on a private copy with references followed, so `dest` can be cleared later even when it
  // is the same VARIANT as `src`.
  pellam::Variant value;
  HRESULT hr = VariantCopyInd(value.get(), src);
  if (FAILED(hr)) return hr;
  // Left uninitialised because Convert initialises it before doing anything else, which also makes
  // the VariantClear after a failure valid.
  VARIANT result;
  hr = Convert(*value, flags, vt, &result);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // `dest` is released only once the conversion has succeeded. If it cannot be cleared, the result
  // is released instead; otherwise the plain assignment below hands over ownership, so `result`
  // must not be cleared after it.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}
