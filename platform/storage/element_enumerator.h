// IEnumSTATSTG over a storage's children as they were when it was made, in
// the order the compound-file directory keeps them (shorter names first,
// then by upper-cased name). Free-threaded.
#pragma once

#include "platform/storage/element.h"
#include "platform/storage/storage.h"

namespace pellam {

HRESULT CreateElementEnumerator(const Element& storage, IEnumSTATSTG** enumerator);

}  // namespace pellam
