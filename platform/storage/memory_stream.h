// Streams held in memory, as CreateStreamOnHGlobal gives: growable, readable
// after writing (seek back first), and a way to take the bytes out of any
// stream. Any thread; the streams are free-threaded.
#pragma once

#include <span>
#include <vector>

#include "platform/storage/storage.h"

namespace pellam {

// An empty read/write memory stream, or one holding a copy of `initial`
// with its seek pointer at the start.
HRESULT CreateMemoryStream(IStream** stream);
HRESULT CreateMemoryStream(std::span<const BYTE> initial, IStream** stream);

// The whole content of `stream` from its start, whatever its seek pointer,
// which is left where it was. Works on any IStream, proxies included.
HRESULT ReadStreamBytes(IStream* stream, std::vector<BYTE>* bytes);

}  // namespace pellam
