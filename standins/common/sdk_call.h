// The edge of every exported function of the stand-in libraries: one lock
// around the call and no exception past it.
//
// The libraries' callers already serialise their calls; the lock keeps a
// library's state sound when one does not. Exceptions become result codes; a
// std::system_error, which only the file operations throw here, is kFileError.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <type_traits>

#include "standins/common/sdk_result.h"
#include "standins/common/sdk_trace.h"

namespace pellam::standins {

// Runs `body` under `lock` (recorded by SdkTrace when tracing is on). A body
// returning void answers kOk; one returning SdkResult answers what it returns.
template <typename Body>
int32_t GuardedCall(std::mutex& lock, Body&& body) noexcept {
  try {
    std::lock_guard hold(lock);
    SdkTrace::Call traced;
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return kOk;
    } else {
      return body();
    }
  } catch (const SdkError& error) {
    return error.code();
  } catch (const std::system_error&) {
    return kFileError;  // the platform's file operations report this way
  } catch (...) {
    return kFailed;
  }
}

}  // namespace pellam::standins
