#include "web/page_decoder.h"

#include <algorithm>
#include <span>

#include "framework/app/app_exceptions.h"
#include "framework/codes/charset_mapper_2sjis.h"
#include "framework/codes/code_pages.h"
#include "platform/text/char_class.h"
#include "platform/text/text_stream_decoder.h"
#include "platform/text/utf.h"
#include "platform/text/win_code_page.h"
#include "web/meta_charset.h"
#include "web/page_body_reader.h"

namespace pellam::web {
namespace {

constexpr std::size_t kReadBlock = 32 * 1024;
// Undeclared bytes held back, at most, while a META element could come.
constexpr std::size_t kMetaWindow = 4096;
// Bytes past the 7-bit start of an undeclared page that decide its code page.
constexpr std::size_t kEvidence = 256;

// The count of leading bytes that read alike in every code page the page
// may be in: 7-bit bytes other than ESC (which starts JIS's shifts).
std::size_t PlainPrefix(std::string_view bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && static_cast<unsigned char>(bytes[n]) < 0x80 && bytes[n] != '\x1B') ++n;
  return n;
}

bool IsJapaneseCodePage(UINT code_page) {
  return code_page == 932 || code_page == 51932 || code_page == 50220 || code_page == 50221 ||
         code_page == 50222;
}

// Whether the bytes hold a BODY start tag: no META element counts after it.
bool HasBodyStart(std::string_view bytes) {
  for (std::size_t at = bytes.find('<'); at != std::string_view::npos;
       at = bytes.find('<', at + 1)) {
    if (EqualsIgnoreAsciiCase(bytes.substr(at + 1, 4), "body")) return true;
  }
  return false;
}

// Whether the bytes are UTF-8 with at least one character beyond ASCII; a
// sequence cut at the end counts when more bytes may come.
bool IsUtf8BeyondAscii(std::string_view bytes, bool whole) {
  std::size_t trail = bytes.size();
  if (!whole) {
    // Up to three bytes of a cut sequence wait.
    std::size_t back = 0;
    while (back < 3 && back < bytes.size() &&
           (static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80) {
      ++back;
    }
    if (back < bytes.size() && static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) >= 0xC0) {
      trail = bytes.size() - 1 - back;
    }
  }
  const std::string_view complete = bytes.substr(0, trail);
  if (std::all_of(complete.begin(), complete.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return false;
  }
  return Utf8ToUtf16(complete, BadUnits::kRefuse).has_value();
}

bool IsShiftJisLead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

void PageDecoder::DecodeConvertedShiftJis(std::string_view bytes, bool last,
                                          std::u16string& out) {
  // The converter's formula puts EUC-JP's and JIS's rows 0x75-0x7E, which
  // JIS X 0208 leaves unassigned (EUC-JP's user-defined rows F5-FE), on
  // Shift-JIS lead bytes EB-EF, where code page 932 reads other characters
  // or none: each such character is read as U+FFFD instead.
  std::string held = std::move(shift_jis_carry_);
  shift_jis_carry_.clear();
  held.append(bytes);
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < held.size()) {
    const auto lead = static_cast<unsigned char>(held[at]);
    if (!IsShiftJisLead(lead)) {
      ++at;
      continue;
    }
    if (at + 1 == held.size()) break;
    if (lead >= 0xEB && lead <= 0xEF) {
      decoder_->Decode(std::string_view(held).substr(start, at - start), false, out);
      out += u'\uFFFD';
      start = at + 2;
    }
    at += 2;
  }
  if (!last && at + 1 == held.size()) {
    // A lead byte at the end waits for its trail byte.
    decoder_->Decode(std::string_view(held).substr(start, at - start), false, out);
    shift_jis_carry_ = held.substr(at);
    return;
  }
  decoder_->Decode(std::string_view(held).substr(start), last, out);
}

PageDecoder::PageDecoder(PageBodyReader& body, std::optional<UINT> declared) : body_(body) {
  if (declared) Start(*declared, true);
}

PageDecoder::~PageDecoder() = default;

bool PageDecoder::ReadMore() {
  if (ended_) return false;
  const std::size_t old_size = pending_.size();
  pending_.resize(old_size + kReadBlock);
  const std::size_t n = body_.Read(std::span<char>(pending_.data() + old_size, kReadBlock));
  pending_.resize(old_size + n);
  if (n == 0) ended_ = true;
  return n > 0;
}

bool PageDecoder::TryDecide() {
  if (!meta_passed_) {
    std::size_t usable = pending_.size();
    if (const std::optional<UINT> named = FindMetaCharset(pending_, usable)) {
      Start(*named, true);
      return true;
    }
    if (!ended_ && pending_.size() < kMetaWindow && !HasBodyStart(pending_)) return false;
    meta_passed_ = true;
  }
  // Undeclared: the bytes decide once enough of them past the 7-bit text
  // (which reads alike in every candidate) have come.
  const std::size_t plain = PlainPrefix(pending_);
  if (!ended_ && pending_.size() - plain < kEvidence) return false;
  // Well-formed UTF-8 with characters beyond ASCII is UTF-8: Japanese and
  // Chinese encodings hardly ever read so.
  if (IsUtf8BeyondAscii(pending_, ended_)) {
    Start(CP_UTF8, false);
  } else {
    Start(framework::DetectCodePage(pending_, u"Japanese"), false);
  }
  return true;
}

void PageDecoder::Start(UINT code_page, bool declared) {
  // A named code page this system cannot convert is read as Western text
  // rather than refused: the page still reads in part.
  if (!IsJapaneseCodePage(code_page) && !framework::IsCodePageInstalled(code_page)) {
    code_page = 1252;
  }
  code_page_ = code_page;
  // Shift-JIS that a page names is read as it is; the other Japanese
  // encodings, and Shift-JIS only guessed, go through the converter, which
  // still tells EUC-JP and JIS from it by their bytes.
  if (IsJapaneseCodePage(code_page) && !(declared && code_page == 932)) {
    japanese_ = std::make_unique<framework::CharsetMapper2SJIS>();
    japanese_->SetCodePage(code_page);
    decoder_ = std::make_unique<TextStreamDecoder>(932);
  } else {
    decoder_ = std::make_unique<TextStreamDecoder>(code_page);
  }
}

std::u16string PageDecoder::DecodePending() {
  std::u16string text;
  if (!japanese_) {
    decoder_->Decode(pending_, ended_, text);
    pending_.clear();
    return text;
  }
  japanese_->Write(pending_);
  pending_.clear();
  if (ended_ && !japanese_ended_) {
    japanese_->EndOfInput();
    japanese_ended_ = true;
  }
  std::string sjis(japanese_->GetAvailableLength(), '\0');
  sjis.resize(japanese_->Read(sjis.data(), sjis.size()));
  if (framework::NeedsConversion(japanese_->code_type())) {
    DecodeConvertedShiftJis(sjis, ended_, text);
  } else {
    decoder_->Decode(sjis, ended_, text);
  }
  return text;
}

std::u16string PageDecoder::NextChunk() {
  for (;;) {
    if (!code_page_ && !TryDecide()) {
      // Undecided 7-bit text goes on at once.
      const std::size_t plain = meta_passed_ ? PlainPrefix(pending_) : 0;
      if (plain > 0) {
        std::u16string text(pending_.begin(), pending_.begin() + plain);
        pending_.erase(0, plain);
        return text;
      }
      ReadMore();
      continue;
    }
    if (pending_.empty() && !ended_) ReadMore();
    std::u16string text = DecodePending();
    if (!text.empty() || ended_) return text;
  }
}

}  // namespace pellam::web
