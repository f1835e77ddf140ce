#include "platform/com/transport/apartment_context.h"

#include "platform/com/co_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/com/transport/elastic_thread_pool.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;

TEST(CoInitializeTest, CountsNestingAndRefusesAnotherModel) {
  std::thread([] {
    EXPECT_EQ(ApartmentContext::Current()->kind(), ApartmentContext::Kind::kMultithreaded);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    auto sta = ApartmentContext::Current();
    EXPECT_EQ(sta->kind(), ApartmentContext::Kind::kSingleThreaded);
    EXPECT_TRUE(sta->IsOwnerThread());
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    EXPECT_EQ(ApartmentContext::Current(), sta);
    CoUninitialize();
    EXPECT_EQ(ApartmentContext::Current(), ApartmentContext::Multithreaded());
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(ApartmentContext::Current(), ApartmentContext::Multithreaded());
    CoUninitialize();
  }).join();
}

// Work posted to a single-threaded apartment runs on its thread while that
// thread waits, and only then.
TEST(ApartmentContextTest, SingleThreadedWorkRunsOnOwnerWhileItWaits) {
  std::promise<std::shared_ptr<ApartmentContext>> made;
  std::atomic<bool> done{false};
  std::thread::id ran_on;
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto apartment = ApartmentContext::Current();
    made.set_value(apartment);
    apartment->Wait([&] { return done.load(); });
    CoUninitialize();
  });
  auto apartment = made.get_future().get();
  const auto owner_id = owner.get_id();
  apartment->Post([&] {
    ran_on = std::this_thread::get_id();
    done = true;
  });
  owner.join();
  EXPECT_EQ(ran_on, owner_id);
}

TEST(ApartmentContextTest, PostHookLetsAnotherLoopRunTheQueue) {
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    auto apartment = ApartmentContext::Current();
    int hooks = 0, runs = 0;
    apartment->SetPostHook([&] { ++hooks; });
    apartment->Post([&] { ++runs; });
    apartment->Post([&] { apartment->Post([&] { ++runs; }); });
    EXPECT_EQ(hooks, 2);
    apartment->RunPending();  // runs what was queued, not what that queued
    EXPECT_EQ(runs, 1);
    apartment->RunPending();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(hooks, 3);
    CoUninitialize();
  }).join();
}

TEST(ApartmentContextTest, HandleWaitsServeCallsOnASingleThreadedApartment) {
  Event done(Event::Kind::kManual);
  std::promise<std::shared_ptr<ApartmentContext>> made;
  std::thread::id ran_on;
  DWORD index = 99;
  HRESULT waited = E_FAIL, timed_out = E_FAIL;
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HANDLE handles[] = {done.get()};
    DWORD ignored = 0;
    timed_out = CoWaitForMultipleHandles(0, 10, 1, handles, &ignored);
    made.set_value(ApartmentContext::Current());
    waited = CoWaitForMultipleHandles(0, INFINITE, 1, handles, &index);
    CoUninitialize();
  });
  auto apartment = made.get_future().get();
  const auto owner_id = owner.get_id();
  apartment->Post([&] {
    ran_on = std::this_thread::get_id();
    done.Set();
  });
  owner.join();
  EXPECT_EQ(timed_out, RPC_S_CALLPENDING);
  EXPECT_EQ(waited, S_OK);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(ran_on, owner_id) << "the waiting thread ran the call";
  EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 0, nullptr, &index), E_INVALIDARG);
}

TEST(ElasticThreadPoolTest, GrowsSoBlockedWorkDoesNotStarveOthers) {
  ElasticThreadPool pool(64, 100ms);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<int> finished{0};
  // Twenty items that only finish once the last one has run.
  for (int i = 0; i < 19; ++i) {
    pool.Post([&, released] {
      released.wait();
      ++finished;
    });
  }
  pool.Post([&] {
    release.set_value();
    ++finished;
  });
  while (finished < 20) std::this_thread::sleep_for(1ms);
  EXPECT_GE(pool.threads(), 1);
}

TEST(ElasticThreadPoolTest, IdleWorkersLeave) {
  ElasticThreadPool pool(8, 20ms);
  std::atomic<int> ran{0};
  for (int i = 0; i < 8; ++i) pool.Post([&] { ++ran; });
  while (ran < 8 || pool.threads() > 0) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(pool.threads(), 0);
}

}  // namespace
}  // namespace pellam
