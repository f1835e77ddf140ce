/*
 * Serves reads from one buffer and gathers writes in another, with both drawing on a single byte
 * budget that Take spends before a byte moves. Reads start at the position Seek sets and advance
 * it; writes append and leave it alone.
 */
#include "common/testing/test_streams.h"

#include <algorithm>
#include <cstring>

namespace pellam::engine::testing {

HRESULT FaultyStream::Take(ULONG asked, ULONG* allowed) {
  // With a budget of 10, a request for 12 bytes and a failing failure_ moves nothing and leaves
  // the budget at 10; with S_OK it allows 10 and leaves 0.
  if (asked > budget_ && FAILED(failure_)) return failure_;
  *allowed = std::min(asked, budget_);
  budget_ -= *allowed;
  return S_OK;
}

HRESULT FaultyStream::Read(void* buffer, ULONG bytes, ULONG* read) {
  ++read_calls_;
  ULONG allowed = 0;
  // The budget is charged for what was asked, even when the buffer holds less: asking 12 of a
  // 5-byte buffer with a budget of 20 leaves 8.
  if (HRESULT hr = Take(bytes, &allowed); FAILED(hr)) return hr;
  const ULONG size = static_cast<ULONG>(bytes_.size());
  // Seek may put the position past the end. Clamping it to the size keeps the unsigned subtraction
  // from wrapping: position 9 in 5 bytes leaves 0.
  allowed = std::min(allowed, size - std::min(position_, size));
  if (allowed > 0) std::memcpy(buffer, bytes_.data() + position_, allowed);
  position_ += allowed;
  if (read) *read = allowed;
  return allowed == bytes ? S_OK : S_FALSE;
}

HRESULT FaultyStream::Write(const void* buffer, ULONG bytes, ULONG* written) {
  ULONG allowed = 0;
  if (HRESULT hr = Take(bytes, &allowed); FAILED(hr)) return hr;
  const auto* data = static_cast<const BYTE*>(buffer);
  written_.insert(written_.end(), data, data + allowed);
  if (written) *written = allowed;
  // A short write also answers S_OK, so only `written` tells the caller about it.
  return S_OK;
}

HRESULT FaultyStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  if (seeking_ == Seeking::kNone) return E_NOTIMPL;
  if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  LONGLONG base = 0;
  if (origin == STREAM_SEEK_CUR) base = position_;
  if (origin == STREAM_SEEK_END) base = static_cast<LONGLONG>(bytes_.size());
  const LONGLONG to = base + move.QuadPart;
  // position_ is 32 bits wide, so a target outside its range is refused before the cast could
  // truncate it, and the position stays as it was.
  if (to < 0 || to > LONGLONG{0xFFFFFFFF}) return STG_E_INVALIDPOINTER;
  position_ = static_cast<ULONG>(to);
  if (position) position->QuadPart = position_;
  return S_OK;
}

HRESULT FaultyStream::Stat(STATSTG* stat, DWORD) {
  if (seeking_ != Seeking::kWithSize) return E_NOTIMPL;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = bytes_.size();
  return S_OK;
}

}  // namespace pellam::engine::testing
