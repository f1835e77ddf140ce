/*
 * Serves reads, writes and seeks straight from an element's byte vector. Methods that touch the
 * bytes or the seek pointer take the document's mutex first and then check that the element is
 * still alive; those that change bytes also check write access and mark the document dirty. Clones
 * hold the same element, so a write through one shows in the others at once. Nothing here saves
 * the document: Commit and Revert only report whether the element is alive.
 */
#include "platform/storage/element_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/com/co_task_mem.h"
#include "platform/storage/storage_error.h"
#include "platform/storage/stream_copy.h"

namespace pellam {

ElementStream::ElementStream(std::shared_ptr<StorageDocument> document,
                             std::shared_ptr<Element> element, DWORD mode)
    : document_(std::move(document)), element_(std::move(element)), mode_(mode) {}

HRESULT ElementStream::CheckAlive() const {
  return element_->reverted ? STG_E_REVERTED : S_OK;
}

// Both the stream's own mode and the document must allow writing. STGM_READ is zero and cannot be
// tested as a bit, so access is judged from the two write bits.
HRESULT ElementStream::CheckWritable() const {
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  return (mode_ & (STGM_WRITE | STGM_READWRITE)) && document_->writable() ? S_OK
                                                                          : STG_E_ACCESSDENIED;
}

// Call with the mutex held and after CheckWritable. The limit is checked before the vector
// changes, so a refused size leaves the bytes as they were. Growth fills with zeros; shrinking
// leaves position_ alone, possibly past the new end.
HRESULT ElementStream::Resize(std::uint64_t size) {
  if (size > document_->max_stream_size()) return document_->too_large_error();
  element_->data.resize(static_cast<std::size_t>(size));
  document_->MarkDirty();
  return S_OK;
}

HRESULT ElementStream::Read(void* buffer, ULONG bytes, ULONG* read) {
  if (read) *read = 0;
  if (!buffer && bytes) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  const auto& data = element_->data;
  // The seek pointer may lie past the end, where a plain subtraction would wrap, so that case
  // counts as zero bytes available. With 10 bytes and position 8, a read of 5 copies 2 and still
  // returns S_OK; the caller learns of the end from the count.
  std::uint64_t available = position_ < data.size() ? data.size() - position_ : 0;
  auto n = static_cast<ULONG>(std::min<std::uint64_t>(bytes, available));
  if (n) std::memcpy(buffer, data.data() + position_, n);
  position_ += n;
  if (read) *read = n;
  return S_OK;
}

HRESULT ElementStream::Write(const void* buffer, ULONG bytes, ULONG* written) {
  if (written) *written = 0;
  if (!buffer && bytes) return STG_E_INVALIDPOINTER;
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    if (HRESULT hr = CheckWritable(); FAILED(hr)) return hr;
    if (bytes == 0) return S_OK;
    std::uint64_t end = position_ + bytes;
    auto& data = element_->data;
    if (position_ == data.size()) {
      // Written at the end: appended, without zero-filling the room first.
      if (end > document_->max_stream_size()) return document_->too_large_error();
      const auto* first = static_cast<const BYTE*>(buffer);
      data.insert(data.end(), first, first + bytes);
    } else {
      // Growing zero-fills any gap left by a seek past the end: with 10 bytes, position 15 and 4
      // new bytes, end is 19 and bytes 10 to 14 read as zero.
      if (end > data.size()) {
        if (HRESULT hr = Resize(end); FAILED(hr)) return hr;
      }
      std::memcpy(data.data() + position_, buffer, bytes);
    }
    document_->MarkDirty();
    position_ = end;
    if (written) *written = bytes;
    return S_OK;
  });
}

HRESULT ElementStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) {
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  std::int64_t base = 0;
  switch (origin) {
    case STREAM_SEEK_SET:
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<std::int64_t>(position_);
      break;
    case STREAM_SEEK_END:
      base = static_cast<std::int64_t>(element_->data.size());
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  std::int64_t target = 0;
  // Signed overflow and a target before the start are both refused with position_ unchanged. A
  // target beyond the end is accepted and does not grow the stream until something is written
  // there.
  if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) {
    return STG_E_INVALIDFUNCTION;
  }
  position_ = static_cast<std::uint64_t>(target);
  if (new_position) new_position->QuadPart = position_;
  return S_OK;
}

HRESULT ElementStream::SetSize(ULARGE_INTEGER size) {
  return GuardComCall(kStorageGuardCodes, [&] {
    std::lock_guard lock(document_->mutex());
    if (HRESULT hr = CheckWritable(); FAILED(hr)) return hr;
    return Resize(size.QuadPart);
  });
}

HRESULT ElementStream::CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                              ULARGE_INTEGER* written) {
  return CopyStreamBytes(this, target, bytes, read, written);
}

HRESULT ElementStream::Commit(DWORD) {
  std::lock_guard lock(document_->mutex());
  return CheckAlive();
}

HRESULT ElementStream::Revert() {
  std::lock_guard lock(document_->mutex());
  return CheckAlive();
}

HRESULT ElementStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
  return STG_E_INVALIDFUNCTION;
}

HRESULT ElementStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
  return STG_E_INVALIDFUNCTION;
}

HRESULT ElementStream::Stat(STATSTG* stat, DWORD flags) {
  if (!stat) return STG_E_INVALIDPOINTER;
  if (flags != STATFLAG_DEFAULT && flags != STATFLAG_NONAME) return STG_E_INVALIDFLAG;
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  *stat = STATSTG{};
  if (flags == STATFLAG_DEFAULT && !element_->name.empty()) {
    stat->pwcsName = TaskStringCopy(element_->name.data(), element_->name.size());
    if (!stat->pwcsName) return STG_E_INSUFFICIENTMEMORY;
  }
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = element_->data.size();
  stat->grfMode = mode_;
  return S_OK;
}

HRESULT ElementStream::Clone(IStream** clone) {
  if (!clone) return STG_E_INVALIDPOINTER;
  *clone = nullptr;
  std::lock_guard lock(document_->mutex());
  if (HRESULT hr = CheckAlive(); FAILED(hr)) return hr;
  auto copy = MakeComObject<ElementStream>(document_, element_, mode_);
  copy->position_ = position_;
  *clone = copy.Detach();
  return S_OK;
}

}  // namespace pellam
