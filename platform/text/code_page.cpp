/*
 * Turns UTF-16 text into the bytes of a numbered code page and back. CodePage::Find picks the page
 * object for a number and builds it on first request, after which the same immutable object serves
 * every caller. Single- and double-byte pages look characters up in tables made once by
 * CodePageTable::Build, the ISO-2022-JP pages borrow the tables of page 932 and add escape
 * sequences, and the remaining stateful pages open an ICU converter for each call. Shift state
 * lives in local variables of a call, so nothing carries over from one text to the next.
 */
#include "platform/text/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/text/code_page_table.h"
#include "platform/text/icu_converter.h"

namespace pellam {
namespace {

// Stands in for ill-formed UTF-16 in the 1200 and 1201 pages; the table pages use their own
// unicode_default instead.
constexpr char16_t kReplacement = 0xFFFD;

// A surrogate pair at text[i] is one character: one default character.
bool IsPairAt(std::u16string_view text, std::size_t i) {
  // Needs i < text.size(). The bound is tested before text[i + 1] is read, so a high surrogate at
  // the very end counts as lone.
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
}

// The bytes for `unit`, best fit included when allowed; kNoBytes when none.
std::uint16_t EncodeUnit(const CodePageTable& table, char16_t unit, bool best_fit) {
  // encode has an entry for each of the 65536 units, so no range check is needed. best_fit stays
  // empty for a page that has no look-alike rule, hence the empty() test before indexing it.
  std::uint16_t v = table.encode[unit];
  if (v == CodePageTable::kNoBytes && best_fit && !table.best_fit.empty()) v = table.best_fit[unit];
  return v;
}

// A page described wholly by its tables. Decoding and encoding are lookups with no state between
// characters, apart from a lead byte joined with its trail byte.
class TableCodePage final : public CodePage {
 public:
  // every_byte_maps_ is computed from table_, so table_ has to stay declared before it: members
  // are initialised in declaration order. Build throws when the page's converter is missing, and
  // then no page object comes into being.
  explicit TableCodePage(UINT number)
      : CodePage(number),
        table_(CodePageTable::Build(number)),
        every_byte_maps_(table_.pairs.empty() &&
                         std::find(table_.single.begin(), table_.single.end(),
                                   CodePageTable::kNoUnit) == table_.single.end()) {}

  const CodePageTable& table() const { return table_; }
  const CodePageTable* Table() const override { return &table_; }

  // lead_row holds the row's index in pairs plus one, so that 0 can mean "not a lead byte".
  bool IsLeadByte(unsigned char byte) const override { return table_.lead_row[byte] != 0; }

  // Tries the cheapest path first: a plain lookup loop for full single-byte pages, then runs of
  // single bytes, then pairs, and last the handling of invalid input.
  std::optional<std::u16string> Decode(std::string_view bytes, BadUnits policy) const override {
    std::u16string out(bytes.size(), u'\0');  // never more units than bytes
    char16_t* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const char16_t* single = table_.single.data();
    // With no undefined byte and no lead byte nothing can fail, so policy does not matter, and one
    // unit per byte means the buffer already has its final length.
    if (every_byte_maps_) {
#pragma GCC unroll 8
      for (std::size_t i = 0; i < n; ++i) o[i] = single[in[i]];
      return out;
    }
    for (std::size_t i = 0; i < n;) {
      // Runs of single-byte characters take the short loop.
      char16_t unit;
      // A lead byte has no unit of its own in single, so it ends the run just as an undefined byte
      // does. Entry is guarded by i < n, and the break on reaching n keeps the loop condition from
      // reading past the last byte.
      while ((unit = single[in[i]]) != CodePageTable::kNoUnit) {
        *o++ = unit;
        if (++i == n) break;
      }
      if (i == n) break;
      const unsigned char b = in[i];
      const std::uint8_t row = table_.lead_row[b];
      // A lead byte that is the last byte of the input has no trail to look up and goes on to the
      // invalid case.
      if (row != 0 && i + 1 < n) {
        unit = table_.pairs[row - 1][in[i + 1]];
        if (unit != CodePageTable::kNoUnit) {
          *o++ = unit;
          i += 2;
          continue;
        }
      }
      // Reached by an undefined single byte, a lead byte cut off by the end, and a pair that has
      // no character.
      if (policy == BadUnits::kRefuse) return std::nullopt;
      *o++ = table_.unicode_default;
      // Both bytes are dropped only when the second is a trail byte in some row of the page.
      // Otherwise the second is decoded afresh: a lead byte followed by a line feed that is no
      // trail byte gives one default character and keeps the line feed.
      i += (row != 0 && i + 1 < n && table_.trail[in[i + 1]]) ? 2 : 1;
    }
    out.resize(o - out.data());
    return out;
  }

  std::optional<Encoded> Encode(std::u16string_view text,
                                const EncodeOptions& options) const override {
    const std::string_view fallback = options.default_char.empty()
                                          ? std::string_view("?")
                                          : std::string_view(options.default_char);
    Encoded result;
    // Worst case for each unit is two mapped bytes or one whole fallback. The writes through o are
    // unchecked and rely on this bound; three units with the fallback "?" get 6 bytes.
    result.bytes.resize(text.size() * std::max<std::size_t>(2, fallback.size()));
    char* o = result.bytes.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint16_t v = EncodeUnit(table_, text[i], options.best_fit);
      if (v == CodePageTable::kNoBytes) {
        if (options.policy == BadUnits::kRefuse) return std::nullopt;
        // Surrogates have no table entry, so a pair arrives here at its high half. Skipping the
        // low half yields one fallback for the character instead of two.
        if (IsPairAt(text, i)) ++i;
        std::memcpy(o, fallback.data(), fallback.size());
        o += fallback.size();
        result.used_default = true;
        continue;
      }
      // Values up to 0xFF are single bytes; larger ones are lead << 8 | trail, so 0x82A0 is
      // written as 0x82, 0xA0.
      if (v > 0xFF) *o++ = static_cast<char>(v >> 8);
      *o++ = static_cast<char>(v);
    }
    result.bytes.resize(o - result.bytes.data());
    return result;
  }

 private:
  CodePageTable table_;
  bool every_byte_maps_;  // a single-byte page with every byte a character
};

// Hands the work to the UTF-8 helpers. Only the policy option counts: UTF-8 can write every
// Unicode character, so best_fit and default_char have nothing to do and used_default stays false.
class Utf8CodePage final : public CodePage {
 public:
  Utf8CodePage() : CodePage(65001) {}

  std::optional<std::u16string> Decode(std::string_view bytes, BadUnits policy) const override {
    return Utf8ToUtf16(bytes, policy);
  }

  std::optional<Encoded> Encode(std::u16string_view text,
                                const EncodeOptions& options) const override {
    auto bytes = Utf16ToUtf8(text, options.policy);
    if (!bytes) return std::nullopt;
    return Encoded{std::move(*bytes), false};
  }
};

// UTF-16 as bytes; a lone surrogate or an odd last byte is ill-formed.
class Utf16CodePage final : public CodePage {
 public:
  // Anything but 1201 is little-endian; Find creates this class for 1200 and 1201 only.
  explicit Utf16CodePage(UINT number) : CodePage(number), big_endian_(number == 1201) {}

  std::optional<std::u16string> Decode(std::string_view bytes, BadUnits policy) const override {
    std::u16string out;
    // The extra unit leaves room for the U+FFFD that an odd last byte turns into.
    out.reserve(bytes.size() / 2 + 1);
    // Stops before an odd last byte, which is dealt with after the loop.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto first = static_cast<unsigned char>(bytes[i]);
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      // The bytes were made unsigned first, because a negative char would smear sign bits over the
      // other half. Bytes 0x30, 0x42 give U+3042 in big-endian order and U+4230 in little-endian
      // order.
      out.push_back(static_cast<char16_t>(big_endian_ ? first << 8 | second : second << 8 | first));
    }
    if (!ReplaceLoneSurrogates(out, policy)) return std::nullopt;
    if (bytes.size() % 2 != 0) {
      if (policy == BadUnits::kRefuse) return std::nullopt;
      out.push_back(kReplacement);
    }
    return out;
  }

  std::optional<Encoded> Encode(std::u16string_view text,
                                const EncodeOptions& options) const override {
    // A copy, since lone surrogates are replaced in place and the caller's text must not change.
    // Of the options only policy is read.
    std::u16string units(text);
    if (!ReplaceLoneSurrogates(units, options.policy)) return std::nullopt;
    Encoded result;
    result.bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
      result.bytes.push_back(big_endian_ ? high : low);
      result.bytes.push_back(big_endian_ ? low : high);
    }
    return result;
  }

 private:
  // False under kRefuse when `units` holds a lone surrogate.
  static bool ReplaceLoneSurrogates(std::u16string& units, BadUnits policy) {
    // A pair is stepped over whole, so its low half is not mistaken for a lone one. In D83D D83D
    // DE00 the first unit is replaced and the other two stay as a pair.
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (IsPairAt(units, i)) {
        ++i;
      } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
        if (policy == BadUnits::kRefuse) return false;
        units[i] = kReplacement;
      }
    }
    return true;
  }

  bool big_endian_;
};

// ISO-2022-JP on code page 932's tables: 50220 writes half-width katakana as
// full-width, 50221 in the ESC ( I set, 50222 with shift-out / shift-in.
class Iso2022JpCodePage final : public CodePage {
 public:
  // Keeps a reference to the tables inside the 932 page, which must outlive this object. Iso2022Jp
  // gets that page from Sjis(), whose static is complete before this one and therefore destroyed
  // after it.
  Iso2022JpCodePage(UINT number, const TableCodePage& sjis)
      : CodePage(number), sjis_(sjis.table()) {}

  std::optional<std::u16string> Decode(std::string_view bytes, BadUnits policy) const override;
  std::optional<Encoded> Encode(std::u16string_view text,
                                const EncodeOptions& options) const override;

 private:
  // The character sets an escape sequence can select; kAscii also stands for the set chosen by ESC
  // ( J.
  enum class Set { kAscii, kKana, kJis0208 };

  const CodePageTable& sjis_;
};

// Full-width forms of U+FF61..U+FF9F.
constexpr char16_t kFullWidthKana[] =
    u"\u3002\u300C\u300D\u3001\u30FB\u30F2\u30A1\u30A3\u30A5\u30A7\u30A9\u30E3\u30E5\u30E7\u30C3"
    u"\u30FC\u30A2\u30A4\u30A6\u30A8\u30AA\u30AB\u30AD\u30AF\u30B1\u30B3\u30B5\u30B7\u30B9\u30BB"
    u"\u30BD\u30BF\u30C1\u30C4\u30C6\u30C8\u30CA\u30CB\u30CC\u30CD\u30CE\u30CF\u30D2\u30D5\u30D8"
    u"\u30DB\u30DE\u30DF\u30E0\u30E1\u30E2\u30E4\u30E6\u30E8\u30E9\u30EA\u30EB\u30EC\u30ED\u30EF"
    u"\u30F3\u309B\u309C";

// The full-width form of half-width katakana byte `kana` (0xA1-0xDF), written
// for text[i], joined with a following (semi-)voiced sound mark where a
// precomposed letter exists.
char16_t ToFullWidthKana(std::uint16_t kana, std::u16string_view text, std::size_t& i) {
  // kana must lie in 0xA1-0xDF, which matches the 63 entries of the array, index 0 to 62.
  const char16_t base = kFullWidthKana[kana - 0xA1];
  const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
  // These five letters stand three apart, each followed by its voiced and then its semi-voiced
  // form, which is why the remainder test works and why +1 and +2 below reach them.
  const bool ha_row = base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0;
  // For the letters the array can yield in this range, the voiced form is the next code point.
  // U+30C3 lies in the range but has no voiced form.
  const bool voiceable = (base >= 0x30AB && base <= 0x30C8 && base != 0x30C3) || ha_row;
  // U+30A6 needs its own case because its voiced form U+30F4 is not next to it. The increment of i
  // consumes the sound mark, and the caller's loop then moves on past it. For comparison, U+FF76
  // U+FF9E takes the next line: 0x30AB + 1 gives U+30AC.
  if (next == 0xFF9E && base == 0x30A6) return ++i, u'\u30F4';
  if (next == 0xFF9E && voiceable) return ++i, static_cast<char16_t>(base + 1);
  if (next == 0xFF9F && ha_row) return ++i, static_cast<char16_t>(base + 2);
  return base;
}

// Walks the bytes with two pieces of state: the set chosen by the last escape, and whether
// shift-out is in force. Escapes and shifts change state and produce no unit; everything else
// produces exactly one.
std::optional<std::u16string> Iso2022JpCodePage::Decode(std::string_view bytes,
                                                        BadUnits policy) const {
  struct Escape {
    std::string_view bytes;
    Set set;
  };
  // Both two-byte escapes lead to the same 932 tables, so the two editions of the set are not told
  // apart.
  static constexpr Escape kEscapes[] = {{"\x1B(B", Set::kAscii},
                                        {"\x1B(J", Set::kAscii},
                                        {"\x1B(I", Set::kKana},
                                        {"\x1B$@", Set::kJis0208},
                                        {"\x1B$B", Set::kJis0208}};
  std::u16string out;
  out.reserve(bytes.size());
  Set set = Set::kAscii;
  bool shifted = false;  // between shift-out and shift-in: katakana
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = in[i];
    std::size_t used = 1;
    char16_t unit = sjis_.unicode_default;
    bool valid = true;
    if (b == 0x1B) {
      // When no known escape matches, only the ESC byte itself is invalid; the bytes after it are
      // decoded as ordinary text in the current set.
      valid = false;
      for (const Escape& e : kEscapes) {
        if (bytes.substr(i).starts_with(e.bytes)) {
          set = e.set;
          i += e.bytes.size();
          valid = true;
          break;
        }
      }
      if (valid) continue;
    } else if (b == 0x0E || b == 0x0F) {
      // Shifting leaves set untouched, so shift-in returns to whatever the last escape selected.
      shifted = b == 0x0E;
      ++i;
      continue;
    } else if (b >= 0x80) {
      // The encoding is seven-bit, so a byte with the high bit set belongs to no set.
      valid = false;
    } else if (b <= 0x20 || b == 0x7F) {
      // Control characters and the space mean the same in every set, so a line feed amid two-byte
      // text passes through, and it does not reset the set.
      unit = b;
    } else if (shifted || set == Set::kKana) {
      // The set has 63 characters: 0x21 gives U+FF61 and 0x5F gives U+FF9F.
      valid = b <= 0x5F;
      unit = static_cast<char16_t>(0xFF61 + (b - 0x21));
    } else if (set == Set::kJis0208) {
      valid = false;
      // The branches above leave b in 0x21-0x7E, so only the second byte needs a check. If that
      // fails, used stays 1 and the second byte is read again on its own; a well-formed pair
      // without a character is consumed whole.
      if (i + 1 < bytes.size() && in[i + 1] >= 0x21 && in[i + 1] <= 0x7E) {
        used = 2;
        // The tables are indexed by Shift-JIS bytes, so the pair is converted first: 0x24, 0x22
        // becomes 0x82A0.
        const std::uint16_t s = JisToSjis(b, in[i + 1]);
        const std::uint8_t row = sjis_.lead_row[s >> 8];
        if (row != 0) unit = sjis_.pairs[row - 1][s & 0xFF];
        valid = row != 0 && unit != CodePageTable::kNoUnit;
      }
    } else {
      unit = b;
    }
    if (!valid) {
      if (policy == BadUnits::kRefuse) return std::nullopt;
      // unit may hold kNoUnit or an out-of-range katakana value here, so it is set again.
      unit = sjis_.unicode_default;
    }
    out.push_back(unit);
    i += used;
  }
  return out;
}

// Looks each unit up in the 932 tables, then sorts the result by its value into ASCII, katakana or
// two-byte output, changing sets only when the next character needs it.
std::optional<CodePage::Encoded> Iso2022JpCodePage::Encode(std::u16string_view text,
                                                           const EncodeOptions& options) const {
  const std::string_view fallback =
      options.default_char.empty() ? std::string_view("?") : std::string_view(options.default_char);
  Encoded result;
  std::string& out = result.bytes;
  Set designated = Set::kAscii;  // the set escaped to
  bool shifted = false;          // 50222: katakana between shift-out and shift-in
  // Writes the bytes needed to reach a set, and none when it is already active. In 50222 katakana
  // is laid over the designated set by shift-out, so kanji, katakana, kanji needs one ESC $ B, a
  // shift-out and a shift-in, with no second escape.
  auto switch_to = [&](Set wanted) {
    if (wanted == Set::kKana && number() == 50222) {
      if (!shifted) out.push_back('\x0E');
      shifted = true;
      return;
    }
    // Shift-in has to come first: designated may already equal the wanted set, and then the return
    // below would leave the output in katakana.
    if (shifted) out.push_back('\x0F');
    shifted = false;
    if (wanted == designated) return;
    if (wanted == Set::kAscii) out += "\x1B(B";
    if (wanted == Set::kJis0208) out += "\x1B$B";
    if (wanted == Set::kKana) out += "\x1B(I";
    designated = wanted;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    std::uint16_t v = EncodeUnit(sjis_, unit, options.best_fit);
    // 50220 has no half-width katakana set, so the character is replaced by its full-width form
    // and looked up again. The call may move i past a sound mark that was merged.
    if (v >= 0xA1 && v <= 0xDF && number() == 50220) {
      unit = ToFullWidthKana(v, text, i);
      v = EncodeUnit(sjis_, unit, options.best_fit);
    }
    // SjisToJis gives 0 for lead bytes outside 0x81-0x9F and 0xE0-0xEF. Characters of 932 stored
    // under 0xF0 and above thus have no two-byte form here and end up as unmapped.
    const std::uint16_t jis = v > 0xFF && v != CodePageTable::kNoBytes ? SjisToJis(v) : 0;
    if (v < 0x80) {
      switch_to(Set::kAscii);
      out.push_back(static_cast<char>(v));
    } else if (v >= 0xA1 && v <= 0xDF) {
      switch_to(Set::kKana);
      // Clears the high bit for the seven-bit set: 0xB6 becomes 0x36, which Decode turns back into
      // U+FF76.
      out.push_back(static_cast<char>(v - 0x80));
    } else if (jis != 0) {
      switch_to(Set::kJis0208);
      out.push_back(static_cast<char>(jis >> 8));
      out.push_back(static_cast<char>(jis & 0xFF));
    } else {
      // Also reached by the single-byte values of 932 that are neither ASCII nor katakana, such as
      // 0x80 and 0xA0.
      if (options.policy == BadUnits::kRefuse) return std::nullopt;
      if (IsPairAt(text, i)) ++i;
      // The fallback bytes would be read as katakana or kanji in another set, so ASCII is selected
      // before they are written.
      switch_to(Set::kAscii);
      out += fallback;
      result.used_default = true;
    }
  }
  // Ends the output in ASCII with any shift closed, so text appended later starts in the state a
  // decoder assumes. An empty text still gives no bytes.
  switch_to(Set::kAscii);
  return result;
}

// A stateful encoding that only ICU converts (UTF-7, HZ, ISO-2022-KR): each
// call converts a whole text through a converter of its own, so the page
// itself stays immutable and shared.
class IcuCodePage final : public CodePage {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the page; Find passes string literals.
  IcuCodePage(UINT number, const char* converter) : CodePage(number), converter_(converter) {
    Open();  // a converter missing from the system is found out at once
  }

  const char* stateful_converter() const override { return converter_; }

  std::optional<std::u16string> Decode(std::string_view bytes, BadUnits policy) const override {
    const IcuConverter converter = Open();
    UErrorCode status = U_ZERO_ERROR;
    // Under kReplace ICU's default callback stays in place and substitutes for invalid input by
    // itself.
    if (policy == BadUnits::kRefuse) {
      ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    }
    // Each of these encodings gives at most one unit per byte, and the
    // replacement of an invalid sequence takes at least one byte.
    std::u16string out(bytes.size() + 1, u'\0');
    const int32_t n = ucnv_toUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    // Under kRefuse a failure is the expected answer to invalid bytes. Under kReplace those have
    // been substituted, so a failure that remains is no matter of bad input and is thrown.
    if (U_FAILURE(status)) {
      if (policy == BadUnits::kRefuse) return std::nullopt;
      throw std::runtime_error(std::string("cannot decode through ") + converter_);
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
  }

  std::optional<Encoded> Encode(std::u16string_view text,
                                const EncodeOptions& options) const override {
    const IcuConverter converter = Open();
    UErrorCode status = U_ZERO_ERROR;
    // Best fit here means ICU's own one-way mappings, not the best_fit table of the table pages.
    ucnv_setFallback(converter.get(), options.best_fit);
    // With an empty default_char the converter keeps its own substitution bytes. The setting
    // cannot leak into other calls, as the converter belongs to this one.
    if (!options.default_char.empty()) {
      ucnv_setSubstChars(converter.get(), options.default_char.data(),
                         static_cast<int8_t>(options.default_char.size()), &status);
    }
    Substitutions substitutions;
    if (options.policy == BadUnits::kRefuse) {
      ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
    } else {
      ucnv_setFromUCallBack(converter.get(), CountSubstitution, &substitutions, nullptr, nullptr,
                            &status);
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("cannot set up ") + converter_);
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    // Asked for the size first: escapes and shifts make it hard to bound.
    int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, units, length, &status);
    // The sizing call has no buffer, so an overflow error is its normal outcome and needed is
    // valid. Under kRefuse an unmappable character already shows up here.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
      if (options.policy == BadUnits::kRefuse) return std::nullopt;
      throw std::runtime_error(std::string("cannot encode through ") + converter_);
    }
    Encoded result;
    result.bytes.resize(static_cast<std::size_t>(needed));
    // ICU functions return at once when handed a failed status, so the overflow has to be cleared
    // before the second pass. The count is cleared too, because the sizing pass ran the same
    // callback.
    status = U_ZERO_ERROR;
    substitutions.count = 0;
    ucnv_resetFromUnicode(converter.get());
    needed = ucnv_fromUChars(converter.get(), result.bytes.data(), needed, units, length, &status);
    if (U_FAILURE(status))
      throw std::runtime_error(std::string("cannot encode through ") + converter_);
    result.bytes.resize(static_cast<std::size_t>(needed));
    result.used_default = substitutions.count != 0;
    return result;
  }

 private:
  struct Substitutions {
    int count = 0;
  };

  // Substitutes as ICU does by default, counting the characters it replaces.
  static void CountSubstitution(const void* context, UConverterFromUnicodeArgs* args,
                                const UChar* units, int32_t length, UChar32 code_point,
                                UConverterCallbackReason reason, UErrorCode* status) {
    // Reasons up to UCNV_IRREGULAR concern a character that could not be converted; the later ones
    // announce a reset, close or clone of the converter and must not count. The context is the
    // caller's non-const Substitutions, so casting the const away is valid.
    if (reason <= UCNV_IRREGULAR) ++static_cast<Substitutions*>(const_cast<void*>(context))->count;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, code_point, reason, status);
  }

  // Opens a fresh converter each time, because a converter carries shift state and settings that
  // concurrent calls must not share.
  IcuConverter Open() const {
    IcuConverter converter = OpenIcuConverter(converter_);
    if (!converter) throw std::runtime_error(std::string("no ICU converter ") + converter_);
    return converter;
  }

  const char* converter_;
};

// One static object per page type and number, created on first use; C++ makes that initialisation
// thread-safe. If the constructor throws, the object stays uncreated and the next call tries
// again.
template <typename Page, UINT kNumber>
const CodePage* Single() {
  static const Page page(kNumber);
  return &page;
}

// The same object that Find(932) returns, so its tables are built only once. The downcast holds
// because Single<TableCodePage, 932> points at a TableCodePage.
const TableCodePage& Sjis() {
  return static_cast<const TableCodePage&>(*Single<TableCodePage, 932>());
}

template <UINT kNumber>
const CodePage* Iso2022Jp() {
  static const Iso2022JpCodePage page(kNumber, Sjis());
  return &page;
}

// Only the first call for a number uses its converter argument, so each number must go with one
// name, as it does in Find.
template <UINT kNumber>
const CodePage* Icu(const char* converter) {
  static const IcuCodePage page(kNumber, converter);
  return &page;
}

}  // namespace

// The answer for pages without lead bytes of this kind; TableCodePage overrides it.
bool CodePage::IsLeadByte(unsigned char) const {
  return false;
}

// The pages are statics, so the caller must not delete the result, and equal numbers give equal
// pointers. Each number needs a case of its own, because the templates take it as a compile-time
// constant.
const CodePage* CodePage::Find(UINT number) {
  switch (number) {
    // 0 shares the UTF-8 object, so number() on the result says 65001, not 0.
    case 0:
    case 65001: {
      static const Utf8CodePage utf8;
      return &utf8;
    }
    case 1200:
      return Single<Utf16CodePage, 1200>();
    case 1201:
      return Single<Utf16CodePage, 1201>();
    case 708:
      return Single<TableCodePage, 708>();
    case 720:
      return Single<TableCodePage, 720>();
    case 852:
      return Single<TableCodePage, 852>();
    case 862:
      return Single<TableCodePage, 862>();
    case 866:
      return Single<TableCodePage, 866>();
    case 874:
      return Single<TableCodePage, 874>();
    case 932:
      return Single<TableCodePage, 932>();
    case 936:
      return Single<TableCodePage, 936>();
    case 949:
      return Single<TableCodePage, 949>();
    case 950:
      return Single<TableCodePage, 950>();
    case 1250:
      return Single<TableCodePage, 1250>();
    case 1251:
      return Single<TableCodePage, 1251>();
    case 1252:
      return Single<TableCodePage, 1252>();
    case 1253:
      return Single<TableCodePage, 1253>();
    case 1254:
      return Single<TableCodePage, 1254>();
    case 1255:
      return Single<TableCodePage, 1255>();
    case 1256:
      return Single<TableCodePage, 1256>();
    case 1257:
      return Single<TableCodePage, 1257>();
    case 1258:
      return Single<TableCodePage, 1258>();
    case 1361:
      return Single<TableCodePage, 1361>();
    case 20866:
      return Single<TableCodePage, 20866>();
    case 21866:
      return Single<TableCodePage, 21866>();
    case 20932:
      return Single<TableCodePage, 20932>();
    case 28592:
      return Single<TableCodePage, 28592>();
    case 28593:
      return Single<TableCodePage, 28593>();
    case 28594:
      return Single<TableCodePage, 28594>();
    case 28595:
      return Single<TableCodePage, 28595>();
    case 28596:
      return Single<TableCodePage, 28596>();
    case 28597:
      return Single<TableCodePage, 28597>();
    case 28598:
      return Single<TableCodePage, 28598>();
    case 28599:
      return Single<TableCodePage, 28599>();
    case 51932:
      return Single<TableCodePage, 51932>();
    // The first use of any of these three also builds the tables of page 932, if nothing has asked
    // for them yet.
    case 50220:
      return Iso2022Jp<50220>();
    case 50221:
      return Iso2022Jp<50221>();
    case 50222:
      return Iso2022Jp<50222>();
    case 50225:
      return Icu<50225>("ISO-2022-KR");
    case 52936:
      return Icu<52936>("HZ");
    case 65000:
      return Icu<65000>("UTF-7");
    default:
      return nullptr;
  }
}

}  // namespace pellam
