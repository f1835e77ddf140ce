/*
 * Checks how threads enter and leave apartments and what a single-threaded apartment still does
 * while it waits. Each test starts a thread of its own for that apartment, because the COM model
 * belongs to a thread. Work, timers and messages reach that thread while it sits in Wait, in
 * CoWaitForMultipleHandles or in an outgoing call, and recorded thread ids show who ran them. The
 * last test calls over the bus to an object of the same process, which so plays both caller and
 * server.
 */
#include "platform/com/transport/apartment_context.h"

#include "platform/com/co_runtime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/com_transport.h"
#include "platform/sys/message_queue.h"

namespace pellam {
namespace {

TEST(CoInitializeTest, CountsNestingAndRefusesAnotherModel) {
  std::thread([] {
    // A thread that has not called CoInitializeEx counts as multithreaded.
    EXPECT_EQ(ApartmentContext::Current()->kind(), ApartmentContext::Kind::kMultithreaded);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    auto sta = ApartmentContext::Current();
    EXPECT_EQ(sta->kind(), ApartmentContext::Kind::kSingleThreaded);
    EXPECT_TRUE(sta->IsOwnerThread());
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // The refused call adds nothing to the count of two, so two CoUninitialize calls balance it:
    // the first keeps the apartment and the second leaves it.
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
    // Published before the wait starts, so the work may arrive before or during it; either way it
    // must run here.
    made.set_value(apartment);
    apartment->Wait([&] { return done.load(); });
    CoUninitialize();
  });
  auto apartment = made.get_future().get();
  // Read before join, after which the thread object no longer has an id.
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
    // Nothing runs inside Post, only the hook. The first RunPending takes both queued items: one
    // raises runs to 1, the other posts a third, which calls the hook for the third time and is
    // left for the second RunPending.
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
  // 99 is no index for a single handle, so the 0 expected later must have been written by the
  // wait.
  DWORD index = 99;
  HRESULT waited = E_FAIL, timed_out = E_FAIL;
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HANDLE handles[] = {done.get()};
    DWORD ignored = 0;
    // The apartment is published afterwards, so nobody can set done yet and these 10 milliseconds
    // must run out.
    timed_out = CoWaitForMultipleHandles(0, 10, 1, handles, &ignored);
    made.set_value(ApartmentContext::Current());
    // The posted call is what sets the event, so a wait that did not serve calls would never end.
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

// A timer procedure takes no context pointer, so the event reaches it through a global, set before
// the owner thread starts and cleared after it is joined.
Event* g_ticked = nullptr;
void SetTicked(HWND, UINT, UINT_PTR, DWORD) {
  g_ticked->Set();
}

// While a single-threaded apartment waits for handles, timer procedures and
// its message procedure run on its thread; WM_QUIT waits for its own loop.
TEST(ApartmentContextTest, HandleWaitsDispatchTheThreadsMessages) {
  Event ticked(Event::Kind::kManual), handled(Event::Kind::kManual);
  g_ticked = &ticked;
  std::promise<DWORD> id;
  std::thread::id handled_on;
  HRESULT timer_wait = E_FAIL, message_wait = E_FAIL;
  BOOL quit = TRUE;
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetThreadMessageProc([&](const MSG& m) {
      if (m.message != WM_APP) return;
      handled_on = std::this_thread::get_id();
      handled.Set();
    });
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, SetTicked);
    // Posted before both waits, so that either could wrongly swallow it; the GetMessage at the end
    // must still find it and return FALSE.
    PostQuitMessage(5);
    DWORD index = 0;
    HANDLE tick[] = {ticked.get()};
    timer_wait = CoWaitForMultipleHandles(0, 5000, 1, tick, &index);
    KillTimer(nullptr, timer);
    // Given out after the timer wait and with the message procedure in place, so that WM_APP falls
    // to the second wait. If it comes before that wait begins, it stays in the thread's queue.
    id.set_value(static_cast<DWORD>(::gettid()));
    HANDLE message[] = {handled.get()};
    message_wait = CoWaitForMultipleHandles(0, 5000, 1, message, &index);
    SetThreadMessageProc(nullptr);
    MSG msg;
    quit = GetMessage(&msg, nullptr, 0, 0);
    CoUninitialize();
  });
  const DWORD owner_tid = id.get_future().get();
  ASSERT_TRUE(PostThreadMessage(owner_tid, WM_APP, 0, 0));
  const auto owner_id = owner.get_id();
  owner.join();
  g_ticked = nullptr;
  EXPECT_EQ(timer_wait, S_OK) << "the timer procedure ran while the thread waited";
  EXPECT_EQ(message_wait, S_OK) << "the posted message was dispatched while the thread waited";
  EXPECT_EQ(handled_on, owner_id);
  EXPECT_EQ(quit, FALSE) << "WM_QUIT stayed for the thread's own loop";
}

// Posts WM_APP to a thread and reports (as a VT_BOOL result) whether that
// thread dispatched it within five seconds.
class MessagePoster final : public ComObject<MessagePoster, IDispatch> {
 public:
  // Keeps references, so the thread id and the event must outlive the object.
  MessagePoster(std::atomic<DWORD>& thread, Event& dispatched)
      : thread_(thread), dispatched_(dispatched) {}
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (!PostThreadMessage(thread_, WM_APP, 0, 0)) return E_FAIL;
    // Holds the reply back until the caller's thread has dispatched the message, which it can do
    // only while waiting for this very reply. If it does not, the result is VARIANT_FALSE after
    // five seconds instead of a hang.
    const bool seen = WaitForSingleObject(dispatched_.get(), 5000) == WAIT_OBJECT_0;
    result->vt = VT_BOOL;
    result->boolVal = seen ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  std::atomic<DWORD>& thread_;
  Event& dispatched_;
};

TEST(ApartmentContextTest, OutgoingCallsDispatchTheThreadsMessages) {
  std::atomic<DWORD> sta_thread{0};
  Event dispatched(Event::Kind::kManual);
  // Exported from this thread, of the multithreaded apartment: the call
  // below is served on the pool while the caller waits for its reply.
  auto poster = MakeComObject<MessagePoster>(sta_thread, dispatched);
  ComTransport& transport = ComTransport::Get();
  // Marshalling for this process's own bus name yields the owner and path to call, so the request
  // travels over the bus although the object is local.
  WireWriter exported;
  transport.MarshalInterface(exported, poster.Get(), IID_IDispatch, transport.UniqueName());
  WireReader reader(exported.bytes());
  ASSERT_EQ(reader.Get<std::uint8_t>(), 1);
  const std::string owner = reader.GetString();
  const std::string path = reader.GetString();

  std::thread::id dispatched_on;
  HRESULT hr = E_FAIL;
  Variant result;
  std::thread caller([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetThreadMessageProc([&](const MSG& m) {
      if (m.message != WM_APP) return;
      dispatched_on = std::this_thread::get_id();
      dispatched.Set();
    });
    // Set before the call, since Invoke posts to this thread id.
    sta_thread = static_cast<DWORD>(::gettid());
    WireWriter request;
    request.PutGuid(IID_IDispatch);
    request.Put<DISPID>(1);
    request.Put<LCID>(0);
    request.Put<WORD>(DISPATCH_METHOD);
    request.Put<std::uint32_t>(0);  // arguments
    request.Put<std::uint32_t>(0);  // named arguments
    request.Put<std::uint8_t>(1);   // wants the result
    bus::Reply reply = transport.Call(owner, path, member::kInvoke, request.bytes());
    if (reply.ok()) {
      WireReader in(reply.payload);
      hr = in.Get<HRESULT>();
      PeerMarshaler marshaler(owner);
      if (in.Get<std::uint8_t>()) ReadVariant(in, result.Receive(), marshaler);
    }
    SetThreadMessageProc(nullptr);
    CoUninitialize();
  });
  const auto caller_id = caller.get_id();
  caller.join();
  // Gives back the reference counted when the object was marshalled. This comes before the
  // assertions, which may leave the test early, because the poster refers to locals of the test.
  WireWriter release;
  release.Put<std::uint32_t>(1);
  transport.Call(owner, path, member::kRelease, release.bytes());
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(result.vt(), VT_BOOL);
  EXPECT_EQ(result.get()->boolVal, VARIANT_TRUE) << "the message was dispatched during the call";
  EXPECT_EQ(dispatched_on, caller_id);
}

}  // namespace
}  // namespace pellam
