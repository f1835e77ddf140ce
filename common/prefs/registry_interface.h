// RegistryInterface: the base of the suite's registry preference classes. A
// subclass names one key by opening it; every typed access opens the key,
// does its one read or write and closes it again (on every path), so that a
// subclass whose OpenKey creates its key path is opened and closed once per
// access and no handle is held in between unless the subclass keeps one.
//
// Names and text are narrow in the ANSI code page (UTF-8 here) at this
// surface; the registry itself keeps UTF-16. An object is used by one thread
// at a time; separate objects over the same key may be used from any threads.
// Reads see the value as it is at that moment; nothing is cached.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/reg_key.h"

namespace pellam {

class RegistryInterface {
 public:
  virtual ~RegistryInterface() = default;
  RegistryInterface(const RegistryInterface&) = delete;
  RegistryInterface& operator=(const RegistryInterface&) = delete;

  // The key the accesses go to; an empty RegKey when it cannot be opened.
  virtual RegKey OpenKey() = 0;
  // Ends one access's use of the key. The base closes it.
  virtual void CloseKey(RegKey key) { key.Close(); }

  // The text of a REG_SZ value (up to its first NUL) in the ANSI code page.
  // False, with `value` untouched, when the key cannot be opened or the value
  // is missing or of another type.
  [[nodiscard]] bool GetString(std::string_view name, std::string& value);
  // The same value as UTF-16, converted from the ANSI code page.
  [[nodiscard]] bool GetWideString(std::string_view name, std::u16string& value);
  // A REG_DWORD value; false, `value` untouched, otherwise.
  [[nodiscard]] bool ReadDWORD(std::string_view name, DWORD& value);
  // A REG_DWORD value read as `value != 0`.
  [[nodiscard]] bool GetBool(std::string_view name, bool& value);
  // The bytes of a REG_BINARY value; nullopt when the key cannot be opened or
  // the value is missing, empty or of another type.
  std::optional<std::vector<BYTE>> GetBinary(std::string_view name);

  // Writers answer ERROR_SUCCESS or the failure, ERROR_FILE_NOT_FOUND when
  // the key cannot be opened. Text is stored as REG_SZ with its NUL.
  LSTATUS SetString(std::string_view name, std::string_view text);
  LSTATUS SetDWORD(std::string_view name, DWORD value);
  LSTATUS SetBinary(std::string_view name, std::span<const BYTE> bytes);
  LSTATUS DeleteValue(std::string_view name);

  // The value names in enumeration order; empty when the key cannot be opened.
  std::vector<std::string> EnumValueNames();

 protected:
  RegistryInterface() = default;

 private:
  // Runs `access` on the opened key and closes it; `missing` when it cannot
  // be opened.
  template <typename Access, typename Result>
  Result WithKey(Access&& access, Result missing);
};

// Appends the REG_SZ values `base`0, `base`1, ... to `values`, up to the first
// number that cannot be read.
void ReadNumberedValues(RegistryInterface& prefs, std::string_view base,
                        std::vector<std::string>& values);

}  // namespace pellam
