// Calls between real processes: this test program is the client; the test
// server is started by the session bus from its service file.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/invoke_by_name.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/com/transport/tests/test_server_path.h"
#include "platform/registry/reg_key.h"
#include "platform/testing/test_server_ids.h"
#include "platform/text/utf.h"

// POSIX leaves this declaration to the program. The killed-client test copies these variables into
// the environment of its child.
extern char** environ;

namespace pellam {
namespace {

using namespace std::chrono_literals;

using test_server::kServerPath;
// A second server program, apart from kServerPath, for the test in which each activation has to
// start a process of its own.
const std::string kSingleUseServer =
    std::string(PELLAM_BIN_DIR) + "/" + test_server::kSingleUseProgram;
// A class under which nothing is registered here. It shows that a lookup by file also compares the
// class.
constexpr CLSID kOtherClass = MakeGuid("00000000-1111-2222-3333-444444444444");

// Goes through the ProgID, so it needs the entries that SetUpTestSuite writes. A failure is
// recorded but does not stop the test: the result is then empty, and callers check it before use.
ComPtr<IDispatch> CreateServerObject() {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(test_server::kProgId, &clsid), S_OK);
  ComPtr<IDispatch> object;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                                      reinterpret_cast<void**>(object.GetAddressOf()));
  EXPECT_EQ(hr, S_OK);
  return object;
}

// The answer comes from the serving process itself, so comparing two answers tells whether two
// objects live in the same server.
LONG ServerPid(IDispatch* object) {
  Variant pid;
  EXPECT_EQ(InvokeByName(object, u"Pid", DISPATCH_METHOD, {}, pid.get()), S_OK);
  return pid.get()->lVal;
}

// Signal 0 delivers nothing and only asks whether the pid exists. Only ESRCH counts as gone;
// another error, such as lacking permission, means that the process is still there. A false result
// takes the whole `limit`, which one test uses to show that a server stays alive.
bool ProcessGone(LONG pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// A client object the server calls back: Ping(n) answers n + 1 and notes
// the thread it ran on.
class Pinger : public ComObject<Pinger, IDispatch> {
 public:
  std::set<std::thread::id> threads;
  // Guards `threads`, since calls from the server may arrive on several threads at once. The tests
  // read the set without it, but only after CallBack has returned.
  std::mutex mu;

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Only the first name is looked at. The id 7 is arbitrary, but Invoke must accept the same
  // number.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    *ids = std::u16string_view(names[0]) == u"Ping" ? 7 : DISPID_UNKNOWN;
    return *ids == 7 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (id != 7 || params->cArgs != 1) return DISP_E_MEMBERNOTFOUND;
    {
      // Held just for the insertion, so that concurrent calls do not wait for one another while
      // the answer is built.
      std::lock_guard lock(mu);
      threads.insert(std::this_thread::get_id());
    }
    // Detach hands the value over to the caller's VARIANT. With an argument of 41, the caller
    // reads 42.
    Variant(static_cast<LONG>(params->rgvarg[0].lVal + 1)).Detach(result);
    return S_OK;
  }
};

// Whether the test server has left the bus (waiting a while for it to end).
bool ServerStopped() {
  // The name is worked out from the program's path. Once nobody owns it, the next activation has
  // to start a new process, which is the state some tests need to begin from.
  const std::string name = BusNameForProgram(kServerPath);
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!ComTransport::Get().bus().NameOwner(name).empty()) {
    // The deadline is looked at only after the name was found to be owned, so even a late caller
    // gets at least one real check.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class ProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The test program's threads live in the multithreaded apartment.
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
    // Activation depends on the registry entries and the service file that this switch writes. A
    // result of 0 means that the program ran and exited with success.
    ASSERT_EQ(std::system((kServerPath + " -RegServer").c_str()), 0);
    ASSERT_EQ(std::system((kSingleUseServer + " -RegServer").c_str()), 0);
  }
};

// ReleaseAndGetAddressOf drops whatever `object` held before the call, so a pointer can be used
// again without leaking a reference.
HRESULT CreateObjectOf(REFCLSID clsid, ComPtr<IDispatch>* object) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(object->ReleaseAndGetAddressOf()));
}

// A server whose only class object is single-use gives up its name once it
// has answered: the next activation starts another server, and the first
// serves its object on until released.
TEST_F(ProcessTest, SingleUseClassObjectStartsAnotherServerForTheNextActivation) {
  ComPtr<IDispatch> first, second;
  ASSERT_EQ(CreateObjectOf(test_server::kSingleUseClsid, &first), S_OK);
  // Created while `first` is still held, so a different pid cannot come from the first server
  // having ended and been started again.
  ASSERT_EQ(CreateObjectOf(test_server::kSingleUseClsid, &second), S_OK);
  const LONG first_pid = ServerPid(first.Get());
  const LONG second_pid = ServerPid(second.Get());
  EXPECT_NE(first_pid, second_pid);
  Variant echoed;
  EXPECT_EQ(
      InvokeByName(first.Get(), u"Echo", DISPATCH_METHOD, {Variant(u"still served")}, echoed.get()),
      S_OK);
  // The two are released one after the other, to show that each server ends with its own object.
  first.reset();
  EXPECT_TRUE(ProcessGone(first_pid, 30s));
  second.reset();
  EXPECT_TRUE(ProcessGone(second_pid, 30s));
}

// Beside classes the server still offers, a used single-use class fails at
// once: no second server can start while the first holds the name.
TEST_F(ProcessTest, UsedSingleUseClassBesideOthersFailsCleanly) {
  ComPtr<IDispatch> once, again, other;
  // `once` stays held to the end of the test, which keeps the server running and its bus name
  // taken during the next activation.
  ASSERT_EQ(CreateObjectOf(test_server::kOnceClsid, &once), S_OK);
  EXPECT_EQ(CreateObjectOf(test_server::kOnceClsid, &again), CO_E_SERVER_EXEC_FAILURE);
  EXPECT_FALSE(again);
  ASSERT_EQ(CreateObjectOf(test_server::kClsid, &other), S_OK) << "other classes are still offered";
  // Equal pids show that the refused activation neither ended the running server nor put another
  // in its place.
  EXPECT_EQ(ServerPid(other.Get()), ServerPid(once.Get()));
}

TEST_F(ProcessTest, EightClientsActivatingAtOnceStartOneServer) {
  // A server left over from an earlier test would serve all eight clients, and the race to start
  // one would never take place.
  ASSERT_TRUE(ServerStopped());
  constexpr int kClients = 8;
  std::vector<std::future<LONG>> pids;
  std::promise<void> go;
  // All the tasks wait on one shared future, so they are let go together and their activations
  // overlap as far as possible.
  auto start = go.get_future().share();
  // Each client holds its object until every client has one: a server left
  // with no object may end between two activations, and a second server
  // would then rightly start.
  std::latch all_hold(kClients);
  for (int i = 0; i < kClients; ++i) {
    // Each task gets its own copy of the shared future, as waiting from several threads requires.
    // The latch is taken by reference because there must be just one.
    pids.push_back(std::async(std::launch::async, [start, &all_hold] {
      start.wait();
      auto object = CreateServerObject();
      // A failed creation becomes -1 instead of an early return, because every client must reach
      // the latch or the others would wait there for ever.
      const LONG pid = object ? ServerPid(object.Get()) : -1;
      all_hold.arrive_and_wait();
      return pid;
    }));
  }
  go.set_value();
  std::set<LONG> seen;
  for (auto& pid : pids) seen.insert(pid.get());
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen.contains(-1));
  // The objects must live in another process, not in the test program itself.
  EXPECT_FALSE(seen.contains(::getpid()));
}

// Two different failures: a ProgID with no entry is an invalid class string, while a well-formed
// class id that no server registered is an unregistered class.
TEST_F(ProcessTest, UnknownProgIdAndUnregisteredClassFail) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Pellam.NoSuchThing", &clsid), CO_E_CLASSSTRING);
  ComPtr<IDispatch> object;
  EXPECT_EQ(CoCreateInstance(MakeGuid("00000000-1111-2222-3333-444444444444"), nullptr,
                             CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(object.GetAddressOf())),
            REGDB_E_CLASSNOTREG);
}

// Asking for an interface the object lacks fails with E_NOINTERFACE, also
// when the failed creation leaves a freshly started server with nothing to
// serve (it must not read as a stopping server to retry).
TEST_F(ProcessTest, MissingInterfaceFailsWithNoInterfaceWhetherOrNotTheServerIsHeld) {
  constexpr IID kLackedIid = MakeGuid("00000000-5555-6666-7777-888888888888");
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(test_server::kProgId, &clsid), S_OK);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "server held by another object" : "server started by the call");
    // Both rounds begin with no server running. In the first, the failing call itself has to start
    // one; in the second, `holder` starts it and keeps it up.
    ASSERT_TRUE(ServerStopped());
    ComPtr<IDispatch> holder;
    if (held) holder = CreateServerObject();
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, kLackedIid,
                               reinterpret_cast<void**>(object.GetAddressOf())),
              E_NOINTERFACE);
    EXPECT_FALSE(object);
  }
}

// Sends each value through Echo and compares what returns. Scalars are compared by their bits,
// strings by content and the array by its lower bound, because the pointers inside the last two
// naturally differ after the trip.
TEST_F(ProcessTest, EveryVariantTypeRoundTripsExactly) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  std::vector<Variant> values;
  auto add = [&](VARTYPE vt, auto set) {
    Variant v;
    // Clears all eight bytes before the setter writes its few. For VT_I1, -5 sets only the lowest
    // byte to 0xFB, and stale bytes above it would spoil the later comparison of `ullVal`.
    v.get()->ullVal = 0;
    set(*v.get());
    v.get()->vt = vt;
    values.push_back(std::move(v));
  };
  add(VT_EMPTY, [](VARIANT&) {});
  add(VT_NULL, [](VARIANT&) {});
  add(VT_I1, [](VARIANT& v) { v.cVal = -5; });
  add(VT_UI1, [](VARIANT& v) { v.bVal = 200; });
  add(VT_I2, [](VARIANT& v) { v.iVal = -30000; });
  add(VT_UI2, [](VARIANT& v) { v.uiVal = 60000; });
  add(VT_I4, [](VARIANT& v) { v.lVal = -2000000000; });
  add(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; });
  add(VT_INT, [](VARIANT& v) { v.intVal = 17; });
  add(VT_UINT, [](VARIANT& v) { v.uintVal = 18; });
  add(VT_I8, [](VARIANT& v) { v.llVal = -(1ll << 62); });
  add(VT_UI8, [](VARIANT& v) { v.ullVal = 1ull << 63; });
  // A denormal, below the smallest normal float of about 1.18e-38. It would come back as zero if
  // anything on the way flushed such values.
  add(VT_R4, [](VARIANT& v) { v.fltVal = 1.5e-40f; });
  // Negative zero equals plain zero as a double, so only the comparison of bits notices a lost
  // sign.
  add(VT_R8, [](VARIANT& v) { v.dblVal = -0.0; });
  add(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 123456789; });
  add(VT_DATE, [](VARIANT& v) { v.date = 46373.25; });
  add(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; });
  add(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; });
  // A zero in the middle and two surrogates in the wrong order. Treating the string as
  // zero-terminated, or converting it to UTF-8 and back, would not preserve all five units.
  const char16_t odd[] = {u'a', 0, 0xDC00, 0xD800, u'z'};
  add(VT_BSTR, [&](VARIANT& v) { v.bstrVal = SysAllocStringLen(odd, 5); });
  add(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocStringLen(u"", 0); });
  // A null BSTR and the empty one above both read as empty text, so the loop also compares whether
  // the pointers are null.
  add(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; });
  // Three elements from lower bound -1, so the valid indices are -1, 0 and 1. An array rebuilt
  // with the usual bound of 0 would be caught.
  add(VT_ARRAY | VT_R8, [](VARIANT& v) { v.parray = SafeArray::Vector(VT_R8, 3, -1).Detach(); });
  for (const auto& value : values) {
    Variant back;
    ASSERT_EQ(InvokeByName(object.Get(), u"Echo", DISPATCH_METHOD, {value}, back.get()), S_OK);
    ASSERT_EQ(back.vt(), value.vt());
    if (value.vt() == VT_BSTR) {
      EXPECT_EQ(back.get()->bstrVal == nullptr, value.get()->bstrVal == nullptr);
      EXPECT_EQ(BstrView(back.get()->bstrVal), BstrView(value.get()->bstrVal));
    } else if (value.vt() == (VT_ARRAY | VT_R8)) {
      LONG lower = 0;
      SafeArrayGetLBound(back.get()->parray, 1, &lower);
      EXPECT_EQ(lower, -1);
    } else {
      // Also covers VT_EMPTY and VT_NULL, whose unused eight bytes are expected to come back as
      // zero.
      EXPECT_EQ(back.get()->ullVal, value.get()->ullVal) << value.vt();
    }
  }

  Variant dec;
  // Stands for -987654.321: the digits 987654321 with three decimal places and the sign set.
  DECIMAL d{};
  d.scale = 3;
  d.sign = DECIMAL_NEG;
  d.Lo64 = 987654321;
  dec.get()->decVal = d;
  // A DECIMAL fills the whole VARIANT, and its reserved first field lies over `vt`. The type must
  // therefore be set after `decVal`, or the assignment would wipe it out.
  dec.get()->vt = VT_DECIMAL;
  Variant back;
  ASSERT_EQ(InvokeByName(object.Get(), u"Echo", DISPATCH_METHOD, {dec}, back.get()), S_OK);
  ASSERT_EQ(back.vt(), VT_DECIMAL);
  EXPECT_EQ(back.get()->decVal.Lo64, 987654321u);
  EXPECT_EQ(back.get()->decVal.sign, DECIMAL_NEG);
  EXPECT_EQ(back.get()->decVal.scale, 3);
}

TEST_F(ProcessTest, ObjectsInsideArraysComeBackAsTheSameObject) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  auto mine = MakeComObject<Pinger>();
  SafeArray array = SafeArray::Vector(VT_VARIANT, 2);
  {
    // The lock ends with this block, before the array is handed over to the Variant below.
    SafeArrayDataLock lock(array.Get());
    auto items = lock.Elements<VARIANT>();
    items[0].vt = VT_DISPATCH;
    items[0].pdispVal = mine.Get();
    // The array releases its elements when it is destroyed, so each pointer stored by hand needs a
    // reference of its own.
    mine->AddRef();
    items[1].vt = VT_DISPATCH;
    items[1].pdispVal = object.Get();
    object->AddRef();
  }
  Variant value;
  value.get()->vt = VT_ARRAY | VT_VARIANT;
  value.get()->parray = array.Detach();
  Variant back;
  ASSERT_EQ(InvokeByName(object.Get(), u"Echo", DISPATCH_METHOD, {value}, back.get()), S_OK);
  // Declared after `back`, so it is destroyed first and the array is unlocked before the Variant
  // frees it.
  SafeArrayDataLock lock(back.get()->parray);
  auto items = lock.Elements<VARIANT>();
  // Our own object comes home as itself; the server's as the proxy we hold.
  EXPECT_EQ(items[0].pdispVal, static_cast<IDispatch*>(mine.Get()));
  ComPtr<IUnknown> a, b;
  // COM promises a stable pointer only for IUnknown. Two IDispatch pointers to one object may
  // differ, so the identities are compared instead.
  items[1].pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.GetAddressOf()));
  object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.GetAddressOf()));
  EXPECT_EQ(a.Get(), b.Get());
}

TEST_F(ProcessTest, ByReferenceArgumentsComeBackChanged) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  // Starts as a number and is expected to end as a string, so the type must travel back along with
  // the value.
  Variant target(LONG{5});
  BSTR text = SysAllocString(u"text");
  // DISPPARAMS lists arguments last to first, so args[1] is the first argument of Swap and args[0]
  // the second.
  VARIANT args[2] = {};
  args[1].vt = VT_VARIANT | VT_BYREF;  // first argument
  args[1].pvarVal = target.get();
  args[0].vt = VT_BSTR | VT_BYREF;
  args[0].pbstrVal = &text;
  LPOLESTR name = const_cast<LPOLESTR>(u"Swap");
  DISPID id = 0;
  ASSERT_EQ(object->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id), S_OK);
  DISPPARAMS params{args, nullptr, 2, 0};
  ASSERT_EQ(object->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(target.vt(), VT_BSTR);
  EXPECT_EQ(BstrView(target.get()->bstrVal), u"text");
  // `text` is read again after the call because the BSTR behind it may have been replaced. The
  // pointer freed below is the current one.
  EXPECT_EQ(BstrView(text), u"swapped");
  SysFreeString(text);
}

TEST_F(ProcessTest, ErrorDescriptionsTravelWithFailingResults) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  // Works out to 0x80041234: the error bit, facility 4 and code 0x1234. FACILITY_ITF codes have no
  // system-wide meaning, so the value must arrive exactly as the server gave it.
  const HRESULT failure = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x1234);
  EXPECT_EQ(
      InvokeByName(object.Get(), u"Fail", DISPATCH_METHOD,
                   {Variant(static_cast<LONG>(failure)), Variant(u"the dictionary is locked")}),
      failure);
  ComPtr<IErrorInfo> info;
  // Error information belongs to the calling thread, and fetching it clears it. It has to be read
  // on the thread that made the failing call, before other calls can replace it.
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  BSTR description = nullptr, source = nullptr;
  info->GetDescription(&description);
  info->GetSource(&source);
  EXPECT_EQ(BstrView(description), u"the dictionary is locked");
  EXPECT_EQ(BstrView(source), u"Pellam.TransportTest");
  SysFreeString(description);
  SysFreeString(source);

  EXPECT_EQ(InvokeByName(object.Get(), u"NoSuchMember", DISPATCH_METHOD, {}), DISP_E_UNKNOWNNAME);
  // The name exists this time, so the lookup succeeds and it is the call that fails, for want of
  // its argument.
  EXPECT_EQ(InvokeByName(object.Get(), u"Echo", DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
}

TEST_F(ProcessTest, LongCallDoesNotBlockAnotherCallOnTheSameObject) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  auto blocked = std::async(std::launch::async, [&] {
    Variant opened;
    InvokeByName(object.Get(), u"Block", DISPATCH_METHOD, {}, opened.get());
    return opened.get()->boolVal == VARIANT_TRUE;
  });
  // The gate opens only if Unblock runs while Block still waits.
  while (blocked.wait_for(10ms) != std::future_status::ready) {
    // Repeated every 10 ms because an Unblock that arrives before Block has begun to wait has no
    // effect.
    ASSERT_EQ(InvokeByName(object.Get(), u"Unblock", DISPATCH_METHOD, {}), S_OK);
  }
  EXPECT_TRUE(blocked.get());
}

// The server's worker thread calls our object while we wait in CallBack.
void ExpectCallbacks(bool single_threaded) {
  // A thread cannot change its apartment once it has joined one, and the test's own thread is
  // already multithreaded. A new thread can pick either kind.
  std::thread client([single_threaded] {
    CoInitializeEx(nullptr, single_threaded ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED);
    {
      // This block releases the proxy and the Pinger before CoUninitialize, while the apartment
      // they belong to still exists.
      auto object = CreateServerObject();
      ASSERT_TRUE(object);
      auto pinger = MakeComObject<Pinger>();
      Variant sum;
      ASSERT_EQ(InvokeByName(object.Get(), u"CallBack", DISPATCH_METHOD,
                             {Variant(static_cast<IDispatch*>(pinger.Get())), Variant(LONG{100})},
                             sum.get()),
                S_OK);
      // Ping answers n + 1, so the sum fits one hundred calls with n running from 0 to 99.
      EXPECT_EQ(sum.get()->lVal, 5050);  // 1 + ... + 100
      if (single_threaded) {
        // Comparing the whole set shows both that the waiting thread served the calls and that no
        // other thread did.
        EXPECT_EQ(pinger->threads, std::set<std::thread::id>{std::this_thread::get_id()});
      } else {
        // In the multithreaded apartment the waiting thread just blocks, so the callbacks have to
        // run on other threads.
        EXPECT_FALSE(pinger->threads.contains(std::this_thread::get_id()));
      }
    }
    CoUninitialize();
  });
  client.join();
}

TEST_F(ProcessTest, ServerCallsBackIntoMultithreadedClientWhileItWaits) {
  ExpectCallbacks(false);
}

TEST_F(ProcessTest, ServerCallsBackIntoSingleThreadedClientOnItsWaitingThread) {
  ExpectCallbacks(true);
}

TEST_F(ProcessTest, KilledServerFailsPendingCallPromptly) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  const LONG pid = ServerPid(object.Get());
  auto pending = std::async(std::launch::async, [&] {
    return InvokeByName(object.Get(), u"Block", DISPATCH_METHOD, {});
  });
  // A timeout is the wanted outcome: the call is still pending, and it has had time to reach the
  // server before the kill.
  ASSERT_EQ(pending.wait_for(200ms), std::future_status::timeout);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(pending.get(), RPC_E_DISCONNECTED);
  // The old proxy does not start a server again: its object died with the process, and only a new
  // activation brings up another.
  EXPECT_EQ(InvokeByName(object.Get(), u"Pid", DISPATCH_METHOD, {}), RPC_E_DISCONNECTED);
  // A new activation starts a new server.
  auto fresh = CreateServerObject();
  ASSERT_TRUE(fresh);
  EXPECT_NE(ServerPid(fresh.Get()), pid);
}

TEST_F(ProcessTest, ReleasingTheLastObjectEndsTheServer) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  const LONG pid = ServerPid(object.Get());
  // This is the only reference, and nothing else holds the server, so its process should end soon
  // afterwards.
  object.reset();
  EXPECT_TRUE(ProcessGone(pid, 30s));
}

// Run as a separate process by the test below: holds a server object and
// waits to be killed.
TEST(ChildClient, HoldObjectUntilKilled) {
  // An ordinary run of the test program also comes by here, and without the variable it would hang
  // for an hour in the sleep below.
  if (!std::getenv("PELLAM_TRANSPORT_CHILD")) GTEST_SKIP() << "runs as a child process";
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  auto object = CreateServerObject();
  std::printf("%d\n", static_cast<int>(ServerPid(object.Get())));
  // Output to a pipe is buffered, and the kill leaves no chance for a flush at exit. Without this
  // the parent would wait for a pid that never arrives.
  std::fflush(stdout);
  // Long enough for the parent to kill it first, yet bounded, so a child left behind by a failed
  // parent ends in time.
  std::this_thread::sleep_for(std::chrono::hours(1));
}

// Runs this same program as a client in a child process, learns the server's pid from the child's
// output and kills the child. The client never gets to release its object, so the server can end
// only if the references of a vanished peer are dropped for it.
TEST_F(ProcessTest, KilledClientReleasesItsReferencesAndTheServerEnds) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, so its printed pid reaches the
  // parent.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=ChildClient.HoldObjectUntilKilled";
  char* argv[] = {self.data(), filter.data(), nullptr};
  std::vector<std::string> env_text = {"PELLAM_TRANSPORT_CHILD=1"};
  // The marker goes before the inherited variables, since a lookup takes the first match. The rest
  // is passed on so that the child works in the same environment as its parent.
  std::vector<char*> env = {env_text[0].data()};
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char c;
  // The parent has closed its own write end, so a child that dies early ends this loop by end of
  // file instead of leaving it blocked.
  while (::read(out[0], &c, 1) == 1) {
    // The test framework prints lines of its own first. Reading stops at the first line that ends
    // in a digit, which is expected to be the pid.
    if (c == '\n' && !text.empty() && std::isdigit(static_cast<unsigned char>(text.back()))) break;
    text += c;
  }
  ::close(out[0]);
  // Takes the digits at the end of the text: from "...Killed\n4711" the last non-digit is the
  // newline, and what follows is 4711. With no digits there the result is 0, which the next check
  // rejects.
  const LONG server = std::atol(text.substr(text.find_last_not_of("0123456789") + 1).c_str());
  ASSERT_GT(server, 0) << text;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(ProcessGone(server, 30s));
}

TEST_F(ProcessTest, HundredMebibyteStringRoundTrips) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  // 50 << 20 is 52,428,800 units of two bytes each, which makes 104,857,600 bytes or 100 MiB.
  const UINT units = 50u << 20;
  Variant big;
  big.get()->vt = VT_BSTR;
  big.get()->bstrVal = SysAllocStringLen(nullptr, units);
  // The product wraps at 32 bits and the cast keeps the low 16. As the factor is odd, every run of
  // 65,536 units holds each value once, zeros and lone surrogates included.
  for (UINT i = 0; i < units; ++i) big.get()->bstrVal[i] = static_cast<char16_t>(i * 2654435761u);
  Variant back;
  ASSERT_EQ(InvokeByName(object.Get(), u"Echo", DISPATCH_METHOD, {big}, back.get()), S_OK);
  ASSERT_EQ(back.vt(), VT_BSTR);
  // EXPECT_TRUE on purpose: EXPECT_EQ would try to print both strings on failure.
  EXPECT_TRUE(BstrView(back.get()->bstrVal) == BstrView(big.get()->bstrVal));
}

// The IUnknown pointer is the one COM keeps the same for an object, so tests compare this instead
// of the interface they happen to hold.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())),
            S_OK);
  return identity;
}

// Waits for a registration to vanish with its registrant.
bool ActiveObjectGone() {
  const auto end = std::chrono::steady_clock::now() + 10s;
  ComPtr<IUnknown> found;
  // Each round first drops the reference found by the round before, so polling does not pile up
  // references to the object.
  while (GetActiveObject(test_server::kClsid, nullptr, found.ReleaseAndGetAddressOf()) == S_OK) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST_F(ProcessTest, RunningObjectsAreFoundUntilRevokedOrTheirProcessDies) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  const auto identity = IdentityOf(object.Get());
  ComPtr<IUnknown> found;
  EXPECT_EQ(GetActiveObject(test_server::kClsid, nullptr, found.GetAddressOf()), MK_E_UNAVAILABLE);

  // The path is given in a roundabout form on purpose: /tmp/reports/../doc.txt names the same file
  // as /tmp/doc.txt, which is looked up below.
  ASSERT_EQ(InvokeByName(object.Get(), u"RegisterRunning", DISPATCH_METHOD,
                         {Variant(u"/tmp/reports/../doc.txt")}),
            S_OK);
  ASSERT_EQ(GetActiveObject(test_server::kClsid, nullptr, found.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), identity.Get()) << "the object we already hold a proxy of";
  ASSERT_EQ(
      GetActiveFileObject(test_server::kClsid, "/tmp/doc.txt", found.ReleaseAndGetAddressOf()),
      S_OK)
      << "another spelling of the same file";
  EXPECT_EQ(found.Get(), identity.Get());
  EXPECT_EQ(
      GetActiveFileObject(test_server::kClsid, "/tmp/other.txt", found.ReleaseAndGetAddressOf()),
      MK_E_UNAVAILABLE);
  EXPECT_EQ(GetActiveFileObject(kOtherClass, "/tmp/doc.txt", found.ReleaseAndGetAddressOf()),
            MK_E_UNAVAILABLE)
      << "a file is registered with its class";

  ASSERT_EQ(InvokeByName(object.Get(), u"RevokeRunning", DISPATCH_METHOD, {}), S_OK);
  EXPECT_EQ(GetActiveObject(test_server::kClsid, nullptr, found.ReleaseAndGetAddressOf()),
            MK_E_UNAVAILABLE);

  // A registrant that crashes takes its registrations with it.
  ASSERT_EQ(
      InvokeByName(object.Get(), u"RegisterRunning", DISPATCH_METHOD, {Variant(u"/tmp/doc.txt")}),
      S_OK);
  // Makes sure that the registration is in place before the kill; otherwise its absence afterwards
  // would prove nothing.
  ASSERT_EQ(GetActiveObject(test_server::kClsid, nullptr, found.ReleaseAndGetAddressOf()), S_OK);
  found.reset();
  ::kill(ServerPid(object.Get()), SIGKILL);
  // Polled because the death of a process is noticed a little later, not at the moment of the
  // signal.
  EXPECT_TRUE(ActiveObjectGone());
}

// A strong registration keeps the server's object, and the server, after its
// client let go; a weak one does not.
TEST_F(ProcessTest, OnlyStrongRunningRegistrationsKeepTheServerAlive) {
  auto object = CreateServerObject();
  ASSERT_TRUE(object);
  LONG pid = ServerPid(object.Get());
  ASSERT_EQ(InvokeByName(object.Get(), u"RegisterRunning", DISPATCH_METHOD,
                         {Variant(u"/tmp/strong.txt"), Variant(true)}),
            S_OK);
  object.reset();
  // Being gone is the failure here, so success costs the full second of waiting.
  EXPECT_FALSE(ProcessGone(pid, 1s)) << "the table keeps the object";
  ComPtr<IUnknown> found;
  ASSERT_EQ(GetActiveObject(test_server::kClsid, nullptr, found.GetAddressOf()), S_OK);
  ComPtr<IDispatch> again;
  ASSERT_EQ(found->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(again.GetAddressOf())),
            S_OK);
  // Leaves `again` as the only client reference. One kept in `found` would hold the server up and
  // fail the wait below.
  found.reset();
  EXPECT_EQ(ServerPid(again.Get()), pid);
  // Revoked while a proxy is still held, because the call needs a live object to go through.
  ASSERT_EQ(InvokeByName(again.Get(), u"RevokeRunning", DISPATCH_METHOD, {}), S_OK);
  again.reset();
  EXPECT_TRUE(ProcessGone(pid, 30s));

  object = CreateServerObject();
  ASSERT_TRUE(object);
  pid = ServerPid(object.Get());
  ASSERT_EQ(InvokeByName(object.Get(), u"RegisterRunning", DISPATCH_METHOD,
                         {Variant(u"/tmp/weak.txt"), Variant(false)}),
            S_OK);
  ASSERT_EQ(GetActiveObject(test_server::kClsid, nullptr, found.GetAddressOf()), S_OK);
  // While the client holds the object, a weak registration can still be found, and what it returns
  // is a real reference. Both must go before the server can end.
  found.reset();
  object.reset();
  EXPECT_TRUE(ProcessGone(pid, 30s)) << "a weak registration does not keep the server";
  EXPECT_TRUE(ActiveObjectGone());
}

TEST_F(ProcessTest, RegistrationSwitchesWriteAndRemoveTheEntries) {
  const std::string key = "CLSID\\" + GuidToString(test_server::kClsid) + "\\LocalServer32";
  // XDG_DATA_HOME must be set when this test runs, because a path cannot be built from a null
  // pointer.
  const std::filesystem::path service_file = std::filesystem::path(std::getenv("XDG_DATA_HOME")) /
                                             "dbus-1/services" /
                                             (BusNameForProgram(kServerPath) + ".service");
  struct Case {
    const char* flag;
    bool registered;
  };
  // Set-up leaves the server registered, so each switch in this order reverses the state before
  // it. The four also cover both prefixes and different letter cases.
  for (const Case& c : {Case{"/UnregServer", false}, Case{"-regserver", true},
                        Case{"-UNREGSERVER", false}, Case{"/RegServer", true}}) {
    SCOPED_TRACE(c.flag);
    ASSERT_EQ(std::system((kServerPath + " " + c.flag).c_str()), 0);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(test_server::kProgId, &clsid),
              c.registered ? S_OK : CO_E_CLASSSTRING);
    EXPECT_EQ(std::filesystem::exists(service_file), c.registered);
    auto server = RegKey::Open(HKEY_CLASSES_ROOT, ToUtf16(key));
    // An ASSERT, because `server` is dereferenced below and must hold a key whenever the case
    // expects one.
    ASSERT_EQ(server.has_value(), c.registered);
    if (c.registered) {
      EXPECT_EQ(server->ReadString(u""), ToUtf16(kServerPath));
      EXPECT_EQ(server->ReadString(u"BusName"), ToUtf16(BusNameForProgram(kServerPath)));
    }
  }
  EXPECT_EQ(std::system((kServerPath + " -UnregServer").c_str()), 0)
      << "already gone is no failure";
  // Set-up runs once per suite, so the entries are put back for tests that may run after this one.
  ASSERT_EQ(std::system((kServerPath + " -RegServer").c_str()), 0);
}

}  // namespace
}  // namespace pellam
