/*
 * Pins down what WaitPumpingMessages returns for a signalled handle and for a timeout, that it
 * throws on bad input, and that it runs calls posted to the waiting thread's apartment. An event
 * set beforehand stays signalled until a wait takes it, so only the last test needs other threads.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/com/transport/wait_pumping_messages.h"
#include "platform/sys/event.h"

namespace pellam {
namespace {

TEST(WaitPumpingMessagesTest, EachSignalOfAnAutoResetEventWakesOneWaitAndIsTakenByIt) {
  const Event event(Event::Kind::kAuto);
  const std::array<HANDLE, 1> handles{event.get()};
  EXPECT_EQ(WaitPumpingMessages(handles, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "not signalled at creation";
  event.Set();
  event.Set();
  EXPECT_EQ(WaitPumpingMessages(handles, 0), 0u);
  EXPECT_EQ(WaitPumpingMessages(handles, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "auto-reset: two signals before a wait wake it once";
}

TEST(WaitPumpingMessagesTest, TheIndexNamesTheSignalledHandle) {
  const Event first(Event::Kind::kAuto), second(Event::Kind::kAuto);
  second.Set();
  const std::array<HANDLE, 2> handles{first.get(), second.get()};
  EXPECT_EQ(WaitPumpingMessages(handles), 1u);
}

TEST(WaitPumpingMessagesTest, WaitingOnNothingOrAForeignHandleRaises) {
  EXPECT_THROW(WaitPumpingMessages({}), HresultException);
  const std::array<HANDLE, 1> bad{reinterpret_cast<HANDLE>(0x7fff0000)};
  EXPECT_THROW(WaitPumpingMessages(bad), HresultException);
}

TEST(WaitPumpingMessagesTest, ASingleThreadedApartmentServesItsCallsWhileItWaits) {
  const Event event(Event::Kind::kAuto);
  // Starts at 99, which is no valid index here, so a wait that never returned one is noticed.
  DWORD index = 99;
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Only work run by this thread's own wait can signal the event.
    auto apartment = ApartmentContext::Current();
    // The helper is joined before the wait begins, so the call is already posted but not yet run;
    // a wait that merely blocked would never return.
    std::thread([apartment, &event] { apartment->Post([&event] { event.Set(); }); }).join();
    const std::array<HANDLE, 1> handles{event.get()};
    index = WaitPumpingMessages(handles);
    CoUninitialize();
  });
  owner.join();
  EXPECT_EQ(index, 0u);
}

}  // namespace
}  // namespace pellam
