/*
 * Exercises the bus transport over a running session bus, with caller and callee as separate
 * connections inside this one process. The fixture's server answers, refuses or holds calls; held
 * calls sit in kept_ under mu_, because the handler runs on another thread than the test body.
 * Since the connections share a process, they also share its call allowance, which several tests
 * rely on or stay below. Tests that hold calls first poll until the handler has stored them, then
 * answer or drop them.
 */
#include "platform/com/bus/bus_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace pellam::bus {
namespace {

using namespace std::chrono_literals;

// A server connection exporting /obj whose "Echo" returns the payload (large
// data allowed) and whose "Fail" answers an error; "Keep" holds calls
// without replying.
class BusConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = BusConnection::OpenSession();
    client_ = BusConnection::OpenSession();
    // The plain names become members with the small cap of 65536 bytes; Echo is given the large
    // one so that it can return payloads of several megabytes.
    export_ = server_->Export("/obj", {{"Echo", kMaxLargePayload, true}, "Fail", "Keep"},
                              [this](IncomingCall call) {
      if (call.member() == "Echo") {
        Bytes payload = call.payload();
        call.Reply(payload);
      } else if (call.member() == "Fail") {
        call.ReplyError("org.pellam.Test.Error", "refused");
      } else {
        // Storing the call keeps it running and unanswered, so it goes on counting against the
        // caller's limits until kept_ lets go of it.
        std::lock_guard lock(mu_);
        kept_.push_back(std::move(call));
      }
    });
  }

  Reply Call(const std::string& member, const Bytes& payload) {
    PendingCall call = client_->CallAsync(server_->UniqueName(), "/obj", member, payload, {});
    return call.Take();
  }

  // Declared before export_, so the path is unexported before the fixture lets go of its
  // connections.
  std::shared_ptr<BusConnection> server_, client_;
  std::unique_ptr<BusExport> export_;
  std::mutex mu_;
  std::vector<IncomingCall> kept_;
};

TEST_F(BusConnectionTest, EchoesPayloadsInlineAndThroughMemoryFiles) {
  // kInlineLimit itself still travels in the message; one byte more switches to the memory file.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, kInlineLimit, kInlineLimit + 1, std::size_t{3} << 20}) {
    Bytes payload(size);
    // The pattern takes 256 steps to repeat (1, 8, 15, and so on, wrapping from 253 to 4), so
    // shifted or truncated data would not compare equal.
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Reply reply = Call("Echo", payload);
    ASSERT_TRUE(reply.ok()) << size << ": " << reply.error_message;
    EXPECT_EQ(reply.payload, payload) << size;
  }
}

TEST_F(BusConnectionTest, PayloadsBeyondTheMembersCapAreRefused) {
  // Fail takes small payloads only; the refusal comes before the handler.
  const Bytes small(kMaxSmallPayload);
  // Exactly 65536 bytes is still allowed: the handler's own error shows that the call reached it.
  EXPECT_EQ(Call("Fail", small).error_name, "org.pellam.Test.Error");
  // The first size travels inline and the second in a memory file, so the cap is checked on both
  // routes.
  for (std::size_t size : {kMaxSmallPayload + 1, kInlineLimit + 1}) {
    EXPECT_EQ(Call("Fail", Bytes(size)).error_name, kErrorTooLarge) << size;
  }
}

TEST_F(BusConnectionTest, AProcessRunningTooManyCallsIsRefusedOnEveryConnectionAndOthersAreServed) {
  std::vector<PendingCall> held;
  for (int i = 0; i < kMaxCallsPerPeer; ++i) {
    held.push_back(client_->CallAsync(server_->UniqueName(), "/obj", "Keep", {}, {}));
  }
  // Once the server holds them all, the next call of that process is
  // refused, whichever of its connections sends it.
  while (true) {
    // The lock is released at the end of each round, which lets the handler add the next call.
    std::lock_guard lock(mu_);
    if (kept_.size() == static_cast<std::size_t>(kMaxCallsPerPeer)) break;
  }
  EXPECT_EQ(Call("Echo", {1}).error_name, kErrorBusy);
  // A fresh connection gets no fresh allowance, because calls are counted by process.
  auto same_process = BusConnection::OpenSession();
  EXPECT_EQ(
      same_process->CallAsync(server_->UniqueName(), "/obj", "Echo", {1}, {}).Take().error_name,
      kErrorBusy);
  // Another process is served.
  std::string served;
  // busctl runs as a process of its own with its own count. Its arguments spell a byte array of
  // one element, 7, and an empty array of file descriptors; the reply is printed in the same form.
  const std::string call =
      "busctl --user call " + server_->UniqueName() + " /obj " + kInterface + " Echo ayah 1 7 0";
  if (FILE* pipe = ::popen(call.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) served += buffer;
    ::pclose(pipe);
  }
  EXPECT_EQ(served, "ayah 1 7 0\n");
  // Answering frees the process's share.
  {
    std::lock_guard lock(mu_);
    // Destroying the held calls answers each with kErrorFailed, which ends the waits below.
    kept_.clear();
  }
  for (auto& call : held) call.Wait();
  EXPECT_TRUE(Call("Echo", {1}).ok());
  EXPECT_TRUE(same_process->CallAsync(server_->UniqueName(), "/obj", "Echo", {1}, {}).Take().ok());
}

// A call's reply limit holds whatever limits the calls still out before it
// have: a short one after a long one, from a connection whose bus thread
// sleeps meanwhile, still ends at its own.
TEST_F(BusConnectionTest, EachCallTimesOutByItsOwnLimit) {
  // The hour-long call goes first, so a timer set only for the earliest sent call would leave the
  // short one hanging.
  PendingCall long_one = client_->CallAsync(server_->UniqueName(), "/obj", "Keep", {}, {}, true,
                                            std::chrono::hours(1));
  PendingCall short_one = client_->CallAsync(server_->UniqueName(), "/obj", "Keep", {}, {}, true,
                                             std::chrono::milliseconds(100));
  EXPECT_EQ(short_one.Take().error_name, kErrorTimeout);
  EXPECT_FALSE(long_one.Done());
  // By now a deadline has already expired, so this call passes only if the timer is set again for
  // it.
  PendingCall after = client_->CallAsync(server_->UniqueName(), "/obj", "Keep", {}, {}, true,
                                         std::chrono::milliseconds(100));
  EXPECT_EQ(after.Take().error_name, kErrorTimeout) << "a deadline after the timer went off";
}

TEST_F(BusConnectionTest, CallNotAnsweredInTimeFailsWithTimeout) {
  PendingCall pending = client_->CallAsync(server_->UniqueName(), "/obj", "Keep", {}, {}, true,
                                           std::chrono::milliseconds(100));
  EXPECT_EQ(pending.Take().error_name, kErrorTimeout);
  // A callee that leaves without answering is not a timeout.
  auto leaving = BusConnection::OpenSession();
  std::vector<IncomingCall> kept;
  std::mutex mu;
  // Declared after kept and mu, so the export is destroyed before the objects its handler refers
  // to.
  auto leaving_export = leaving->Export("/obj", {"Keep"}, [&](IncomingCall call) {
    std::lock_guard lock(mu);
    kept.push_back(std::move(call));
  });
  // With an hour's limit, the error that arrives can only come from the callee's answer.
  PendingCall gone = client_->CallAsync(leaving->UniqueName(), "/obj", "Keep", {}, {}, true,
                                        std::chrono::hours(1));
  while (true) {
    std::lock_guard lock(mu);
    if (!kept.empty()) break;
  }
  {
    std::lock_guard lock(mu);
    // The bus's own no-reply error, sent here explicitly, must reach the caller under its name and
    // not be turned into kErrorTimeout.
    kept.front().ReplyError("org.freedesktop.DBus.Error.NoReply", "gone");
  }
  EXPECT_EQ(gone.Take().error_name, "org.freedesktop.DBus.Error.NoReply");
}

TEST_F(BusConnectionTest, ReportsErrorsByName) {
  Reply failed = Call("Fail", {});
  EXPECT_EQ(failed.error_name, "org.pellam.Test.Error");
  EXPECT_EQ(failed.error_message, "refused");

  // For an unknown path and an absent peer only the failure is checked, not the error's name.
  Reply no_object = client_->CallAsync(server_->UniqueName(), "/none", "Echo", {}, {}).Take();
  EXPECT_FALSE(no_object.ok());

  Reply no_peer = client_->CallAsync(":1.99999", "/obj", "Echo", {}, {}).Take();
  EXPECT_FALSE(no_peer.ok());
}

TEST_F(BusConnectionTest, CallDroppedWithoutReplyFailsInsteadOfHanging) {
  PendingCall pending = client_->CallAsync(server_->UniqueName(), "/obj", "Keep", {1, 2}, {});
  while (true) {
    std::lock_guard lock(mu_);
    if (!kept_.empty()) break;
  }
  EXPECT_FALSE(pending.Done());
  {
    std::lock_guard lock(mu_);
    // The payload can still be read long after the handler has returned, as long as the call is
    // held.
    EXPECT_EQ(kept_[0].payload(), (Bytes{1, 2}));
    kept_.clear();
  }
  Reply reply = pending.Take();
  EXPECT_EQ(reply.error_name, kErrorFailed);
}

TEST_F(BusConnectionTest, CompletionCallbackRunsOnceReplyIsIn) {
  std::promise<void> done;
  // The test blocks on the future and not in PendingCall::Wait, so the bus thread has to read the
  // reply and run the callback. A second run would make set_value throw.
  PendingCall pending =
      client_->CallAsync(server_->UniqueName(), "/obj", "Echo", {9}, [&done] { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(pending.Done());
  EXPECT_EQ(pending.Take().payload, Bytes{9});
}

TEST_F(BusConnectionTest, ManyThreadsCallAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Thread and round number make each payload unique, so a reply handed to the wrong caller
        // is not counted. Each thread has one call out at a time, at most 8 together, well below
        // the limit of 64.
        Bytes payload{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i)};
        if (Call("Echo", payload).payload == payload) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, 400);
}

// A thread waiting for its reply reads its connection itself: calls that
// reach that connection meanwhile (the callee calling back before it answers)
// are handed on in the order they came, whichever thread reads them.
TEST_F(BusConnectionTest, CallsArrivingWhileACallerWaitsAreHandedOnInOrder) {
  // That is 32 notes, or 33 running calls with the CallBack that triggers them.
  constexpr int kCallbacks = kMaxCallsPerPeer / 2;  // all in flight at once, within bounds
  std::mutex noted_mu;
  std::vector<int> noted;
  auto noted_export = client_->Export("/cb", {"Note"}, [&](IncomingCall call) {
    {
      std::lock_guard lock(noted_mu);
      // Low byte first, matching how the callee splits the number: 31 arrives as {31, 0}.
      noted.push_back(call.payload().at(0) | call.payload().at(1) << 8);
    }
    call.Reply({});
  });
  auto callee = BusConnection::OpenSession();
  std::vector<std::thread> answering;
  // The handler only starts a thread, because waiting for the notes inside it would hold up the
  // callee's message handling.
  auto callee_export = callee->Export("/obj", {"CallBack"}, [&](IncomingCall call) {
    // Calls back from a thread of its own, then answers.
    answering.emplace_back([&, call = std::move(call)]() mutable {
      std::vector<PendingCall> notes;
      for (int i = 0; i < kCallbacks; ++i) {
        // All notes are sent before the first is awaited, so they can pile up at the client while
        // it waits.
        notes.push_back(callee->CallAsync(
            client_->UniqueName(), "/cb", "Note",
            {static_cast<std::uint8_t>(i & 0xff), static_cast<std::uint8_t>(i >> 8)}, {}));
      }
      bool all = true;
      // Take stands before the && so that every reply is awaited even after one has failed.
      for (auto& note : notes) all = note.Take().ok() && all;
      call.Reply({all ? std::uint8_t{1} : std::uint8_t{0}});
    });
  });
  for (int round = 0; round < 3; ++round) {
    {
      std::lock_guard lock(noted_mu);
      noted.clear();
    }
    // Take makes this thread a reader of the client's connection just when the notes arrive on it.
    Reply reply = client_->CallAsync(callee->UniqueName(), "/obj", "CallBack", {}, {}).Take();
    ASSERT_TRUE(reply.ok()) << reply.error_message;
    EXPECT_EQ(reply.payload, Bytes{1});
    std::lock_guard lock(noted_mu);
    ASSERT_EQ(noted.size(), static_cast<std::size_t>(kCallbacks));
    for (int i = 0; i < kCallbacks; ++i) ASSERT_EQ(noted[i], i) << "round " << round;
  }
  for (auto& thread : answering) thread.join();
}

TEST_F(BusConnectionTest, UnexportedPathNoLongerAnswers) {
  // The server stays connected; only the object path is gone.
  export_.reset();
  EXPECT_FALSE(Call("Echo", {1}).ok());
}

TEST(BusNamesTest, WellKnownNameHasOneOwner) {
  auto a = BusConnection::OpenSession();
  auto b = BusConnection::OpenSession();
  const std::string name = "org.pellam.Test.Names";
  EXPECT_EQ(a->NameOwner(name), "");
  EXPECT_TRUE(a->RequestName(name));
  EXPECT_FALSE(b->RequestName(name));
  EXPECT_EQ(b->NameOwner(name), a->UniqueName());
  a->ReleaseName(name);
  // Also shows that b's refused request was not queued, as the bus would otherwise have passed the
  // name to b on release.
  EXPECT_EQ(b->NameOwner(name), "");
  EXPECT_TRUE(b->RequestName(name));
}

TEST(BusPeersTest, ReportsConnectionThatLeaves) {
  auto watcher = BusConnection::OpenSession();
  std::promise<std::string> gone;
  std::once_flag once;
  auto leaving = BusConnection::OpenSession();
  const std::string leaving_name = leaving->UniqueName();
  // Other connections may leave the bus meanwhile, so the name is filtered; call_once guards the
  // promise, which can be set only once.
  watcher->OnPeerGone([&](const std::string& name) {
    if (name == leaving_name) std::call_once(once, [&] { gone.set_value(name); });
  });
  leaving.reset();
  // Fetching the future after the departure loses nothing, since the promise keeps a value already
  // set.
  auto future = gone.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), leaving_name);
}

}  // namespace
}  // namespace pellam::bus
