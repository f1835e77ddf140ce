// Typed calls between real processes: proxies made from the interface
// descriptors carry every kind of parameter to the test server's sample
// object and back, and interfaces travel both ways as the same objects.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/com/bus/bus_connection.h"
#include "platform/com/co_runtime.h"
#include "platform/com/co_task_mem.h"
#include "platform/com/idl/standard.h"
#include "platform/com/invoke_by_name.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/pipelined_calls.h"
#include "platform/com/transport/tests/test_server_path.h"
#include "platform/testing/sample_calls.h"
#include "platform/testing/sample_object.h"
#include "platform/testing/test_objects.h"
#include "platform/testing/test_server_ids.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;
using namespace testing;

using test_server::kServerPath;

// Waits for references the server holds to be released (its Release
// messages are not awaited).
bool RefCountBecomes(IUnknown* object, ULONG count) {
  // A steady-clock deadline bounds the polling: a reference that is never given back ends in false
  // after ten seconds, not in a hang.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (RefCount(object) != count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Each test gets its own sample object in the server process, held through two interfaces of that
// one object. Initialization and registration are done once for the suite, before the first SetUp,
// which needs both.
class TypedProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
    ASSERT_EQ(std::system((kServerPath + " -RegServer").c_str()), 0);
    RegisterSampleIdl();
  }
  void SetUp() override {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(test_server::kSampleProgId, &clsid), S_OK);
    ASSERT_EQ(clsid, CLSID_Sample);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ISampleMore,
                               reinterpret_cast<void**>(more_.GetAddressOf())),
              S_OK);
    ASSERT_EQ(more_.As(&custom_), S_OK);
  }

  ComPtr<ISampleMore> more_;
  ComPtr<ISampleCustom> custom_;
};

TEST_F(TypedProcessTest, ProxiesShareOneIdentityAndAskTheRealObject) {
  // COM identity rule: asking any interface of one object for IUnknown has to give the same
  // pointer, so both proxies must lead to one IUnknown.
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(more_.As(&a), S_OK);
  ASSERT_EQ(custom_.As(&b), S_OK);
  EXPECT_EQ(a.Get(), b.Get());
  ComPtr<ISampleMore> again;
  ASSERT_EQ(custom_.As(&again), S_OK);
  EXPECT_EQ(again.Get(), more_.Get()) << "one proxy per interface";
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(more_.As(&factory), E_NOINTERFACE) << "the object does not answer it";

  // The same object handed back by the server is the same proxy.
  ComPtr<IDispatch> back;
  ComPtr<ISample> child;
  ASSERT_EQ(
      more_->Objects(more_.Get(), nullptr, nullptr, back.GetAddressOf(), child.GetAddressOf()),
      S_OK);
  ComPtr<IUnknown> back_identity;
  ASSERT_EQ(back.As(&back_identity), S_OK);
  EXPECT_EQ(back_identity.Get(), a.Get());
}

TEST_F(TypedProcessTest, FailuresCarryTheirErrorInformation) {
  // Fail returns the code passed in. The error text must arrive with it, since error information
  // belongs to a thread and the object set it on a thread of the server process.
  EXPECT_EQ(more_->Fail(E_INVALIDARG), E_INVALIDARG);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  Bstr description, source;
  info->GetDescription(description.Receive());
  info->GetSource(source.Receive());
  EXPECT_EQ(description.view(), u"failure requested");
  EXPECT_EQ(source.view(), u"Sample");
}

// --- Pipelined calls ----------------------------------------------------------

std::u16string DescriptionOfThisThreadsError() {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo answers S_FALSE, a success code, when nothing is set, so the comparison is with
  // S_OK itself. It also takes the information off the thread: a second call in a row gives
  // u"(none)".
  if (GetErrorInfo(0, info.GetAddressOf()) != S_OK) return u"(none)";
  Bstr description;
  info->GetDescription(description.Receive());
  return std::u16string(description.view());
}

TEST_F(TypedProcessTest, PipelinedCallsArriveAllAndInTheOrderSent) {
  LONG before = 0;
  ASSERT_EQ(more_->get_Count(&before), S_OK);
  constexpr int kRounds = 40, kCalls = 25;
  for (const std::size_t limit : {std::size_t{1}, std::size_t{8}, std::size_t{256}}) {
    PipelinedCalls pipelined(more_.Get(), limit);
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kCalls; ++i) {
        // The names run from u"na" to u"ny" ('a' + 24), so get_Name finds u"ny" only if the
        // round's last put_Name was also the last to take effect.
        const std::u16string name = u"n" + std::u16string(1, char16_t(u'a' + i));
        ASSERT_EQ(more_->put_Name(Bstr(name).Get()), S_OK);
      }
      // A call that brings something back comes after the pipelined ones.
      Bstr name;
      ASSERT_EQ(more_->get_Name(name.Receive()), S_OK);
      ASSERT_EQ(name.view(), u"ny") << "round " << round << ", limit " << limit;
    }
    EXPECT_EQ(pipelined.Finish(), S_OK);
  }
  LONG after = 0;
  ASSERT_EQ(more_->get_Count(&after), S_OK);
  // 3 limits * 40 rounds * (25 put_Name + 1 get_Name) = 3120; a lost call gives less, a repeated
  // one more.
  EXPECT_EQ(after - before, 3 * kRounds * (kCalls + 1)) << "every call arrived once";
}

TEST_F(TypedProcessTest, APipelinedFailureComesBackOnTheNextCallOrAtTheFinish) {
  {
    PipelinedCalls pipelined(more_.Get(), 4);
    EXPECT_EQ(more_->put_Name(Bstr(u"before").Get()), S_OK);
    EXPECT_EQ(more_->Fail(E_ACCESSDENIED), S_OK) << "sent, not yet answered";
    // Clears what the thread holds, so that the text found below can only have come with the
    // failure.
    SetErrorInfo(0, nullptr);
    // The failure is returned by a later call (once its reply is in).
    HRESULT hr = S_OK;
    // Which call brings the failure depends on when the reply comes in, so the loop stops at the
    // first result other than S_OK. With at most 4 calls unanswered, 100 tries cannot all go out
    // ahead of that reply.
    for (int i = 0; i < 100 && hr == S_OK; ++i) hr = more_->put_Name(Bstr(u"after").Get());
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_EQ(DescriptionOfThisThreadsError(), u"failure requested");
    EXPECT_EQ(pipelined.Finish(), S_OK) << "returned once";
  }

  PipelinedCalls pipelined(more_.Get(), 4);
  // No call follows Fail this time, which leaves Finish as the one place to return its result.
  EXPECT_EQ(more_->Fail(E_NOTIMPL), S_OK);
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(pipelined.Finish(), E_NOTIMPL);
  EXPECT_EQ(DescriptionOfThisThreadsError(), u"failure requested");
  EXPECT_EQ(more_->put_Name(Bstr(u"waited").Get()), S_OK) << "finished: calls wait again";
}

TEST_F(TypedProcessTest, PipelinedCallsOfManyThreadsStayWithinThePeersCallLimit) {
  // Each thread alone would have more calls unanswered than half the
  // server's limit for this process; together, more than the limit.
  constexpr int kThreads = 4, kCalls = 300;
  // Each thread may use the whole per-peer allowance, so the limits given here do not by
  // themselves keep the four threads together below it.
  constexpr std::size_t kLimit = bus::kMaxCallsPerPeer;
  std::vector<ComPtr<ISampleMore>> objects(kThreads);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(test_server::kSampleProgId, &clsid), S_OK);
  for (auto& object : objects) {
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ISampleMore,
                               reinterpret_cast<void**>(object.GetAddressOf())),
              S_OK);
  }
  // Preset to E_FAIL, so a thread that never stores a result is seen. Each thread writes its own
  // element only, which needs no lock.
  std::vector<HRESULT> results(kThreads, E_FAIL);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      PipelinedCalls pipelined(objects[t].Get(), kLimit);
      HRESULT hr = S_OK;
      for (int i = 0; i < kCalls && SUCCEEDED(hr); ++i) {
        hr = objects[t]->put_Name(Bstr(u"name").Get());
      }
      const HRESULT finished = pipelined.Finish();
      // A failure met in the loop wins over what Finish reports; Finish is called in both cases,
      // before the thread uninitializes COM.
      results[t] = FAILED(hr) ? hr : finished;
      CoUninitialize();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], S_OK) << "thread " << t;
    LONG count = 0;
    ASSERT_EQ(objects[t]->get_Count(&count), S_OK);
    EXPECT_EQ(count, kCalls) << "thread " << t;
  }
}

TEST_F(TypedProcessTest, PipeliningALocalObjectChangesNothing) {
  auto mine = MakeComObject<SampleObject>(u"mine");
  PipelinedCalls pipelined(static_cast<ISampleMore*>(mine.Get()), 4);
  // A direct pointer has no proxy to hold calls back: Fail gives its own result at once, and
  // nothing is left for Finish to report.
  EXPECT_EQ(mine->Fail(E_NOTIMPL), E_NOTIMPL);
  EXPECT_EQ(pipelined.Finish(), S_OK);
}

TEST_F(TypedProcessTest, OurObjectsTravelToTheServerAndComeHomeAsThemselves) {
  auto mine = MakeComObject<SampleObject>(u"mine");
  // The pointer that will be compared with back. A COM object may have a different address for
  // each interface, so the comparison needs the very IDispatch that was sent.
  IDispatch* mine_dispatch = static_cast<ISampleMore*>(mine.Get());
  ComPtr<IDispatch> back;
  ComPtr<ISample> child;
  // The server calls our object's get_Name while we wait in the call.
  ASSERT_EQ(more_->Objects(mine_dispatch, mine->Identity(), static_cast<ISampleMore*>(mine.Get()),
                           back.GetAddressOf(), child.GetAddressOf()),
            S_OK);
  EXPECT_EQ(back.Get(), mine_dispatch) << "our own object, not a proxy of a proxy";
  ASSERT_TRUE(child);
  Bstr name;
  ASSERT_EQ(child->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"child");
  // back is a reference of ours to mine; only without it can the count fall to 1, the one that
  // mine itself holds.
  back.reset();
  EXPECT_TRUE(RefCountBecomes(mine->Identity(), 1)) << "the server released what it held";
}

TEST_F(TypedProcessTest, StringsNumbersAndProperties) {
  // Given a proxy, these shared checks exercise marshaling; the same holds for the tests below
  // that hand over more_ or custom_.
  ExpectStringsNumbersAndProperties(more_.Get());
}

TEST_F(TypedProcessTest, InOutParametersComeBackReplaced) {
  ExpectInOutParametersReplaced(more_.Get());
}

TEST_F(TypedProcessTest, SafeArraysAndVariantsOfArrays) {
  ExpectSafeArrays(more_.Get());
}

TEST_F(TypedProcessTest, SizedBuffersBothWays) {
  ExpectSizedBuffers(custom_.Get());
}

TEST_F(TypedProcessTest, RecordsWithStringsGuidsAndNestedRecords) {
  ExpectRecords(custom_.Get());
}

TEST_F(TypedProcessTest, GuidsIidIsEnumsAndTaskStrings) {
  ExpectGuidsIidIsEnumsAndTaskStrings(custom_.Get());
}

TEST_F(TypedProcessTest, LateBoundCallsThroughTheDualInterface) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(more_.As(&dispatch), S_OK);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"more")};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 20);
  Variant result;
  DISPPARAMS none{};
  ASSERT_EQ(
      dispatch->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &none, result.get(), nullptr, nullptr),
      S_OK);
  EXPECT_EQ(result->lVal, 42);
}

// Swap(text, value, length) called late-bound: each by-reference argument
// takes the callee's value, the caller's old string freed once (the
// sanitizer build sees a second free or a leak), and the LONG receives
// exactly a LONG: the word after it stays as it was.
TEST_F(TypedProcessTest, LateBoundByReferenceArgumentsTakeTheCalleesValues) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(more_.As(&dispatch), S_OK);
  // Both cases come to 42: the number 21 is doubled, and the string u"21" is converted first, so
  // its Variant changes from VT_BSTR to VT_I4.
  const struct {
    const char* name;
    Variant value;
  } cases[] = {
      {"number", Variant(LONG{21})},
      {"string converted in place", Variant(u"21")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Variant value(c.value);
    // Owned by this test throughout: u"abc" is freed when the callee's string replaces it in this
    // variable, and SysFreeString below frees the replacement.
    BSTR text = SysAllocString(u"abc");
    // Two adjacent LONGs without padding: an eight-byte write to length would spill into after.
    struct {
      LONG length = -1;
      LONG after = 0x5A5A5A5A;
    } words;
    // By-reference arguments own nothing: the Variants leave them alone.
    Variant args[3];
    // The arguments stand in the order of Swap's signature, whereas a DISPPARAMS holds them last
    // to first.
    args[0].get()->vt = VT_BSTR | VT_BYREF;
    args[0].get()->pbstrVal = &text;
    args[1].get()->vt = VT_VARIANT | VT_BYREF;
    args[1].get()->pvarVal = value.get();
    args[2].get()->vt = VT_I4 | VT_BYREF;
    args[2].get()->plVal = &words.length;
    EXPECT_EQ(InvokeByName(dispatch.Get(), u"Swap", DISPATCH_METHOD, args), S_OK);
    EXPECT_EQ(words.length, 3);
    EXPECT_EQ(words.after, 0x5A5A5A5A);
    EXPECT_EQ(BstrView(text), u"cba");
    ASSERT_EQ(value.vt(), VT_I4);
    EXPECT_EQ(value.get()->lVal, 42);
    SysFreeString(text);
  }
}

TEST_F(TypedProcessTest, ClassObjectOfAnotherProcess) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_Sample, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
  ComPtr<ISample> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ISample,
                                    reinterpret_cast<void**>(object.GetAddressOf())),
            S_OK);
  Bstr name;
  ASSERT_EQ(object->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"sample");
  ComPtr<IUnknown> aggregated;
  // Aggregation needs the outer and the inner object in one process, so passing an outer object is
  // refused for a local server.
  EXPECT_EQ(CoCreateInstance(CLSID_Sample, more_.Get(), CLSCTX_LOCAL_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(aggregated.GetAddressOf())),
            CLASS_E_NOAGGREGATION);
}

}  // namespace
}  // namespace pellam
