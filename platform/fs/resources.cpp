/*
 * Serves embedded resources from one process-wide table that ResourceRegistration objects fill,
 * keyed by type and name. FindResource returns a pointer to a table entry, and SizeofResource,
 * LoadResource and LockResource work from that pointer without taking the lock. This relies on
 * entries being added but never changed or erased, and on std::map leaving its elements in place
 * when others are inserted. The module argument is ignored throughout.
 */
#include "platform/fs/resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/text/char_class.h"

struct ResourceTag {
  std::span<const BYTE> bytes;
};

namespace pellam {
namespace {

// The table key of a type or name: "#<number>" for a number, else the
// upper-cased string (which cannot look like a number, see ResourceId).
std::u16string Key(const ResourceId& id) {
  // The number 24 gives "#24" and the text "icon" gives "ICON", so text names match ignoring case.
  if (!id.is_number()) return ToUpper(id.text());
  std::u16string key = u"#";
  for (char c : std::to_string(id.number())) key += static_cast<char16_t>(c);
  return key;
}

ResourceId IdOf(const char16_t* text, WORD number) {
  // A null text marks an entry identified by its number.
  return text == nullptr ? ResourceId(number) : ResourceId(std::u16string_view(text));
}

struct ResourceTable {
  std::mutex lock;
  std::map<std::pair<std::u16string, std::u16string>, ResourceTag> entries;
};

ResourceTable& Table() {
  static ResourceTable* table = new ResourceTable;  // lookups may run during static destruction
  return *table;
}

// The number a "#123" string stands for.
std::optional<WORD> HashNumber(std::u16string_view text) {
  // Up to five digits after the '#' are accepted, so `value` stays at or below 99999 and cannot
  // overflow.
  if (text.size() < 2 || text.size() > 6 || text[0] != u'#') return std::nullopt;
  unsigned value = 0;
  for (char16_t c : text.substr(1)) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  // "#65535" is a number, but "#70000" does not fit a WORD and stays an ordinary text name.
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<WORD>(value);
}

// The resource, or null; then `type_known` (when given) tells whether the
// type exists at all.
const ResourceTag* Find(const ResourceId& type, const ResourceId& name, bool* type_known) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  std::u16string type_key = Key(type);
  auto it = table.entries.find({type_key, Key(name)});
  if (it != table.entries.end()) return &it->second;
  if (type_known == nullptr) return nullptr;
  // Pairs sort by type first, and the empty string sorts before other names, so this lands on the
  // type's first entry if it has one.
  auto first = table.entries.lower_bound({type_key, std::u16string()});
  *type_known = first != table.entries.end() && first->first.first == type_key;
  return nullptr;
}

}  // namespace

ResourceRegistration::ResourceRegistration(std::span<const EmbeddedResource> resources) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  for (const auto& r : resources) {
    // try_emplace keeps the entry already there, so the first registration of a type and name
    // counts. The span refers to the registered bytes without copying them, so they must outlive
    // every lookup.
    table.entries.try_emplace({Key(IdOf(r.type, r.type_number)), Key(IdOf(r.name, r.name_number))},
                              ResourceTag{std::span(r.begin, r.end)});
  }
}

ResourceId::ResourceId(std::u16string_view text) {
  if (auto number = HashNumber(text)) {
    number_ = *number;
  } else {
    text_ = text;
  }
}

ResourceId::ResourceId(const char16_t* pointer) {
  // A small number may be passed in place of a pointer, so this test must come before the value is
  // read as a string. A null pointer becomes the number 0.
  if (IS_INTRESOURCE(pointer)) {
    number_ = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(pointer));
  } else {
    *this = ResourceId(std::u16string_view(pointer));
  }
}

std::optional<std::span<const BYTE>> FindResourceBytes(ResourceId type, ResourceId name) {
  const ResourceTag* tag = Find(type, name, nullptr);
  // A resource of zero length still gives a span, an empty one; nullopt means only that there is
  // no such entry.
  if (tag == nullptr) return std::nullopt;
  return tag->bytes;
}

}  // namespace pellam

HRSRC FindResource(HMODULE, LPCWSTR name, LPCWSTR type) {
  // Null is turned away here because the conversion to ResourceId would take it for the number 0.
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool type_known = false;
  const ResourceTag* tag = pellam::Find(type, name, &type_known);
  if (tag == nullptr) {
    SetLastError(type_known ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  return tag;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource == nullptr ? 0 : static_cast<DWORD>(resource->bytes.size());
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  // The bytes are already in memory, so the loaded handle is the resource pointer itself.
  return resource;
}

const void* LockResource(HGLOBAL loaded) {
  // The cast back is valid only for a pointer that LoadResource returned.
  return loaded == nullptr ? nullptr : static_cast<const ResourceTag*>(loaded)->bytes.data();
}
