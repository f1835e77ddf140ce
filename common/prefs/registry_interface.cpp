#include "common/prefs/registry_interface.h"

#include <utility>

#include "platform/text/utf.h"

namespace pellam {
namespace {

// The value's type, or nullopt when it cannot be read.
std::optional<DWORD> ValueType(const RegKey& key, const std::u16string& name) {
  DWORD type = 0;
  DWORD size = 0;
  const LSTATUS status = RegQueryValueEx(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
  return type;
}

}  // namespace

bool RegistryInterface::GetString(std::string_view name, std::string& value) {
  RegKey key = OpenKey();
  if (!key) return false;
  const std::u16string wide_name = ToUtf16(name);
  std::optional<std::u16string> text;
  if (ValueType(key, wide_name) == REG_SZ) text = key.ReadString(wide_name);
  CloseKey(std::move(key));
  if (!text) return false;
  value = ToUtf8(*text);
  return true;
}

bool RegistryInterface::GetWideString(std::string_view name, std::u16string& value) {
  std::string text;
  if (!GetString(name, text)) return false;
  value = ToUtf16(text);
  return true;
}

}  // namespace pellam
