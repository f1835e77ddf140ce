/*
 * Builds and edits an in-memory tree of storages and streams. Removing a child unlinks it and
 * flags its whole subtree, so objects that still hold a shared_ptr keep valid memory and can tell
 * from the flag that the element is gone.
 */
#include "platform/storage/element.h"

#include <algorithm>

#include "platform/text/char_class.h"

namespace pellam {
namespace {

void MarkReverted(Element& e) {
  e.reverted = true;
  for (auto& child : e.children) MarkReverted(*child);
}

}  // namespace

std::shared_ptr<Element> Element::NewStorage(std::u16string name) {
  auto e = std::make_shared<Element>();
  e->name = std::move(name);
  e->is_storage = true;
  return e;
}

std::shared_ptr<Element> Element::NewStream(std::u16string name) {
  auto e = std::make_shared<Element>();
  e->name = std::move(name);
  return e;
}

std::shared_ptr<Element> Element::FindChild(std::u16string_view child_name) const {
  for (const auto& child : children) {
    if (EqualsIgnoreCase(child->name, child_name)) return child;
  }
  return nullptr;
}

// The child is matched by address, not by name, and one that is not a direct child changes
// nothing. Marking comes before the erase, which may drop the last reference.
void Element::RemoveChild(const Element& child) {
  auto it = std::find_if(children.begin(), children.end(),
                         [&](const auto& c) { return c.get() == &child; });
  if (it == children.end()) return;
  MarkReverted(**it);
  children.erase(it);
}

HRESULT CheckElementName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxElementNameLength) return STG_E_INVALIDNAME;
  for (char16_t c : name) {
    if (c == 0 || c == u'/' || c == u'\\' || c == u':' || c == u'!') return STG_E_INVALIDNAME;
  }
  return S_OK;
}

}  // namespace pellam
