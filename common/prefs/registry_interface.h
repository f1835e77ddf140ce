// RegistryInterface: the base of the suite's registry preference classes. A
// subclass names one key by opening it; every read opens the key, reads one
// value and closes it again, so that a subclass whose OpenKey creates its key
// path is opened and closed once per read and no handle is held in between.
//
// Text is narrow in the ANSI code page (UTF-8 here) at this surface; the
// registry itself keeps UTF-16. An object is used by one thread at a time;
// separate objects over the same key may be used from any threads. Reads see
// the value as it is at that moment; nothing is cached.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/reg_key.h"

namespace pellam {

class RegistryInterface {
 public:
  virtual ~RegistryInterface() = default;
  RegistryInterface(const RegistryInterface&) = delete;
  RegistryInterface& operator=(const RegistryInterface&) = delete;

  // The key the reads go to; an empty RegKey when it cannot be opened.
  virtual RegKey OpenKey() = 0;
  // Ends one read's use of the key. The base closes it.
  virtual void CloseKey(RegKey key) { key.Close(); }

  // The text of a REG_SZ value (up to its first NUL) in the ANSI code page.
  // False, with `value` untouched, when the key cannot be opened or the value
  // is missing or of another type.
  [[nodiscard]] bool GetString(std::string_view name, std::string& value);
  // The same value as UTF-16, converted from the ANSI code page.
  [[nodiscard]] bool GetWideString(std::string_view name, std::u16string& value);

 protected:
  RegistryInterface() = default;
};

}  // namespace pellam
