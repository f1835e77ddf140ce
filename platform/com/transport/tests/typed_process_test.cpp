// Typed calls between real processes: proxies made from the interface
// descriptors carry every kind of parameter to the test server's sample
// object and back, and interfaces travel both ways as the same objects.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/com/co_runtime.h"
#include "platform/com/co_task_mem.h"
#include "platform/com/idl/standard.h"
#include "platform/com/safearray.h"
#include "platform/com/tests/sample_object.h"
#include "platform/com/tests/test_objects.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/tests/test_server_ids.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;
using testing::RefCount;
using testing::SampleObject;

const std::string kServer = std::string(PELLAM_BIN_DIR) + "/" + test_server::kProgram;

// Waits for references the server holds to be released (its Release
// messages are not awaited).
bool RefCountBecomes(IUnknown* object, ULONG count) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (RefCount(object) != count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class TypedProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
    ASSERT_EQ(std::system((kServer + " -RegServer").c_str()), 0);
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

TEST_F(TypedProcessTest, StringsNumbersPropertiesAndInOutValues) {
  Bstr name;
  ASSERT_EQ(more_->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"sample");
  ASSERT_EQ(more_->put_Name(Bstr(u"renamed").Get()), S_OK);
  ASSERT_EQ(more_->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"renamed");

  Bstr echo;
  ASSERT_EQ(more_->Echo(Bstr(u"ab").Get(), 3, 7, VARIANT_TRUE, 2.5, echo.Receive()), S_OK);
  EXPECT_EQ(echo.view(), u"ABABAB|7|2.5");
  ASSERT_EQ(more_->Echo(nullptr, 2, 0, VARIANT_FALSE, 0, echo.Receive()), S_OK);
  EXPECT_EQ(echo.view(), u"|0|0");
  EXPECT_EQ(more_->Echo(nullptr, 1, 0, 0, 0, nullptr), E_POINTER) << "a null out pointer travels";

  CY money;
  money.int64 = 15000;
  DECIMAL exact{};
  exact.Lo64 = 12345;
  exact.scale = 2;
  exact.sign = DECIMAL_NEG;
  Variant numbers;
  ASSERT_EQ(more_->Numbers(-9000000000ll, 18000000000000000000ull, money, 46373.5, exact, -7, 200,
                           0.25f, numbers.Receive()),
            S_OK);
  EXPECT_EQ(BstrView(numbers->bstrVal),
            u"-9000000000 18000000000000000000 1.5 12/17/2026 12:00:00 PM -123.45 -7 200 0.25");

  BSTR text = SysAllocString(u"abc");
  Variant value(LONG{21});
  LONG length = 0;
  ASSERT_EQ(more_->Swap(&text, value.get(), &length), S_OK);
  EXPECT_EQ(BstrView(text), u"cba");
  EXPECT_EQ(value->lVal, 42);
  EXPECT_EQ(length, 3);
  Variant bad(u"not a number");
  EXPECT_EQ(more_->Swap(&text, bad.get(), &length), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(BstrView(text), u"cba") << "a failed call leaves in-out values alone";
  SysFreeString(text);

  LONG more = 0;
  ASSERT_EQ(more_->More(&more), S_OK);
  EXPECT_EQ(more, 42);
}

TEST_F(TypedProcessTest, FailuresCarryTheirErrorInformation) {
  EXPECT_EQ(more_->Fail(E_INVALIDARG), E_INVALIDARG);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  Bstr description, source;
  info->GetDescription(description.Receive());
  info->GetSource(source.Receive());
  EXPECT_EQ(description.view(), u"failure requested");
  EXPECT_EQ(source.view(), u"Sample");
}

TEST_F(TypedProcessTest, OurObjectsTravelToTheServerAndComeHomeAsThemselves) {
  auto mine = MakeComObject<SampleObject>(u"mine");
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
  back.reset();
  EXPECT_TRUE(RefCountBecomes(mine->Identity(), 1)) << "the server released what it held";
}

TEST_F(TypedProcessTest, ArraysBuffersAndRecords) {
  SafeArray words = SafeArray::Vector(VT_BSTR, 3);
  const char16_t* texts[] = {u"a", u"bcd", u""};
  for (LONG k = 0; k < 3; ++k) SafeArrayPutElement(words.Get(), &k, Bstr(texts[k]).Get());
  Variant list;
  list->parray = SafeArrayCreateVector(VT_VARIANT, 0, 5);
  list->vt = VT_ARRAY | VT_VARIANT;
  SafeArray lengths;
  ASSERT_EQ(more_->Arrays(words.Get(), *list, lengths.Receive()), S_OK);
  {
    SafeArrayDataLock lock(lengths.Get());
    auto values = lock.Elements<LONG>();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[1], 3);
    EXPECT_EQ(values[3], 5);
  }

  const char payload[] = "hello, buffer";
  ULONG written = 0;
  ASSERT_EQ(custom_->Write(payload, sizeof payload, &written), S_OK);
  EXPECT_EQ(written, sizeof payload);
  LARGE_INTEGER move{};
  move.QuadPart = 7;
  ULARGE_INTEGER position{};
  ASSERT_EQ(custom_->Seek(move, 0, &position), S_OK);
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  ULONG read = 0;
  ASSERT_EQ(custom_->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, sizeof payload - 7);
  EXPECT_STREQ(buffer, "buffer");
  EXPECT_EQ(buffer[read], '#') << "only the bytes read were copied back";

  SampleStat stat;
  ASSERT_EQ(custom_->Stat(&stat, 0), S_OK);
  EXPECT_EQ(std::u16string(stat.name), u"sample");
  EXPECT_EQ(stat.clsid, CLSID_Sample);
  EXPECT_EQ(BstrView(stat.note), u"note");
  EXPECT_EQ(stat.span.high, 4u);
  records::Release(&stat);
}

TEST_F(TypedProcessTest, GuidsIidIsAndTaskStrings) {
  GUID copy{};
  const GUID other = CLSID_Sample;
  EXPECT_EQ(custom_->Ids(IID_ISample, &other, &copy), S_OK);
  EXPECT_EQ(copy, CLSID_Sample);
  EXPECT_EQ(custom_->Ids(IID_ISampleCustom, &other, &copy), S_FALSE) << "success codes pass";

  ComPtr<ISample> created;
  ASSERT_EQ(custom_->Create(IID_ISample, reinterpret_cast<void**>(created.GetAddressOf())), S_OK);
  Bstr name;
  ASSERT_EQ(created->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"created");
  ComPtr<IClassFactory> none;
  EXPECT_EQ(custom_->Create(IID_IClassFactory, reinterpret_cast<void**>(none.GetAddressOf())),
            E_NOINTERFACE);

  SampleMode next = kSampleModeFirst;
  OLECHAR* label = nullptr;
  ASSERT_EQ(
      custom_->Modes(kSampleModeFirst, &next, TRUE, S_OK, const_cast<LPOLESTR>(u"tag"), &label),
      S_OK);
  EXPECT_EQ(next, kSampleModeSecond);
  EXPECT_EQ(std::u16string(label), u"tag!");
  CoTaskMemFree(label);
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
  EXPECT_EQ(CoCreateInstance(CLSID_Sample, more_.Get(), CLSCTX_LOCAL_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(aggregated.GetAddressOf())),
            CLASS_E_NOAGGREGATION);
}

}  // namespace
}  // namespace pellam
