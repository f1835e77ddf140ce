/*
 * Makes memory streams out of ElementStream and reads any IStream to its end. A memory stream is a
 * stream element paired with a StorageDocument of its own, which supplies the mutex, size limit
 * and write permission that ElementStream asks for; the element is not added to that document's
 * tree.
 */
#include "platform/storage/memory_stream.h"

#include "platform/storage/element_stream.h"
#include "platform/storage/storage_error.h"

namespace pellam {

HRESULT CreateMemoryStream(IStream** stream) {
  return CreateMemoryStream({}, stream);
}

HRESULT CreateMemoryStream(std::span<const BYTE> initial, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  return GuardComCall(kStorageGuardCodes, [&] {
    auto element = Element::NewStream(u"");
    element->data.assign(initial.begin(), initial.end());
    auto document = std::make_shared<StorageDocument>(
        Element::NewStorage(u""), StorageDocument::Options{.path = {}, .writable = true});
    *stream = MakeComObject<ElementStream>(document, element, STGM_READWRITE).Detach();
    return S_OK;
  });
}

HRESULT ReadStreamBytes(IStream* stream, std::vector<BYTE>* bytes) {
  if (!stream || !bytes) return E_POINTER;
  bytes->clear();
  return GuardComCall(kStorageGuardCodes, [&] {
    ULARGE_INTEGER saved{};
    HRESULT hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &saved);
    if (FAILED(hr)) return hr;
    hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    BYTE chunk[65536];
    while (SUCCEEDED(hr)) {
      ULONG got = 0;
      hr = stream->Read(chunk, sizeof chunk, &got);
      if (FAILED(hr) || got == 0) break;
      bytes->insert(bytes->end(), chunk, chunk + got);
    }
    // Reached after a failed seek or read too, so the old position is restored either way. The
    // earlier error wins over one from restoring, and `bytes` may then hold only part of the
    // content.
    LARGE_INTEGER back{};
    back.QuadPart = static_cast<LONGLONG>(saved.QuadPart);
    HRESULT restore = stream->Seek(back, STREAM_SEEK_SET, nullptr);
    return FAILED(hr) ? hr : restore;
  });
}

}  // namespace pellam
