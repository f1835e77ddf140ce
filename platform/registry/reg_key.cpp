/*
 * Wraps the HKEY calls so that terminators, lengths and buffer growth are handled in one place.
 * The typed reads fetch raw bytes through Read, then check the stored type and answer nullopt on a
 * mismatch as on a missing value; ReadBinary skips that check. The typed writes build the byte
 * layout and pass it to WriteBinary. Enumeration counts an index up until the call stops
 * succeeding and returns what it has gathered by then.
 */
#include "platform/registry/reg_key.h"

#include <cstring>

namespace pellam {
namespace {

// The Win32 calls want a NUL-terminated string, which a view does not promise. A temporary made in
// an argument list lives until the call returns.
std::u16string Terminated(std::u16string_view text) {
  return std::u16string(text);
}

std::u16string TextFromBytes(const std::vector<BYTE>& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 units.
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  return text;
}

}  // namespace

std::optional<RegKey> RegKey::Open(HKEY root, std::u16string_view path, REGSAM access,
                                   LSTATUS* status) {
  HKEY key = nullptr;
  LSTATUS result = RegOpenKeyEx(root, Terminated(path).c_str(), 0, access, &key);
  if (status != nullptr) *status = result;
  if (result != ERROR_SUCCESS) return std::nullopt;
  return RegKey(key);
}

std::optional<RegKey> RegKey::Create(HKEY root, std::u16string_view path, REGSAM access,
                                     LSTATUS* status) {
  HKEY key = nullptr;
  LSTATUS result = RegCreateKeyEx(root, Terminated(path).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
  if (status != nullptr) *status = result;
  if (result != ERROR_SUCCESS) return std::nullopt;
  return RegKey(key);
}

// Asks with an empty buffer first, then with one of the reported size. A 10-byte value answers 10
// against 0, so the buffer grows to 10 and the second pass returns it. A zero-length value returns
// on the first pass as an empty vector, which is distinct from nullopt.
std::optional<std::vector<BYTE>> RegKey::Read(std::u16string_view name, DWORD* type) const {
  std::u16string value_name = Terminated(name);
  std::vector<BYTE> data;
  // The value may grow between the size query and the read: ask again.
  for (;;) {
    DWORD size = static_cast<DWORD>(data.size());
    LSTATUS status =
        RegQueryValueEx(key_.get(), value_name.c_str(), nullptr, type, data.data(), &size);
    // A size query without a buffer also succeeds, so the size must be compared too. The resize
    // trims a value that shrank meanwhile.
    if (status == ERROR_SUCCESS && (size <= data.size())) {
      data.resize(size);
      return data;
    }
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
    data.resize(std::max<DWORD>(size, 1));
  }
}

std::optional<std::u16string> RegKey::ReadString(std::u16string_view name) const {
  DWORD type = 0;
  auto bytes = Read(name, &type);
  if (!bytes || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  std::u16string text = TextFromBytes(*bytes);
  // Data without a NUL is kept whole.
  if (auto nul = text.find(u'\0'); nul != text.npos) text.resize(nul);
  return text;
}

std::optional<DWORD> RegKey::ReadDword(std::u16string_view name) const {
  DWORD type = 0;
  auto bytes = Read(name, &type);
  // The stored type does not vouch for the length, so both are checked before four bytes are
  // copied.
  if (!bytes || type != REG_DWORD || bytes->size() != sizeof(DWORD)) return std::nullopt;
  DWORD value;
  std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

std::optional<std::uint64_t> RegKey::ReadQword(std::u16string_view name) const {
  DWORD type = 0;
  auto bytes = Read(name, &type);
  if (!bytes || type != REG_QWORD || bytes->size() != sizeof(std::uint64_t)) return std::nullopt;
  std::uint64_t value;
  std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

std::optional<std::vector<std::u16string>> RegKey::ReadMultiString(std::u16string_view name) const {
  DWORD type = 0;
  auto bytes = Read(name, &type);
  if (!bytes || type != REG_MULTI_SZ) return std::nullopt;
  std::u16string text = TextFromBytes(*bytes);
  std::vector<std::u16string> items;
  std::size_t start = 0;
  // The units a, NUL, b, NUL, NUL give {a, b}. A last item without its NUL runs to the end of the
  // data.
  while (start < text.size()) {
    std::size_t end = text.find(u'\0', start);
    if (end == text.npos) end = text.size();
    if (end == start) break;  // the empty string that ends the list
    items.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::optional<std::vector<BYTE>> RegKey::ReadBinary(std::u16string_view name) const {
  DWORD type = 0;
  return Read(name, &type);
}

LSTATUS RegKey::WriteString(std::u16string_view name, std::u16string_view value, DWORD type) {
  std::u16string text = Terminated(value);  // stored with its NUL
  // The count adds one unit for the NUL that c_str() supplies: "ab" is stored as 6 bytes.
  return WriteBinary(
      name, {reinterpret_cast<const BYTE*>(text.c_str()), (text.size() + 1) * sizeof(char16_t)},
      type);
}

LSTATUS RegKey::WriteDword(std::u16string_view name, DWORD value) {
  return WriteBinary(name, {reinterpret_cast<const BYTE*>(&value), sizeof value}, REG_DWORD);
}

LSTATUS RegKey::WriteQword(std::u16string_view name, std::uint64_t value) {
  return WriteBinary(name, {reinterpret_cast<const BYTE*>(&value), sizeof value}, REG_QWORD);
}

LSTATUS RegKey::WriteMultiString(std::u16string_view name,
                                 const std::vector<std::u16string>& value) {
  // {a, b} becomes a, NUL, b, NUL, NUL, which is 10 bytes; an empty list is the closing NUL alone.
  std::u16string text;
  for (const auto& item : value) {
    text += item;
    text += u'\0';
  }
  text += u'\0';
  return WriteBinary(name,
                     {reinterpret_cast<const BYTE*>(text.data()), text.size() * sizeof(char16_t)},
                     REG_MULTI_SZ);
}

LSTATUS RegKey::WriteBinary(std::u16string_view name, std::span<const BYTE> value, DWORD type) {
  return RegSetValueEx(key_.get(), Terminated(name).c_str(), 0, type, value.data(),
                       static_cast<DWORD>(value.size()));
}

LSTATUS RegKey::DeleteValue(std::u16string_view name) {
  return RegDeleteValue(key_.get(), Terminated(name).c_str());
}

LSTATUS RegKey::DeleteTree(std::u16string_view sub_key) {
  return RegDeleteTree(key_.get(), Terminated(sub_key).c_str());
}

std::vector<std::u16string> RegKey::SubkeyNames() const {
  std::vector<std::u16string> names;
  // Holds a key name of 255 units and its NUL. size goes in as the capacity and comes back as the
  // length, so each pass resets it.
  char16_t buffer[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = std::size(buffer);
    if (RegEnumKeyEx(key_.get(), i, buffer, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return names;
    }
    names.emplace_back(buffer, size);
  }
}

std::vector<std::u16string> RegKey::ValueNames() const {
  std::vector<std::u16string> names;
  // Value names may reach 16383 units, plus the NUL.
  std::u16string buffer(16384, u'\0');
  for (DWORD i = 0;; ++i) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (RegEnumValue(key_.get(), i, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return names;
    }
    names.emplace_back(buffer.data(), size);
  }
}

std::vector<RegValue> RegKey::Values() const {
  std::vector<RegValue> values;
  std::u16string name(16384, u'\0');
  std::vector<BYTE> data(1024);
  for (DWORD i = 0;;) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    LSTATUS status =
        RegEnumValue(key_.get(), i, name.data(), &name_size, nullptr, &type, data.data(), &size);
    // Only a size above the buffer's is retried, so each retry enlarges the buffer while i stays
    // on the same value.
    if (status == ERROR_MORE_DATA && size > data.size()) {
      data.resize(size);  // the value outgrew the buffer: read it again
      continue;
    }
    if (status != ERROR_SUCCESS) return values;
    values.push_back({name.substr(0, name_size), type, {data.begin(), data.begin() + size}});
    ++i;
  }
}

}  // namespace pellam
