#include "platform/storage/element_enumerator.h"

#include <algorithm>

#include "platform/storage/co_task_mem.h"
#include "platform/storage/element.h"
#include "platform/text/char_class.h"

namespace pellam {

std::shared_ptr<const std::vector<ElementEnumerator::Entry>> ElementEnumerator::Snapshot(
    const Element& storage) {
  auto entries = std::make_shared<std::vector<Entry>>();
  for (const auto& child : storage.children) {
    entries->push_back({child->name, child->is_storage ? STGTY_STORAGE : STGTY_STREAM,
                        child->data.size(), child->clsid});
  }
  std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) {
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return ToUpper(a.name) < ToUpper(b.name);
  });
  return entries;
}

ElementEnumerator::ElementEnumerator(std::shared_ptr<const std::vector<Entry>> entries, ULONG next)
    : entries_(std::move(entries)), next_(next) {}

HRESULT ElementEnumerator::Next(ULONG count, STATSTG* elements, ULONG* fetched) {
  if (fetched) *fetched = 0;
  if (!elements || (count > 1 && !fetched)) return STG_E_INVALIDPOINTER;
  ULONG done = 0;
  while (done < count) {
    ULONG index = next_.load();
    if (index >= entries_->size()) break;
    if (!next_.compare_exchange_weak(index, index + 1)) continue;
    const Entry& e = (*entries_)[index];
    STATSTG& out = elements[done];
    out = STATSTG{};
    out.pwcsName = CoTaskMemString(e.name);
    if (!out.pwcsName) {
      for (ULONG i = 0; i < done; ++i) CoTaskMemFree(elements[i].pwcsName);
      return STG_E_INSUFFICIENTMEMORY;
    }
    out.type = e.type;
    out.cbSize.QuadPart = e.size;
    out.clsid = e.clsid;
    ++done;
  }
  if (fetched) *fetched = done;
  return done == count ? S_OK : S_FALSE;
}

HRESULT ElementEnumerator::Skip(ULONG count) {
  ULONG index = next_.load();
  ULONG to;
  do {
    to =
        static_cast<ULONG>(std::min<std::uint64_t>(std::uint64_t{index} + count, entries_->size()));
  } while (!next_.compare_exchange_weak(index, to));
  return to - index == count ? S_OK : S_FALSE;
}

HRESULT ElementEnumerator::Reset() {
  next_ = 0;
  return S_OK;
}

HRESULT ElementEnumerator::Clone(IEnumSTATSTG** clone) {
  if (!clone) return STG_E_INVALIDPOINTER;
  *clone = MakeComObject<ElementEnumerator>(entries_, next_.load()).Detach();
  return S_OK;
}

}  // namespace pellam
