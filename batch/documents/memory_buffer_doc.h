// MemoryBufferDoc: a document over a wide string owned by someone else: the
// text of an in-memory job as a source, or the caller's buffer that an
// in-memory translation is written into. It has no file; its code page is
// 1200 (UTF-16LE).
//
// One run's thread; the buffer must outlive the document. Not guaranteed:
// loading in chunks (the whole buffer is one chunk).
#pragma once

#include <string>

#include "batch/documents/text_doc.h"

namespace pellam::batch {

class MemoryBufferDoc final : public TextDoc {
 public:
  MemoryBufferDoc(std::u16string* buffer, std::string extension);

  std::FILE* Open(const char* mode, DocumentKind output_kind) override;
  void Close() override {}
  void CloseAndDelete() override {}
  long long GetTotalSize() override;
  // Appends to the buffer as it is (no blank added).
  void AppendTranslatedText(std::u16string_view text, bool add_space) override;
  void FlushText() override {}
  // The whole buffer (a leading U+FEFF dropped) with CR LF line ends, on the
  // first call; later calls do nothing.
  void LoadMore(std::size_t consumed) override;
  // "Temporary File" and the extension.
  std::u16string GetDisplayName() const override;

 private:
  std::u16string* buffer_;
  std::string extension_;
};

}  // namespace pellam::batch
