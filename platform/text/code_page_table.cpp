#include "platform/text/code_page_table.h"

#include <iconv.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <cerrno>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/text/icu_converter.h"

namespace pellam {
namespace {

struct Override {
  std::uint16_t bytes;  // one byte, or lead << 8 | trail
  char16_t unit;
};

enum class Decoded { kUnit, kIncomplete, kInvalid };

// A converter queried one character at a time while a table is built.
class Backend {
 public:
  virtual ~Backend() = default;
  // Decodes a whole byte sequence as exactly one UTF-16 unit.
  virtual Decoded Decode(std::span<const unsigned char> bytes, char16_t& unit) = 0;
  // The bytes for one unit (empty when unmapped); with_fallback adds the
  // converter's one-way mappings.
  virtual std::string Encode(char16_t unit, bool with_fallback) = 0;
};

class IcuBackend final : public Backend {
 public:
  explicit IcuBackend(const char* name) : converter_(OpenIcuConverter(name)) {
    if (!converter_) throw std::runtime_error(std::string("no ICU converter ") + name);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
  }

  Decoded Decode(std::span<const unsigned char> bytes, char16_t& unit) override {
    ucnv_reset(converter_.get());
    ucnv_setFallback(converter_.get(), true);  // Windows' decode-only mappings
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(converter_.get(), out, 4, reinterpret_cast<const char*>(bytes.data()),
                              static_cast<int32_t>(bytes.size()), &status);
    if (status == U_TRUNCATED_CHAR_FOUND) return Decoded::kIncomplete;
    if (U_FAILURE(status) || n != 1) return Decoded::kInvalid;
    unit = out[0];
    return Decoded::kUnit;
  }

  std::string Encode(char16_t unit, bool with_fallback) override {
    ucnv_reset(converter_.get());
    ucnv_setFallback(converter_.get(), with_fallback);
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    UChar in = unit;
    int32_t n = ucnv_fromUChars(converter_.get(), out, sizeof out, &in, 1, &status);
    return U_FAILURE(status) ? std::string() : std::string(out, n);
  }

 private:
  IcuConverter converter_;
};

class IconvBackend final : public Backend {
 public:
  explicit IconvBackend(const char* name)
      : to_unicode_(Open("UTF-16LE", name)), from_unicode_(Open(name, "UTF-16LE")) {}

  Decoded Decode(std::span<const unsigned char> bytes, char16_t& unit) override {
    char out[8];
    std::size_t produced = Run(to_unicode_.get(), bytes.data(), bytes.size(), out, sizeof out);
    if (produced == kIncomplete) return Decoded::kIncomplete;
    if (produced != 2) return Decoded::kInvalid;
    unit = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                 static_cast<unsigned char>(out[1]) << 8);
    return Decoded::kUnit;
  }

  std::string Encode(char16_t unit, bool) override {
    const unsigned char in[2] = {static_cast<unsigned char>(unit),
                                 static_cast<unsigned char>(unit >> 8)};
    char out[8];
    std::size_t produced = Run(from_unicode_.get(), in, 2, out, sizeof out);
    return produced == kIncomplete || produced == kInvalid ? std::string()
                                                           : std::string(out, produced);
  }

 private:
  static constexpr std::size_t kIncomplete = ~std::size_t{0};
  static constexpr std::size_t kInvalid = ~std::size_t{1};
  struct Close {
    void operator()(iconv_t cd) const { iconv_close(cd); }
  };
  using Handle = std::unique_ptr<std::remove_pointer_t<iconv_t>, Close>;

  static Handle Open(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("no iconv converter ") + from + " to " + to);
    return Handle(cd);
  }

  // Converts the whole input; the number of bytes produced, or kIncomplete /
  // kInvalid.
  static std::size_t Run(iconv_t cd, const unsigned char* in, std::size_t in_size, char* out,
                         std::size_t out_size) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in_ptr = const_cast<char*>(reinterpret_cast<const char*>(in));
    char* out_ptr = out;
    std::size_t in_left = in_size, out_left = out_size;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
      return errno == EINVAL ? kIncomplete : kInvalid;
    return out_size - out_left;
  }

  Handle to_unicode_;
  Handle from_unicode_;
};

enum class BestFitScope {
  kNone,
  // Latin-1 Supplement only.
  kLatin1,
  // Everything but the letters with marks Windows' look-alike lists predate:
  // the tail of Latin Extended-B, the phonetic extensions, Latin Extended
  // Additional and Greek Extended.
  kMost,
};

bool InScope(BestFitScope scope, char32_t u) {
  switch (scope) {
    case BestFitScope::kNone:
      return false;
    case BestFitScope::kLatin1:
      return u >= 0xA0 && u <= 0xFF;
    case BestFitScope::kMost:
      return !(u >= 0x01E0 && u <= 0x024F) && !(u >= 0x1D00 && u <= 0x1FFF);
  }
  return false;
}

struct Source {
  std::unique_ptr<Backend> backend;
  // The ICU converter whose one-way (fallback) mappings give the best fit
  // first; empty: none.
  std::string fallback_converter;
  // Then, for the characters in this scope (those Windows' look-alike list
  // covers), the decomposition rule of FillEncoding.
  BestFitScope decomposition = BestFitScope::kNone;
  // Windows writes the JIS X 0212 characters of EUC-JP (0x8F, lead, trail)
  // as two bytes: lead, trail with its high bit cleared.
  bool jis0212_in_low_trails = false;
  char16_t unicode_default = u'?';
  // Windows' round-trip mappings where the converter differs; kNoUnit
  // removes a mapping Windows does not have.
  std::span<const Override> overrides;
  // The C1 control bytes 0x80-0x9F are no characters on their own.
  bool no_c1_singles = false;
  // EUC-JP: Windows counts a byte as a lead byte only where its row holds
  // characters (so never 0x8F, the three-byte introducer).
  bool leads_need_pairs = false;
  // Windows gives the bytes a single-byte page leaves undefined private-use
  // characters, numbered upward from this one in byte order (0: none).
  char16_t undefined_bytes_from = 0;
};

// Windows gives 932's unused single bytes their own characters.
constexpr Override kOverrides932[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
// Johab's 0x5C is the backslash, as in every other byte code page here
// (glibc has the won sign).
constexpr Override kOverrides1361[] = {{0x5C, 0x005C}};
// 0xAA is undefined in Windows' Greek page (ICU has the feminine ordinal).
constexpr Override kOverrides1253[] = {{0xAA, CodePageTable::kNoUnit}};
// Hebrew point holam haser for vav, added to 1255 after the converter's table.
constexpr Override kOverrides1255[] = {{0xCA, 0x05BA}};
// 51932 has 932's extra single bytes, but not ICU's three JIS X 0201-style
// extras in the katakana row.
constexpr Override kOverrides51932[] = {{0x80, 0x0080},
                                        {0xA0, 0xF8F0},
                                        {0xFF, 0xF8F3},
                                        {0x8EE0, CodePageTable::kNoUnit},
                                        {0x8EE1, CodePageTable::kNoUnit},
                                        {0x8EE2, CodePageTable::kNoUnit}};
// 20932 keeps JIS X 0208's own mappings for the characters that Microsoft's
// EUC-JP variant maps to full-width forms, lacks two JIS X 0212 ones and the
// NEC row-13 duplicates of JIS X 0208 symbols.
constexpr Override kOverrides20932[] = {{0xA1C1, 0x301C},
                                        {0xA1C2, 0x2016},
                                        {0xA1DD, 0x2212},
                                        {0xA1F1, 0x00A2},
                                        {0xA1F2, 0x00A3},
                                        {0xA2CC, 0x00AC},
                                        {0xA243, 0x00A6},
                                        {0xA237, CodePageTable::kNoUnit},
                                        {0xA271, CodePageTable::kNoUnit},
                                        {0xADE0, 0x301E},
                                        {0xADF0, CodePageTable::kNoUnit},
                                        {0xADF1, CodePageTable::kNoUnit},
                                        {0xADF2, CodePageTable::kNoUnit},
                                        {0xADF5, CodePageTable::kNoUnit},
                                        {0xADF6, CodePageTable::kNoUnit},
                                        {0xADF7, CodePageTable::kNoUnit},
                                        {0xADFA, CodePageTable::kNoUnit},
                                        {0xADFB, CodePageTable::kNoUnit},
                                        {0xADFC, CodePageTable::kNoUnit}};

Source SourceFor(UINT number) {
  Source s;
  auto icu = [](const std::string& name) { return std::make_unique<IcuBackend>(name.c_str()); };
  const std::string windows_name = "windows-" + std::to_string(number);
  switch (number) {
    case 874:
    case 936:
    case 949:
    case 950:
      s.backend = icu(windows_name);
      s.fallback_converter = windows_name;
      break;
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
      s.backend = icu(windows_name);
      s.fallback_converter = windows_name;
      // ICU's converters for 1255, 1257 and 1258 carry Windows' whole
      // look-alike list; 1256's lacks the Latin-1 letters.
      if (number <= 1254) s.decomposition = BestFitScope::kMost;
      if (number == 1256) s.decomposition = BestFitScope::kLatin1;
      if (number == 1253) s.overrides = kOverrides1253, s.undefined_bytes_from = 0xF8F9;
      if (number == 1255) s.overrides = kOverrides1255, s.undefined_bytes_from = 0xF88D;
      if (number == 1257) s.undefined_bytes_from = 0xF8FC;
      break;
    case 708:
    case 720:
    case 852:
    case 862:
    case 866:
    case 20866:
    case 21866:
    case 28592:
    case 28593:
    case 28594:
    case 28595:
    case 28596:
    case 28597:
    case 28598:
    case 28599: {
      // The DOS, KOI8 and ISO 8859 pages: ICU's converters under their
      // Windows names (708 under its own), with ICU's one-way mappings as the
      // best fit.
      const std::string name = number == 708 ? std::string("ASMO-708") : windows_name;
      s.backend = icu(name);
      s.fallback_converter = name;
      break;
    }
    case 1361:
      // Johab: nothing but glibc converts it.
      s.backend = std::make_unique<IconvBackend>("JOHAB");
      s.overrides = kOverrides1361;
      break;
    case 932:
      // ICU's windows-932 moves the control bytes 0x1A, 0x1C and 0x7F.
      s.backend = std::make_unique<IconvBackend>("CP932");
      // ICU's windows-932 fallbacks are not Windows': Windows' best fit for
      // 932 is the Latin-1 Supplement alone.
      s.decomposition = BestFitScope::kLatin1;
      s.overrides = kOverrides932;
      s.unicode_default = u'\u30FB';
      break;
    case 20932:
      // Microsoft's EUC-JP variant: the NEC and user-defined rows as Windows.
      s.backend = std::make_unique<IconvBackend>("EUC-JP-MS");
      s.jis0212_in_low_trails = true;
      s.overrides = kOverrides20932;
      s.no_c1_singles = true;
      s.leads_need_pairs = true;
      s.unicode_default = u'\u30FB';
      break;
    case 51932:
      s.backend = icu("EUC-JP");
      s.overrides = kOverrides51932;
      s.no_c1_singles = true;
      s.leads_need_pairs = true;
      s.decomposition = BestFitScope::kLatin1;
      s.unicode_default = u'\u30FB';
      break;
    default:
      throw std::invalid_argument("no table for code page " + std::to_string(number));
  }
  return s;
}

// JIS X 0212 rows 0x73-0x74: Windows puts the IBM extension kanji there in
// an order of its own that no converter shares; they stay unmapped.
bool IsIbmExtensionRow(unsigned char lead) {
  return lead == 0xF3 || lead == 0xF4;
}

// The backend's bytes for a table pair: JIS X 0212 pairs go through their
// three-byte EUC-JP form.
Decoded DecodePair(const Source& s, unsigned char lead, unsigned char trail, char16_t& unit) {
  if (s.jis0212_in_low_trails && lead >= 0xA1 && trail >= 0x21 && trail <= 0x7E) {
    if (IsIbmExtensionRow(lead)) return Decoded::kInvalid;
    const unsigned char euc[3] = {0x8F, lead, static_cast<unsigned char>(trail | 0x80)};
    return s.backend->Decode(euc, unit);
  }
  const unsigned char pair[2] = {lead, trail};
  return s.backend->Decode(pair, unit);
}

// The table value for the backend's bytes, or kNoBytes when they do not fit
// the table (a three-byte EUC-JP sequence outside 20932).
std::uint16_t TableBytes(const Source& s, const std::string& bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 1) return byte(0);
  if (bytes.size() == 2) return static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
  if (bytes.size() == 3 && s.jis0212_in_low_trails && byte(0) == 0x8F &&
      !IsIbmExtensionRow(byte(1)))
    return static_cast<std::uint16_t>(byte(1) << 8 | (byte(2) & 0x7F));
  return CodePageTable::kNoBytes;
}

}  // namespace

std::uint16_t JisToSjis(unsigned char row, unsigned char cell) {
  const unsigned s1 = ((row + 1u) >> 1) + (row <= 0x5E ? 0x70u : 0xB0u);
  const unsigned s2 = (row & 1) ? cell + (cell >= 0x60 ? 0x20u : 0x1Fu) : cell + 0x7Eu;
  return static_cast<std::uint16_t>(s1 << 8 | s2);
}

std::uint16_t SjisToJis(std::uint16_t sjis) {
  const unsigned s1 = sjis >> 8, s2 = sjis & 0xFF;
  if (!((s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF))) return 0;
  if (s2 < 0x40 || s2 == 0x7F || s2 > 0xFC) return 0;
  unsigned row = (s1 <= 0x9F ? s1 - 0x70 : s1 - 0xB0) * 2 - 1;
  unsigned cell;
  if (s2 >= 0x9F) {
    ++row;
    cell = s2 - 0x7E;
  } else {
    cell = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
  }
  return static_cast<std::uint16_t>(row << 8 | cell);
}

char16_t CodePageTable::Decode(std::uint16_t bytes) const {
  if (bytes <= 0xFF) return single[bytes];
  const std::uint8_t row = lead_row[bytes >> 8];
  return row == 0 ? kNoUnit : pairs[row - 1][bytes & 0xFF];
}

namespace {

// Fills single, lead_row, pairs and trail from the backend and the overrides;
// returns the undefined bytes it numbered, for the encoding side.
std::vector<Override> FillDecoding(const Source& s, CodePageTable& t) {
  constexpr char16_t kNoUnit = CodePageTable::kNoUnit;
  t.single.fill(kNoUnit);
  for (int b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    char16_t unit;
    const Decoded d = s.backend->Decode(std::span(&byte, 1), unit);
    if (d == Decoded::kUnit) {
      t.single[b] = unit;
      continue;
    }
    if (d != Decoded::kIncomplete) continue;
    std::array<char16_t, 256> row;
    row.fill(kNoUnit);
    bool any = false;
    for (int trail = 1; trail < 256; ++trail) {
      if (DecodePair(s, byte, static_cast<unsigned char>(trail), unit) != Decoded::kUnit) continue;
      row[trail] = unit;
      t.trail[trail] = true;
      any = true;
    }
    if (!any && s.leads_need_pairs) continue;
    t.pairs.push_back(row);
    t.lead_row[b] = static_cast<std::uint8_t>(t.pairs.size());
  }

  if (s.no_c1_singles) std::fill(t.single.begin() + 0x80, t.single.begin() + 0xA0, kNoUnit);
  for (const Override& o : s.overrides) {
    if (o.bytes <= 0xFF) {
      t.single[o.bytes] = o.unit;
    } else if (t.lead_row[o.bytes >> 8] != 0) {
      t.pairs[t.lead_row[o.bytes >> 8] - 1][o.bytes & 0xFF] = o.unit;
    }
  }

  std::vector<Override> numbered;
  if (s.undefined_bytes_from != 0) {
    char16_t next = s.undefined_bytes_from;
    for (int b = 0; b < 256; ++b) {
      if (t.single[b] != kNoUnit) continue;
      t.single[b] = next;
      numbered.push_back({static_cast<std::uint16_t>(b), next++});
    }
  }
  return numbered;
}

// The one character left of u's compatibility decomposition once its
// combining marks are dropped (U+0100 gives A, U+FF21 gives A), or u itself
// when none or several are left.
char32_t DecompositionBase(char32_t u) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
  if (U_FAILURE(status)) throw std::runtime_error("no ICU NFKD normalizer");
  UChar in[2];
  int32_t in_length = 0;
  U16_APPEND_UNSAFE(in, in_length, u);
  UChar out[32];
  const int32_t n = unorm2_normalize(nfkd, in, in_length, out, 32, &status);
  if (U_FAILURE(status)) return u;
  char32_t base = u;
  int bases = 0;
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U16_NEXT(out, i, n, c);
    if (u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK) continue;
    base = static_cast<char32_t>(c);
    ++bases;
  }
  return bases == 1 ? base : u;
}

// Fills encode (round trips only) and best_fit: the fallback converter's
// one-way mappings, then the decomposition rule: a character whose
// compatibility decomposition without its combining marks is one character of
// the page gets that character, or else its full-width form if the page has
// that.
void FillEncoding(const Source& s, std::span<const Override> numbered, CodePageTable& t) {
  constexpr std::uint16_t kNoBytes = CodePageTable::kNoBytes;
  auto is_surrogate = [](char32_t u) { return u >= 0xD800 && u <= 0xDFFF; };
  // Only mappings that decode back to the unit: some converters also accept
  // look-alikes one way (glibc's CP932 writes U+2014 as the bytes of U+2015).
  t.encode.assign(0x10000, kNoBytes);
  for (char32_t u = 0; u < 0x10000; ++u) {
    if (is_surrogate(u)) continue;
    const std::uint16_t v = TableBytes(s, s.backend->Encode(static_cast<char16_t>(u), false));
    if (v != kNoBytes && t.Decode(v) == u) t.encode[u] = v;
  }
  for (std::span<const Override> list : {s.overrides, numbered})
    for (const Override& o : list)
      if (o.unit != CodePageTable::kNoUnit) t.encode[o.unit] = o.bytes;

  if (s.fallback_converter.empty() && s.decomposition == BestFitScope::kNone) return;
  t.best_fit.assign(0x10000, kNoBytes);
  if (!s.fallback_converter.empty()) {
    IcuBackend fallbacks(s.fallback_converter.c_str());
    for (char32_t u = 0; u < 0x10000; ++u) {
      if (t.encode[u] != kNoBytes || is_surrogate(u)) continue;
      const std::string bytes = fallbacks.Encode(static_cast<char16_t>(u), true);
      const std::uint16_t v = TableBytes(s, bytes);
      // Only bytes that are a character of this page, and never "?": Windows
      // writes that one as the default character.
      if (v != kNoBytes && v != '?' && t.Decode(v) != CodePageTable::kNoUnit) t.best_fit[u] = v;
    }
  }
  if (s.decomposition == BestFitScope::kNone) return;
  // A character the page lacks whose full-width form it has (the cent sign
  // in a double-byte page) gets that form.
  std::vector<std::uint16_t> wide(0x10000, kNoBytes);
  for (char32_t f = 0xFF01; f <= 0xFFEE; ++f) {
    const char32_t base = DecompositionBase(f);
    if (t.encode[f] != kNoBytes && base < 0x10000 && base != f) wide[base] = t.encode[f];
  }
  for (char32_t u = 0; u < 0x10000; ++u) {
    if (t.encode[u] != kNoBytes || t.best_fit[u] != kNoBytes || is_surrogate(u) ||
        !InScope(s.decomposition, u))
      continue;
    const char32_t base = DecompositionBase(u);
    if (base < 0x10000 && base != u && base != u'?') t.best_fit[u] = t.encode[base];
    if (t.best_fit[u] == kNoBytes) t.best_fit[u] = wide[u];
  }
}

}  // namespace

CodePageTable CodePageTable::Build(UINT number) {
  const Source s = SourceFor(number);
  CodePageTable t;
  t.unicode_default = s.unicode_default;
  const std::vector<Override> numbered = FillDecoding(s, t);
  FillEncoding(s, numbered, t);
  return t;
}

}  // namespace pellam
