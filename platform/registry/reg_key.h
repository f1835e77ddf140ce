// The typed registry API the suite's own code prefers: an owned key handle
// with reads that answer std::optional, writes that answer a Win32 error
// code, and enumeration into vectors. Built on the HKEY calls, with their
// rules (registry.h). A RegKey may be used from any thread, but not from two
// at once while it is being moved or closed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/reg_value.h"
#include "platform/registry/registry.h"

namespace pellam {

class RegKey {
 public:
  RegKey() = default;

  // On failure the call's error goes to *status when it is given.
  static std::optional<RegKey> Open(HKEY root, std::u16string_view path, REGSAM access = KEY_READ,
                                    LSTATUS* status = nullptr);
  // Opens the key, creating it and any missing parent.
  static std::optional<RegKey> Create(HKEY root, std::u16string_view path,
                                      REGSAM access = KEY_ALL_ACCESS, LSTATUS* status = nullptr);

  HKEY get() const { return key_.get(); }
  explicit operator bool() const { return key_ != nullptr; }
  void Close() { key_.reset(); }

  // REG_SZ or REG_EXPAND_SZ, without the terminating NUL (the text stops at
  // the first NUL, as callers of the system call read it).
  std::optional<std::u16string> ReadString(std::u16string_view name) const;
  std::optional<DWORD> ReadDword(std::u16string_view name) const;
  std::optional<std::uint64_t> ReadQword(std::u16string_view name) const;
  std::optional<std::vector<std::u16string>> ReadMultiString(std::u16string_view name) const;
  // The raw bytes of a value of any type.
  std::optional<std::vector<BYTE>> ReadBinary(std::u16string_view name) const;

  [[nodiscard]] LSTATUS WriteString(std::u16string_view name, std::u16string_view value,
                                    DWORD type = REG_SZ);
  [[nodiscard]] LSTATUS WriteDword(std::u16string_view name, DWORD value);
  [[nodiscard]] LSTATUS WriteQword(std::u16string_view name, std::uint64_t value);
  [[nodiscard]] LSTATUS WriteMultiString(std::u16string_view name,
                                         const std::vector<std::u16string>& value);
  [[nodiscard]] LSTATUS WriteBinary(std::u16string_view name, std::span<const BYTE> value,
                                    DWORD type = REG_BINARY);
  [[nodiscard]] LSTATUS DeleteValue(std::u16string_view name);
  // Deletes the subkey and everything below it.
  [[nodiscard]] LSTATUS DeleteTree(std::u16string_view sub_key);

  std::vector<std::u16string> SubkeyNames() const;
  std::vector<std::u16string> ValueNames() const;
  // Every value with its type and bytes, in enumeration order.
  std::vector<RegValue> Values() const;

 private:
  struct Closer {
    void operator()(HKEY key) const { RegCloseKey(key); }
  };
  explicit RegKey(HKEY key) : key_(key) {}
  std::optional<std::vector<BYTE>> Read(std::u16string_view name, DWORD* type) const;

  std::unique_ptr<HKEY__, Closer> key_;
};

}  // namespace pellam
