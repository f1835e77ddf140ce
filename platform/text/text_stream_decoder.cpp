/*
 * Turns chunks of encoded bytes into UTF-16 by cutting the input at a character boundary, decoding
 * the front and storing the rest in carry_. Decode drives this: it puts carry_ before the new
 * bytes, settles the byte-order mark once, then either hands the bytes to the ICU converter or
 * asks CompletePrefix for the cut and DecodeComplete for the text. CompletePrefix advances the
 * shift state in locals while DecodeComplete still reads the old state from set_ and shifted_, so
 * those members are updated last.
 */
#include "platform/text/text_stream_decoder.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/text/code_page.h"
#include "platform/text/code_page_table.h"

namespace pellam {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// True when `bytes` could still grow into a byte-order mark.
bool MayBeMarkStart(std::string_view bytes) {
  // Empty input is a prefix of each mark, so an empty first chunk keeps the stream waiting. EF BB
  // matches too, but FF FE does not, being a whole mark already.
  for (std::string_view mark : {kUtf8Mark, kUtf16LeMark, kUtf16BeMark})
    if (bytes.size() < mark.size() && mark.starts_with(bytes)) return true;
  return false;
}

const CodePage& FindPage(UINT code_page) {
  const CodePage* page = CodePage::Find(code_page);
  if (page == nullptr)
    throw std::invalid_argument("code page " + std::to_string(code_page) + " is not supported");
  return *page;
}

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Appends UTF-16 `bytes` to `out`, then replaces lone surrogates (and an odd
// last byte) by U+FFFD, as CodePage::Decode does. The units are moved four
// at a time, noting on the way whether any is a surrogate at all (rare): a
// lane of (unit & F800) ^ D800 is zero exactly for a surrogate, and the usual
// test finds a zero lane.
void AppendUtf16(std::string_view bytes, bool big_endian, std::u16string& out) {
  constexpr std::uint64_t kMask = 0xF800F800F800F800, kSurrogate = 0xD800D800D800D800;
  constexpr std::uint64_t kLow = 0x0001000100010001, kHigh = 0x8000800080008000;
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
  // True when the byte order of the data differs from the host's, whichever way round.
  const bool swap = big_endian == (std::endian::native == std::endian::little);
  const std::size_t start = out.size();
  const std::size_t units = bytes.size() / 2;
  out.resize(start + units);
  char16_t* o = out.data() + start;
  const char* in = bytes.data();
  std::uint64_t zero_lanes = 0;
  std::size_t i = 0;
  for (; i + 4 <= units; i += 4) {
    std::uint64_t lanes;
    std::memcpy(&lanes, in + 2 * i, sizeof lanes);
    if (swap) lanes = (lanes & kEvenBytes) << 8 | ((lanes >> 8) & kEvenBytes);
    // For D83D the lane becomes 0, and 0 - 1 sets its top bit. For 0041 it becomes D800, whose top
    // bit ~y clears. A borrow can mark a further lane only above a real zero, so the yes-or-no
    // answer holds.
    const std::uint64_t y = (lanes & kMask) ^ kSurrogate;
    zero_lanes |= (y - kLow) & ~y & kHigh;
    std::memcpy(o + i, &lanes, sizeof lanes);
  }
  for (; i < units; ++i) {
    const auto first = static_cast<unsigned char>(in[2 * i]);
    const auto second = static_cast<unsigned char>(in[2 * i + 1]);
    o[i] = static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
    if ((o[i] & 0xF800) == 0xD800) zero_lanes = 1;
  }
  // Skipped entirely when no surrogate was seen. Pairs are matched within this call alone, so a
  // high surrogate at the end of the bytes counts as lone; CompletePrefix holds it back unless the
  // stream is ending.
  for (std::size_t k = 0; zero_lanes != 0 && k < units; ++k) {
    if ((o[k] & 0xF800) != 0xD800) continue;
    if (IsHighSurrogate(o[k]) && k + 1 < units && IsLowSurrogate(o[k + 1])) {
      ++k;
    } else {
      o[k] = 0xFFFD;
    }
  }
  if (bytes.size() % 2 != 0) out.push_back(0xFFFD);
}

}  // namespace

// page_ is declared before table_ and iso2022_ in the class, so it is set by the time their
// initialisers read it. Keep that order.
TextStreamDecoder::TextStreamDecoder(UINT code_page)
    : page_(&FindPage(code_page)),
      table_(page_->Table()),
      iso2022_(page_->number() >= 50220 && page_->number() <= 50222) {
  if (const char* converter = page_->stateful_converter()) {
    stateful_ = OpenIcuConverter(converter);
    if (!stateful_) throw std::invalid_argument(std::string("no ICU converter ") + converter);
  }
}

UINT TextStreamDecoder::code_page() const {
  return page_->number();
}

void TextStreamDecoder::Decode(std::string_view bytes, bool last, std::u16string& out) {
  std::string joined;
  // The view is pointed at joined, which must live until the end of the call.
  if (!carry_.empty()) {
    joined = std::move(carry_);
    joined.append(bytes);
    carry_.clear();
    bytes = joined;
  }
  if (at_start_) {
    if (!last && MayBeMarkStart(bytes)) {
      carry_.assign(bytes);
      return;
    }
    TakeByteOrderMark(bytes);
  }
  if (stateful_) {
    DecodeStateful(bytes, last, out);
    return;
  }
  // Work on copies: DecodeComplete needs the state at the start of these bytes, while
  // CompletePrefix moves the copies to the state at the cut.
  Set set = set_;
  bool shifted = shifted_;
  const std::size_t complete = last ? bytes.size() : CompletePrefix(bytes, set, shifted);
  carry_.assign(bytes.substr(complete));
  DecodeComplete(bytes.substr(0, complete), out);
  set_ = set;
  shifted_ = shifted;
}

void TextStreamDecoder::TakeByteOrderMark(std::string_view& bytes) {
  at_start_ = false;
  UINT marked = 0;
  if (bytes.starts_with(kUtf8Mark)) {
    marked = 65001;
    bytes.remove_prefix(kUtf8Mark.size());
  } else if (bytes.starts_with(kUtf16LeMark)) {
    marked = 1200;
    bytes.remove_prefix(kUtf16LeMark.size());
  } else if (bytes.starts_with(kUtf16BeMark)) {
    marked = 1201;
    bytes.remove_prefix(kUtf16BeMark.size());
  }
  if (marked == 0) return;
  // The mark overrides the page given to the constructor. The old table, ISO-2022 flag and
  // converter must go as well, or Decode and CompletePrefix would keep choosing their branches by
  // them.
  page_ = &FindPage(marked);
  table_ = nullptr;
  iso2022_ = false;
  stateful_.reset();
}

void TextStreamDecoder::DecodeStateful(std::string_view bytes, bool last, std::u16string& out) {
  const char* source = bytes.data();
  const char* const source_end = source + bytes.size();
  UErrorCode status;
  do {
    // ICU calls do nothing when entered with a failure status, so the overflow of the previous
    // round has to be cleared.
    status = U_ZERO_ERROR;
    // At most one unit a byte, besides what the converter held back.
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(source_end - source) + 16);
    UChar* target = out.data() + start;
    // Moves source and target past what it consumed and wrote, so another round resumes where the
    // full buffer stopped it. The target is taken afresh each round because resize may move the
    // buffer.
    ucnv_toUnicode(stateful_.get(), &target, out.data() + out.size(), &source, source_end, nullptr,
                   last, &status);
    out.resize(static_cast<std::size_t>(target - out.data()));
  } while (status == U_BUFFER_OVERFLOW_ERROR);
}

std::size_t TextStreamDecoder::CompletePrefix(std::string_view bytes, Set& set,
                                              bool& shifted) const {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (table_ != nullptr) {
    if (table_->pairs.empty()) return n;
    // A byte that is never a trail byte starts a character: walk forward from
    // the last one (or from the start, itself a boundary).
    std::size_t i = n;
    while (i > 0 && table_->trail[in[i - 1]]) --i;
    // The walk stopped just after a byte that cannot be a trail byte; step back onto it.
    if (i > 0) --i;
    while (i < n) {
      // For single, lead, trail, lead the walk visits 0, 1 and 3 and returns 3, leaving the final
      // lead byte for the next chunk. A lead byte followed by something that is no trail byte
      // counts as one byte.
      if (table_->lead_row[in[i]] == 0) {
        ++i;
      } else if (i + 1 == n) {
        return i;
      } else {
        i += table_->trail[in[i + 1]] ? 2 : 1;
      }
    }
    return n;
  }
  if (page_->is_utf16()) {
    // With the UTF-16LE bytes 41 00 3D D8 00, the odd byte is dropped first (4), then the high
    // surrogate D83D (2), so three bytes wait.
    std::size_t whole = n & ~std::size_t{1};
    if (whole >= 2) {
      const bool big_endian = page_->number() == 1201;
      const char16_t unit = big_endian ? static_cast<char16_t>(in[whole - 2] << 8 | in[whole - 1])
                                       : static_cast<char16_t>(in[whole - 1] << 8 | in[whole - 2]);
      if (IsHighSurrogate(unit)) whole -= 2;
    }
    return whole;
  }
  if (iso2022_) {
    static constexpr struct {
      std::string_view bytes;
      Set set;
    } kEscapes[] = {{"\x1B(B", Set::kAscii},
                    {"\x1B(J", Set::kAscii},
                    {"\x1B(I", Set::kKana},
                    {"\x1B$@", Set::kJis0208},
                    {"\x1B$B", Set::kJis0208}};
    std::size_t i = 0;
    while (i < n) {
      const unsigned char b = in[i];
      if (b == 0x1B) {
        // An escape is three bytes long here; with fewer left it cannot be told which one it is.
        if (n - i < 3) return i;
        ++i;
        // An escape not in the table changes no state: just its ESC byte is passed, and the bytes
        // after it are walked as text.
        for (const auto& e : kEscapes) {
          if (bytes.substr(i - 1).starts_with(e.bytes)) {
            set = e.set;
            i += 2;
            break;
          }
        }
      } else if (b == 0x0E || b == 0x0F) {
        shifted = b == 0x0E;
        ++i;
      } else if (set == Set::kJis0208 && !shifted && b > 0x20 && b < 0x7F) {
        if (i + 1 == n) return i;
        // Both bytes of a pair lie in 21..7E. If the second does not, the first is passed alone,
        // so that an ESC in second place is still seen as an escape.
        i += in[i + 1] > 0x20 && in[i + 1] < 0x7F ? 2 : 1;
      } else {
        ++i;
      }
    }
    return n;
  }
  // UTF-8: a sequence cut at the end starts at most three bytes back.
  std::size_t i = n;
  while (i > 0 && n - i < 3 && IsContinuation(in[i - 1])) --i;
  // No byte before the continuation bytes means no lead byte to wait for.
  if (i == 0) return n;
  const std::size_t start = i - 1;
  // E6 97 is two bytes of a three-byte sequence, so the cut falls before E6; with A5 added the
  // length is reached and the whole input is complete.
  return n - start < Utf8SequenceLength(in[start]) ? start : n;
}

void TextStreamDecoder::DecodeComplete(std::string_view bytes, std::u16string& out) {
  if (bytes.empty()) return;
  if (page_->is_utf16()) {
    AppendUtf16(bytes, page_->number() == 1201, out);
    return;
  }
  if (!iso2022_) {
    out += *page_->Decode(bytes, BadUnits::kReplace);
    return;
  }
  // The state the earlier chunks left, restated in front of this one.
  std::string stated;
  // After a chunk that ended in kJis0208, the bytes 24 22 are decoded as 1B 24 42 24 22. Without
  // the escape they would be read as ASCII.
  if (set_ == Set::kKana) stated = "\x1B(I";
  if (set_ == Set::kJis0208) stated = "\x1B$B";
  if (shifted_) stated += '\x0E';
  stated.append(bytes);
  out += *page_->Decode(stated, BadUnits::kReplace);
}

}  // namespace pellam
