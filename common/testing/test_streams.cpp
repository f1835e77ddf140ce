#include "common/testing/test_streams.h"

#include <algorithm>
#include <cstring>

namespace pellam::engine::testing {

HRESULT FaultyStream::Take(ULONG asked, ULONG* allowed) {
  if (asked > budget_ && FAILED(failure_)) return failure_;
  *allowed = std::min(asked, budget_);
  budget_ -= *allowed;
  return S_OK;
}

HRESULT FaultyStream::Read(void* buffer, ULONG bytes, ULONG* read) {
  ULONG allowed = 0;
  if (HRESULT hr = Take(bytes, &allowed); FAILED(hr)) return hr;
  allowed = std::min<ULONG>(allowed, static_cast<ULONG>(bytes_.size()) - position_);
  std::memcpy(buffer, bytes_.data() + position_, allowed);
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
  return S_OK;
}

}  // namespace pellam::engine::testing
