// PageDecoder: a fetched page's body as UTF-16 text, piece by piece while it
// arrives. The code page is the one the response's Content-Type names, else
// the one a META element of the page names, else UTF-8 when the bytes are
// well-formed UTF-8, else the one the bytes show (Japanese encodings told
// apart, as the suite's detection does). While a META element could still
// come (the first 4 KiB, up to the BODY start tag) bytes wait; an
// undeclared page's 7-bit start goes on at once, and its first 256 bytes
// past that decide. EUC-JP and JIS text goes through the suite's Shift-JIS
// converter; EUC-JP's user-defined rows (F5-FE), which no standard
// assigns, are read as U+FFFD. A character cut by a read waits for its
// other bytes; a piece is never empty before the end of the body.
//
// Threading: one thread at a time. Not guaranteed: a page whose META
// element comes after its first 4 KiB and after its BODY start tag is read
// in the code page its bytes show, not in the one it names.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace pellam {
class TextStreamDecoder;
namespace framework {
class CharsetMapper2SJIS;
}
}  // namespace pellam

namespace pellam::web {

class PageBodyReader;

class PageDecoder {
 public:
  // `declared`: the code page of the response's Content-Type, if any.
  PageDecoder(PageBodyReader& body, std::optional<UINT> declared);
  ~PageDecoder();
  PageDecoder(const PageDecoder&) = delete;
  PageDecoder& operator=(const PageDecoder&) = delete;

  // The next piece of text; empty only at the end of the body. Raises what
  // the body reader raises, and CodePageNotInstalledException when the
  // detected code page cannot be converted.
  std::u16string NextChunk();
  // The code page in use; nullopt until it is decided.
  std::optional<UINT> code_page() const { return code_page_; }

 private:
  // Appends body bytes to pending_; false (and ended_) at the end.
  bool ReadMore();
  // Decides the code page when the bytes so far allow it; false to wait.
  bool TryDecide();
  void Start(UINT code_page, bool declared);
  std::u16string DecodePending();
  // The converter's Shift-JIS output through decoder_, its characters of
  // unassigned JIS rows as U+FFFD.
  void DecodeConvertedShiftJis(std::string_view bytes, bool last, std::u16string& out);

  PageBodyReader& body_;
  std::string pending_;  // bytes read, not yet decoded
  bool ended_ = false;
  bool meta_passed_ = false;  // no META element names the code page
  std::optional<UINT> code_page_;
  std::unique_ptr<framework::CharsetMapper2SJIS> japanese_;  // EUC-JP, JIS, undeclared 932
  bool japanese_ended_ = false;
  std::unique_ptr<TextStreamDecoder> decoder_;
  std::string shift_jis_carry_;  // a lead byte waiting for its trail byte
};

}  // namespace pellam::web
