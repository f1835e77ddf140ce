// The session of one stand-in library: begun by StartSession, ended by
// EndSession, and required by every other export.
//
// Not thread-safe by itself: the exports hold the library's lock (see
// sdk_call.h) around every use.
#pragma once

#include <optional>
#include <utility>

#include "standins/common/sdk_result.h"

namespace pellam::standins {

template <typename Session>
class SdkSession {
 public:
  // Throws kNoSession before StartSession and after EndSession.
  Session& Get() {
    if (!session_) throw SdkError(kNoSession, "no session");
    return *session_;
  }

  // Throws kWrongState when a session is running; a failing construction
  // leaves none.
  template <typename... Args>
  void Start(Args&&... args) {
    if (session_) throw SdkError(kWrongState, "session already started");
    session_.emplace(std::forward<Args>(args)...);
  }

  void End() {
    Get();
    session_.reset();
  }

 private:
  std::optional<Session> session_;
};

}  // namespace pellam::standins
