/*
 * Reads, writes and enumeration all pass through WithKey, which borrows a key from the subclass's
 * OpenKey, runs one lambda on it and hands it back through CloseKey. Reads check the stored type
 * first and assign the caller's variable only once the whole read has succeeded. GetWideString and
 * GetBool build on GetString and ReadDWORD and so inherit their refusals.
 */
#include "common/prefs/registry_interface.h"

#include <utility>

#include "platform/text/utf.h"

namespace pellam {
namespace {

// The value's type, or nullopt when it cannot be read.
std::optional<DWORD> ValueType(const RegKey& key, const std::u16string& name) {
  DWORD type = 0;
  DWORD size = 0;
  // A null data pointer asks for type and size only, so no buffer is needed whatever the value's
  // length.
  const LSTATUS status = RegQueryValueEx(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
  return type;
}

}  // namespace

// Result is deduced from `missing` alone, so callers pass a value of exactly the type they want
// back.
template <typename Access, typename Result>
Result RegistryInterface::WithKey(Access&& access, Result missing) {
  RegKey key = OpenKey();
  if (!key) return missing;
  Result result = access(key);
  // Must run before returning: a subclass that lends its held key gets it back only here, and
  // would be empty at the next access otherwise.
  CloseKey(std::move(key));
  return result;
}

bool RegistryInterface::GetString(std::string_view name, std::string& value) {
  const std::u16string wide_name = ToUtf16(name);
  std::optional<std::u16string> text = WithKey(
      [&](RegKey& key) -> std::optional<std::u16string> {
        // An empty optional compares unequal to any type, so this one test refuses both a missing
        // value and a wrong type, REG_EXPAND_SZ included.
        if (ValueType(key, wide_name) != REG_SZ) return std::nullopt;
        return key.ReadString(wide_name);
      },
      std::optional<std::u16string>());
  if (!text) return false;
  value = ToUtf8(*text);
  return true;
}

bool RegistryInterface::GetWideString(std::string_view name, std::u16string& value) {
  // The text goes from UTF-16 to UTF-8 and back, which keeps the type check in GetString alone.
  std::string text;
  if (!GetString(name, text)) return false;
  value = ToUtf16(text);
  return true;
}

bool RegistryInterface::ReadDWORD(std::string_view name, DWORD& value) {
  const std::u16string wide_name = ToUtf16(name);
  std::optional<DWORD> read = WithKey(
      [&](RegKey& key) -> std::optional<DWORD> {
        if (ValueType(key, wide_name) != REG_DWORD) return std::nullopt;
        return key.ReadDword(wide_name);
      },
      std::optional<DWORD>());
  if (!read) return false;
  value = *read;
  return true;
}

bool RegistryInterface::GetBool(std::string_view name, bool& value) {
  DWORD number = 0;
  if (!ReadDWORD(name, number)) return false;
  value = number != 0;
  return true;
}

std::optional<std::vector<BYTE>> RegistryInterface::GetBinary(std::string_view name) {
  const std::u16string wide_name = ToUtf16(name);
  return WithKey(
      [&](RegKey& key) -> std::optional<std::vector<BYTE>> {
        if (ValueType(key, wide_name) != REG_BINARY) return std::nullopt;
        std::optional<std::vector<BYTE>> bytes = key.ReadBinary(wide_name);
        // A zero-length binary counts as missing, unlike an empty string, which GetString accepts.
        if (!bytes || bytes->empty()) return std::nullopt;
        return bytes;
      },
      std::optional<std::vector<BYTE>>());
}

LSTATUS RegistryInterface::SetString(std::string_view name, std::string_view text) {
  return WithKey([&](RegKey& key) { return key.WriteString(ToUtf16(name), ToUtf16(text)); },
                 LSTATUS{ERROR_FILE_NOT_FOUND});
}

LSTATUS RegistryInterface::SetDWORD(std::string_view name, DWORD value) {
  return WithKey([&](RegKey& key) { return key.WriteDword(ToUtf16(name), value); },
                 LSTATUS{ERROR_FILE_NOT_FOUND});
}

LSTATUS RegistryInterface::SetBinary(std::string_view name, std::span<const BYTE> bytes) {
  return WithKey([&](RegKey& key) { return key.WriteBinary(ToUtf16(name), bytes); },
                 LSTATUS{ERROR_FILE_NOT_FOUND});
}

LSTATUS RegistryInterface::DeleteValue(std::string_view name) {
  return WithKey([&](RegKey& key) { return key.DeleteValue(ToUtf16(name)); },
                 LSTATUS{ERROR_FILE_NOT_FOUND});
}

std::vector<std::string> RegistryInterface::EnumValueNames() {
  return WithKey(
      [](RegKey& key) {
        std::vector<std::string> names;
        for (const std::u16string& name : key.ValueNames()) names.push_back(ToUtf8(name));
        return names;
      },
      std::vector<std::string>());
}

void ReadNumberedValues(RegistryInterface& prefs, std::string_view base,
                        std::vector<std::string>& values) {
  // Each number is a separate access to the key. An empty string is still a value and does not end
  // the list.
  for (std::size_t i = 0;; ++i) {
    std::string value;
    if (!prefs.GetString(std::string(base) + std::to_string(i), value)) return;
    values.push_back(std::move(value));
  }
}

}  // namespace pellam
