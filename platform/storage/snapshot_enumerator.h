// An IEnumXXX over a list taken when the enumerator is made: later changes
// to the source do not show. `Entry` is what the list holds and
// `CopyOut(const Entry&, Item*)` fills one caller-owned item (returning an
// HRESULT; `FreeItem(Item&)` undoes it when a later copy fails).
// Threading: free-threaded; the list is immutable and the cursor atomic.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/com_object.h"

namespace pellam {

template <typename Interface, typename Item, typename Entry, auto CopyOut, auto FreeItem>
class SnapshotEnumerator final
    : public ComObject<SnapshotEnumerator<Interface, Item, Entry, CopyOut, FreeItem>, Interface> {
 public:
  explicit SnapshotEnumerator(std::shared_ptr<const std::vector<Entry>> entries, ULONG next = 0)
      : entries_(std::move(entries)), next_(next) {}

  HRESULT Next(ULONG count, Item* items, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (!items || (count > 1 && !fetched)) return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    while (done < count) {
      ULONG index = next_.load();
      if (index >= entries_->size()) break;
      if (!next_.compare_exchange_weak(index, index + 1)) continue;
      if (HRESULT hr = CopyOut((*entries_)[index], &items[done]); FAILED(hr)) {
        for (ULONG i = 0; i < done; ++i) FreeItem(items[i]);
        return hr;
      }
      ++done;
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG count) override {
    ULONG index = next_.load();
    ULONG to;
    do {
      to = static_cast<ULONG>(
          std::min<std::uint64_t>(std::uint64_t{index} + count, entries_->size()));
    } while (!next_.compare_exchange_weak(index, to));
    return to - index == count ? S_OK : S_FALSE;
  }

  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

  HRESULT Clone(Interface** clone) override {
    if (!clone) return STG_E_INVALIDPOINTER;
    *clone = MakeComObject<SnapshotEnumerator>(entries_, next_.load()).Detach();
    return S_OK;
  }

 private:
  std::shared_ptr<const std::vector<Entry>> entries_;
  std::atomic<ULONG> next_;
};

}  // namespace pellam
