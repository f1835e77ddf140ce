/*
 * Keeps a stream in one buffer with a read position and hands it on as Shift-JIS. Write feeds the
 * detector until it decides; the unread part is then converted in place, and later writes are
 * converted as they are appended. The converter may hold a cut-off character between writes, so
 * the end of the input must be announced to get it out. While the encoding is open, reading stops
 * before the first byte that could matter to the decision, so that nothing is given away
 * unconverted.
 */
#include "framework/codes/charset_mapper_2sjis.h"

#include <algorithm>
#include <cstring>

#include "framework/codes/code_pages.h"
#include "framework/codes/euc_to_shift_jis_convertor.h"
#include "framework/codes/seven_to_shift_jis_convertor.h"

namespace pellam::framework {
namespace {

// Only the two code pages that need conversion count as decided here. Code page 932 also gives
// kUndecided, which leaves its bytes as they are in SetText and DecodeJapanese.
JapaneseCodeType CodeTypeOfCodePage(UINT code_page) {
  if (code_page == 51932) return JapaneseCodeType::kEucJp;
  if (code_page == 50220) return JapaneseCodeType::kIso2022Jp;
  return JapaneseCodeType::kUndecided;
}

}  // namespace

CharsetMapper2SJIS::CharsetMapper2SJIS() = default;
CharsetMapper2SJIS::~CharsetMapper2SJIS() = default;

// convertor_chosen_ is kept apart from the pointer because null is a valid choice, meaning no
// conversion. The first call fixes the choice and later types are ignored, so it must not be
// called before the type is decided.
RealCodeTypeConvertor* CharsetMapper2SJIS::SelectConvertor(JapaneseCodeType type) {
  if (!convertor_chosen_) {
    convertor_chosen_ = true;
    if (type == JapaneseCodeType::kEucJp) {
      convertor_ = std::make_unique<EUCToShiftJISConvertor>();
    } else if (NeedsConversion(type)) {
      convertor_ = std::make_unique<SevenToShiftJISConvertor>();
    }
  }
  return convertor_.get();
}

// Starting at read_ loses no shift state: what could be read while the type was open held neither
// an escape nor a high byte.
void CharsetMapper2SJIS::ConvertBuffer() {
  RealCodeTypeConvertor* convertor = SelectConvertor(detector_.code_type());
  if (convertor == nullptr) return;
  // The converter is new and holds nothing: its output never overtakes its
  // input, so it is written in place.
  char* unread = buffer_.data() + read_;
  const std::size_t written = convertor->Convert(unread, unread, buffer_.size() - read_);
  buffer_.resize(read_ + written);
}

// The extra kMaxCarry bytes leave room for what the converter still holds from the previous write.
// `bytes` must not point into buffer_, because resize may move it.
void CharsetMapper2SJIS::AppendConverted(std::string_view bytes) {
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + bytes.size() + RealCodeTypeConvertor::kMaxCarry);
  const std::size_t written = SelectConvertor(detector_.code_type())
                                  ->Convert(buffer_.data() + old_size, bytes.data(), bytes.size());
  buffer_.resize(old_size + written);
}

void CharsetMapper2SJIS::SetCodePage(UINT code_page) {
  const JapaneseCodeType type = CodeTypeOfCodePage(code_page);
  if (type != JapaneseCodeType::kUndecided) detector_.set_code_type(type);
}

void CharsetMapper2SJIS::Write(std::string_view bytes) {
  // A fully read buffer is emptied before anything is added, so a reader that keeps up stops it
  // from growing with the stream.
  if (read_ == buffer_.size()) {
    buffer_.clear();
    read_ = 0;
  }
  const JapaneseCodeType type = detector_.code_type();
  if (type != JapaneseCodeType::kUndecided) {
    if (!NeedsConversion(type)) {
      buffer_.append(bytes);
      return;
    }
    AppendConverted(bytes);
    return;
  }
  // All the bytes are stored before detection, so that ConvertBuffer covers those after the
  // deciding byte and the high bytes held back from earlier writes.
  buffer_.append(bytes);
  for (const char c : bytes) {
    detector_.Feed(static_cast<unsigned char>(c));
    if (detector_.code_type() != JapaneseCodeType::kUndecided) break;
  }
  if (NeedsConversion(detector_.code_type())) ConvertBuffer();
}

// The text is complete, so the converter is finished at once. end_of_input_ stays as it was, so
// IsExhausted does not turn true through this call alone.
void CharsetMapper2SJIS::SetText(std::string_view bytes, UINT code_page) {
  read_ = 0;
  const JapaneseCodeType type = CodeTypeOfCodePage(code_page);
  if (type == JapaneseCodeType::kUndecided) {
    buffer_.assign(bytes);
    return;
  }
  detector_.set_code_type(type);
  buffer_.clear();
  AppendConverted(bytes);
  FinishConversion();
}

void CharsetMapper2SJIS::FinishConversion() {
  if (!convertor_) return;
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + RealCodeTypeConvertor::kMaxCarry);
  buffer_.resize(old_size + convertor_->Finish(buffer_.data() + old_size));
}

void CharsetMapper2SJIS::EndOfInput() {
  end_of_input_ = true;
  FinishConversion();
}

bool CharsetMapper2SJIS::IsExhausted() const {
  return end_of_input_ && GetAvailableLength() == 0;
}

// With the type open and "ab", ESC, "$B" unread, the result is 2: the escape and what follows wait
// for the decision. Once the type is known or the input has ended, the whole unread part counts.
std::size_t CharsetMapper2SJIS::GetAvailableLength() const {
  const std::size_t unread = buffer_.size() - read_;
  if (detector_.code_type() != JapaneseCodeType::kUndecided || end_of_input_) return unread;
  const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(read_);
  const auto stop = std::find_if(begin, buffer_.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || b == 0x1B;
  });
  return static_cast<std::size_t>(stop - begin);
}

// A count of 0 does not mean the end of the stream, as bytes may be waiting for the decision;
// IsExhausted tells the two apart.
std::size_t CharsetMapper2SJIS::Read(char* destination, std::size_t maximum) {
  const std::size_t n = std::min(maximum, GetAvailableLength());
  if (n > 0) std::memcpy(destination, buffer_.data() + read_, n);
  read_ += n;
  return n;
}

// DecodeAnsi calls this function for 51932 and 50220, and this function calls DecodeAnsi only with
// other code pages. That keeps the two from calling each other endlessly.
std::u16string DecodeJapanese(std::string_view bytes, UINT code_page) {
  if (CodeTypeOfCodePage(code_page) == JapaneseCodeType::kUndecided) {
    return DecodeAnsi(bytes, code_page);
  }
  CharsetMapper2SJIS mapper;
  mapper.SetText(bytes, code_page);
  std::string sjis(bytes.size(), '\0');
  sjis.resize(mapper.Read(sjis.data(), sjis.size()));
  return DecodeAnsi(sjis, 932);
}

}  // namespace pellam::framework
