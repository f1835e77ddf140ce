/*
 * Moves bytes in chunks of at most 64 KiB, so memory use does not grow with the stream.
 */
#include "platform/storage/stream_copy.h"

#include <algorithm>
#include <cstdint>

namespace pellam {

HRESULT CopyStreamBytes(IStream* source, IStream* target, ULARGE_INTEGER bytes,
                        ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  if (read) read->QuadPart = 0;
  if (written) written->QuadPart = 0;
  if (!target) return STG_E_INVALIDPOINTER;
  BYTE chunk[65536];
  for (std::uint64_t left = bytes.QuadPart; left > 0;) {
    ULONG got = 0;
    HRESULT hr =
        source->Read(chunk, static_cast<ULONG>(std::min<std::uint64_t>(left, sizeof chunk)), &got);
    if (FAILED(hr)) return hr;
    // Nothing read means the source has ended; asking for more than it holds still succeeds.
    if (got == 0) break;
    if (read) read->QuadPart += got;
    ULONG put = 0;
    hr = target->Write(chunk, got, &put);
    // Counted before the failure check, so bytes a failing Write reports are included.
    if (written) written->QuadPart += put;
    if (FAILED(hr)) return hr;
    left -= got;
  }
  return S_OK;
}

}  // namespace pellam
