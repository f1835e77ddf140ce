// The failures of the outside engine and script libraries: a library that
// cannot be loaded or lacks an export (reported to clients as error 22), and
// a failing library call with its code, unit name and the number of the call
// site (error 23, its argument from Text()). Value types; any thread.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/fs/library.h"

namespace pellam {

class EngineDLLNotFound : public std::exception {
 public:
  const char* what() const noexcept override { return "engine library not found"; }
};

class EngineError : public std::exception {
 public:
  EngineError(int32_t code, int32_t location) : code_(code), location_(location) {}

  int32_t code() const { return code_; }
  int32_t location() const { return location_; }
  const char* unit() const { return "CxXWrapper"; }
  // "(0x<code in hex>) CxXWrapper : <location>".
  std::string Text() const;
  const char* what() const noexcept override { return "engine library call failed"; }

 private:
  int32_t code_;
  int32_t location_;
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
