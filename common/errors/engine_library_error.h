// The failures of the outside engine and script libraries: a library that
// cannot be loaded or lacks an export (reported to clients as error 22), and
// a failing library call with its code, unit name and the number of the call
// site (error 23, its argument from Text()); a call that opened a dictionary
// also names it (error 2, "Cannot open the dictionary"). Value types; any
// thread.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "platform/fs/library.h"

namespace pellam {

class EngineDLLNotFound : public std::exception {
 public:
  const char* what() const noexcept override { return "engine library not found"; }
};

class EngineError : public std::exception {
 public:
  EngineError(int32_t code, int32_t location, std::u16string dictionary = {})
      : code_(code), location_(location), dictionary_(std::move(dictionary)) {}

  int32_t code() const { return code_; }
  int32_t location() const { return location_; }
  // The dictionary (its folder) the failing call was given; empty for a
  // call that opens none.
  const std::u16string& dictionary() const { return dictionary_; }
  const char* unit() const { return "CxXWrapper"; }
  // "(0x<code in hex>) CxXWrapper : <location>".
  std::string Text() const;
  const char* what() const noexcept override { return "engine library call failed"; }

 private:
  int32_t code_;
  int32_t location_;
  std::u16string dictionary_;
};

// The export `name` of `library`; a missing one refuses the library.
template <typename Fn>
Fn RequireExport(const Library& library, const char* name) {
  void* address = library.Find(name);
  if (address == nullptr) throw EngineDLLNotFound();
  return reinterpret_cast<Fn>(address);
}

// Raises EngineError for a library call that answered other than 0.
inline void CheckEngineResult(int32_t result, int32_t location) {
  if (result != 0) throw EngineError(result, location);
}

}  // namespace pellam
