// Exceptions for files the chain cannot use: a code and a message of at most
// 260 characters (a longer one keeps its first 257 followed by "...").
// Immutable after construction; any thread.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace pellam::chain {

class FileException : public std::exception {
 public:
  static constexpr size_t kMaxMessage = 260;

  FileException(int32_t code, std::string_view message);
  int32_t code() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int32_t code_;
  std::string message_;
};

// A file that is not there; the message is its path.
class FileNotFoundException : public FileException {
 public:
  explicit FileNotFoundException(std::string_view path) : FileException(0, path) {}
};

}  // namespace pellam::chain
