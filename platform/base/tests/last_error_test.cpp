/*
 * Shows that a code set in one thread neither reaches another nor is overwritten by it.
 */
#include "platform/base/last_error.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/win_error.h"

namespace {

TEST(LastErrorTest, EachThreadKeepsItsOwnCode) {
  SetLastError(ERROR_INVALID_PARAMETER);
  // Starts at 1 so that the 0 expected below must come from the new thread.
  DWORD seen_by_other = 1;
  std::thread other([&] {
    seen_by_other = GetLastError();
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  });
  other.join();
  EXPECT_EQ(seen_by_other, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
