// IStream::CopyTo done through the two streams' Read and Write, so that it
// works between any streams, ours or proxies. Any thread.
#pragma once

#include "platform/storage/storage.h"

namespace pellam {

// Copies up to `bytes` from `source`'s seek pointer to `target`'s, reporting
// what was read and written (either may be null).
HRESULT CopyStreamBytes(IStream* source, IStream* target, ULARGE_INTEGER bytes,
                        ULARGE_INTEGER* read, ULARGE_INTEGER* written);

}  // namespace pellam
