// Resources compiled into the program: registration scripts, markup schemes,
// string tables, images and other blobs, each found by its type and its name
// or number, ignoring case (Unicode upper-casing per UTF-16 unit). A string
// "#123" stands for the number 123, as it does for the system's own lookup.
//
// `pellam_add_resources(target TYPE name file ...)` (cmake/PellamResources.cmake)
// embeds files into an executable or shared library; their registrations run
// when it is loaded. Any thread. The resources of every module of the process
// form one table: the module argument is not looked at, and where two modules
// bring the same type and name, the one loaded first is found while it stays. A resource's
// bytes live as long as its module and are followed by one NUL byte that its
// size does not count, so text can be read as a C string.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/fs/library.h"

namespace pellam {

// One embedded resource, as the generated code lists it. A null string means
// the number is the type or name.
struct EmbeddedResource {
  const char16_t* type;
  WORD type_number;
  const char16_t* name;
  WORD name_number;
  const BYTE* begin;
  const BYTE* end;
};

// Adds a program's resources to the table (the generated code makes it a
// static object); the array must live as long as the program. Where a type
// and name come twice, the first registration is found.
class ResourceRegistration {
 public:
  explicit ResourceRegistration(std::span<const EmbeddedResource> resources);
  ResourceRegistration(const ResourceRegistration&) = delete;
  ResourceRegistration& operator=(const ResourceRegistration&) = delete;
};

// A resource type or name: a number, or a string that does not hold "#123".
class ResourceId {
 public:
  ResourceId(WORD number) : number_(number) {}  // NOLINT: numbers name resources too
  ResourceId(std::u16string_view text);         // NOLINT
  // A system-style argument: a number in the pointer (MAKEINTRESOURCE) or a
  // NUL-terminated string.
  ResourceId(const char16_t* pointer);  // NOLINT

  bool is_number() const { return text_.empty(); }
  WORD number() const { return number_; }
  std::u16string_view text() const { return text_; }

 private:
  WORD number_ = 0;
  std::u16string_view text_;
};

// The resource's bytes, or nullopt when the program has none of that type
// and name.
std::optional<std::span<const BYTE>> FindResourceBytes(ResourceId type, ResourceId name);

}  // namespace pellam

struct ResourceTag;
using HRSRC = const ResourceTag*;
using HGLOBAL = const void*;

inline LPCWSTR MAKEINTRESOURCE(WORD number) {
  return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(number));
}
inline bool IS_INTRESOURCE(LPCWSTR pointer) {
  return (reinterpret_cast<std::uintptr_t>(pointer) >> 16) == 0;
}

// Null with ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The resource's first byte; the bytes are read-only.
const void* LockResource(HGLOBAL loaded);
