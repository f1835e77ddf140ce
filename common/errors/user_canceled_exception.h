// Carries a requested stop out of a running chain: thrown by a stage that
// finds its stop flag set, caught by whoever runs the chain (the exception
// report turns it into its own error). No stage catches it. Header-only.
#pragma once

#include <exception>

namespace pellam {

class UserCanceledException : public std::exception {
 public:
  const char* what() const noexcept override { return "the translation was canceled"; }
};

}  // namespace pellam
