// IEnumSTATSTG over a snapshot of a storage's children, taken when the
// enumerator is made: later changes to the storage do not show. Elements come
// in the order the compound-file directory keeps them (shorter names first,
// then by upper-cased name). Threading: free-threaded over immutable data,
// except the cursor, which is atomic.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/storage/storage_interfaces.h"

namespace pellam {

struct Element;

class ElementEnumerator final : public ComObject<ElementEnumerator, IEnumSTATSTG> {
 public:
  struct Entry {
    std::u16string name;
    DWORD type;
    std::uint64_t size;
    CLSID clsid;
  };

  static std::shared_ptr<const std::vector<Entry>> Snapshot(const Element& storage);
  explicit ElementEnumerator(std::shared_ptr<const std::vector<Entry>> entries, ULONG next = 0);

  HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumSTATSTG** clone) override;

 private:
  std::shared_ptr<const std::vector<Entry>> entries_;
  std::atomic<ULONG> next_;
};

}  // namespace pellam
