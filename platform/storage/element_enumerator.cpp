/*
 * Copies a storage's children into a sorted vector and hands it to an enumerator, so later edits
 * to the tree do not show in it. CopyOut turns an entry into a STATSTG with its own copy of the
 * name, and FreeItem releases that copy.
 */
#include "platform/storage/element_enumerator.h"

#include <algorithm>

#include "platform/com/co_task_mem.h"
#include "platform/storage/snapshot_enumerator.h"
#include "platform/text/char_class.h"

namespace pellam {
namespace {

struct Entry {
  std::u16string name;
  DWORD type;
  std::uint64_t size;
  CLSID clsid;
};

HRESULT CopyOut(const Entry& e, STATSTG* out) {
  *out = STATSTG{};
  out->pwcsName = TaskStringCopy(e.name.data(), e.name.size());
  if (!out->pwcsName) return STG_E_INSUFFICIENTMEMORY;
  out->type = e.type;
  out->cbSize.QuadPart = e.size;
  out->clsid = e.clsid;
  return S_OK;
}

void FreeItem(STATSTG& item) {
  CoTaskMemFree(item.pwcsName);
}

using Enumerator = SnapshotEnumerator<IEnumSTATSTG, STATSTG, Entry, CopyOut, FreeItem>;

}  // namespace

HRESULT CreateElementEnumerator(const Element& storage, IEnumSTATSTG** enumerator) {
  auto entries = std::make_shared<std::vector<Entry>>();
  for (const auto& child : storage.children) {
    entries->push_back({child->name, child->is_storage ? STGTY_STORAGE : STGTY_STREAM,
                        child->data.size(), child->clsid});
  }
  // Length decides first and upper-cased text only breaks ties: "Zed" comes before "Alpha" (3
  // units against 5), while "beta" follows "Alfa", both having 4.
  std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) {
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return ToUpper(a.name) < ToUpper(b.name);
  });
  *enumerator = MakeComObject<Enumerator>(std::move(entries)).Detach();
  return S_OK;
}

}  // namespace pellam
