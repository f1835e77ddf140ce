// Thrown by the sentence readers when their input holds no further
// sentence. Header-only.
#pragma once

#include <exception>

namespace pellam::chain::SentenceLexer {

class EOFException : public std::exception {
 public:
  const char* what() const noexcept override { return "no further sentence in the input"; }
};

}  // namespace pellam::chain::SentenceLexer
