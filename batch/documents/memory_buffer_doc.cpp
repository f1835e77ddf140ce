/*
 * Presents a string held in memory as a document that is read in one chunk. LoadMore converts the
 * whole text into the window and marks the input ended, while AppendTranslatedText writes to the
 * buffer directly. A null buffer reads as empty text and drops what is written.
 */
#include "batch/documents/memory_buffer_doc.h"

#include "batch/documents/newline_conversion.h"
#include "platform/text/utf.h"

namespace pellam::batch {

MemoryBufferDoc::MemoryBufferDoc(std::u16string* buffer, std::string extension)
    : TextDoc({}, nullptr, "1200"), buffer_(buffer), extension_(std::move(extension)) {
  set_open_after_translation(true);
}

std::FILE* MemoryBufferDoc::Open(const char*, DocumentKind) {
  return nullptr;
}

long long MemoryBufferDoc::GetTotalSize() {
  return buffer_ == nullptr ? 0 : static_cast<long long>(buffer_->size());
}

void MemoryBufferDoc::AppendTranslatedText(std::u16string_view text, bool) {
  if (buffer_ != nullptr) buffer_->append(text);
}

void MemoryBufferDoc::LoadMore(std::size_t consumed) {
  if (consumed != 0) return;
  std::u16string_view text = buffer_ == nullptr ? std::u16string_view() : *buffer_;
  if (text.starts_with(u'\uFEFF')) text.remove_prefix(1);
  text_window_ = ToCRLFNewlines(text);
  loaded_ += static_cast<long long>(text_window_.size());
  // Counted after conversion, like loaded_: "a\nb" gives 4 units here, not the buffer's 3.
  total_size_ = static_cast<long long>(text_window_.size());
  end_of_input_ = true;
}

std::u16string MemoryBufferDoc::GetDisplayName() const {
  return u"Temporary File" + ToUtf16(extension_);
}

}  // namespace pellam::batch
