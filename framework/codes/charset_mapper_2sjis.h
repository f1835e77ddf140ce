// A buffer that takes Japanese text in Shift-JIS, EUC-JP or 7-bit JIS as it
// arrives, finds out which encoding it is in from its first telling bytes
// (or is told), and gives it back as Shift-JIS. Until the encoding is known
// only the leading 7-bit text, which reads the same in all of them, can be
// read; after EndOfInput everything can, converted or not.
// Threading: one stream, one thread. Not guaranteed: a decision on text
// whose high bytes read the same in EUC-JP and Shift-JIS (it stays as it is).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "framework/codes/japanese_code_type.h"
#include "framework/codes/real_code_type_convertor.h"
#include "platform/base/win_types.h"

namespace pellam::framework {

class CharsetMapper2SJIS {
 public:
  CharsetMapper2SJIS();
  ~CharsetMapper2SJIS();
  CharsetMapper2SJIS(const CharsetMapper2SJIS&) = delete;
  CharsetMapper2SJIS& operator=(const CharsetMapper2SJIS&) = delete;

  // Tells the stream's encoding before its first byte: code page 51932
  // (EUC-JP) and 50220 (JIS) decide it; any other leaves it to be found.
  void SetCodePage(UINT code_page);
  // Appends bytes of the stream, converting them once the encoding is known.
  void Write(std::string_view bytes);
  // Replaces the buffer by a whole text: code page 51932 (EUC-JP) and 50220
  // (JIS) decide the encoding and convert it (a character cut off at its end
  // included), any other keeps the bytes.
  void SetText(std::string_view bytes, UINT code_page);
  // Everything becomes readable; a character cut off at the end is written
  // as its byte or as 〓.
  void EndOfInput();
  // True when the input has ended and everything has been read.
  bool IsExhausted() const;
  // The count of bytes Read can give now.
  std::size_t GetAvailableLength() const;
  // Moves up to `maximum` readable bytes to `destination`; returns the count.
  std::size_t Read(char* destination, std::size_t maximum);

  JapaneseCodeType code_type() const { return detector_.code_type(); }

 private:
  // The converter for the decided type (chosen once), or null.
  RealCodeTypeConvertor* SelectConvertor(JapaneseCodeType type);
  // Converts the unread part of the buffer in place.
  void ConvertBuffer();
  // Appends what the converter still holds.
  void FinishConversion();
  // Appends the conversion of `bytes` (the type is decided and needs it).
  void AppendConverted(std::string_view bytes);

  std::string buffer_;
  std::size_t read_ = 0;  // bytes of buffer_ already read
  bool end_of_input_ = false;
  JapaneseCodeTypeDetector detector_;
  bool convertor_chosen_ = false;
  std::unique_ptr<RealCodeTypeConvertor> convertor_;
};

// Japanese text in code page 51932 (EUC-JP) or 50220 (JIS), converted to
// Shift-JIS and decoded as code page 932; any other code page is decoded as
// it is. NUL bytes are characters: the whole text is decoded.
std::u16string DecodeJapanese(std::string_view bytes, UINT code_page);

}  // namespace pellam::framework
