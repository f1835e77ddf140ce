// One element of a compound file held in memory: a storage with its children
// or a stream with its bytes. The compound-file reader builds this tree, the
// writer serialises it, and the storage objects edit it.
//
// Names follow the compound-file rules: 1 to 31 UTF-16 units, none of
// NUL, '/', '\\', ':', '!', unique among siblings ignoring case. Not thread-safe:
// the owner of a tree serialises access to it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/guid.h"
#include "platform/base/hresult.h"

namespace pellam {

struct Element {
  std::u16string name;
  bool is_storage = false;
  CLSID clsid = GUID_NULL;                         // storages only
  std::vector<BYTE> data;                          // streams only
  std::vector<std::shared_ptr<Element>> children;  // storages only
  // Set when the element is destroyed or replaced while objects still refer
  // to it; they then answer STG_E_REVERTED.
  bool reverted = false;

  static std::shared_ptr<Element> NewStorage(std::u16string name);
  static std::shared_ptr<Element> NewStream(std::u16string name);

  // The child whose name equals `name` ignoring case, or null.
  std::shared_ptr<Element> FindChild(std::u16string_view name) const;
  // Removes a child and marks it and its descendants reverted.
  void RemoveChild(const Element& child);
};

inline constexpr std::size_t kMaxElementNameLength = 31;

// S_OK for a name a new element may take, else STG_E_INVALIDNAME.
HRESULT CheckElementName(std::u16string_view name);

}  // namespace pellam
