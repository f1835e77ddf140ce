// Proxies and stubs through the loopback channel, for every kind of
// parameter, with references balanced.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/co_task_mem.h"
#include "platform/com/idl/standard.h"
#include "platform/com/loopback_channel.h"
#include "platform/com/safearray.h"
#include "platform/com/tests/sample_object.h"
#include "platform/com/tests/test_objects.h"

namespace pellam {
namespace {

using testing::live_objects;
using testing::RefCount;
using testing::SampleObject;

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSampleIdl();
    object_ = MakeComObject<SampleObject>();
    ASSERT_EQ(LoopbackChannel::Wrap(object_->Identity(), IID_ISampleMore,
                                    reinterpret_cast<void**>(more_.GetAddressOf())),
              S_OK);
    ASSERT_EQ(more_.As(&custom_), S_OK);
  }
  void TearDown() override {
    more_.reset();
    custom_.reset();
    EXPECT_EQ(RefCount(object_->Identity()), 1u) << "the proxies released their references";
    object_.reset();
    EXPECT_EQ(live_objects, 0);
  }

  ComPtr<SampleObject> object_;
  ComPtr<ISampleMore> more_;
  ComPtr<ISampleCustom> custom_;
};

TEST_F(ProxyTest, ProxiesAreNotTheObjectButShareItsIdentity) {
  EXPECT_NE(static_cast<void*>(more_.Get()), static_cast<void*>(object_.Get()));
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(more_.As(&a), S_OK);
  ASSERT_EQ(custom_.As(&b), S_OK);
  EXPECT_EQ(a.Get(), b.Get());
  ComPtr<ISample> base;
  ASSERT_EQ(more_.As(&base), S_OK);
  EXPECT_EQ(static_cast<ISample*>(more_.Get()), base.Get()) << "a base of the proxy's interface";
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(more_.As(&dispatch), S_OK);
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(more_.As(&factory), E_NOINTERFACE) << "the object does not answer it";
  ComPtr<IUnknown> unregistered;
  EXPECT_EQ(more_->QueryInterface(MakeGuid("5E0B7A10-3C51-4D2E-9A61-0000000000FF"),
                                  reinterpret_cast<void**>(unregistered.GetAddressOf())),
            E_NOINTERFACE);
}

TEST_F(ProxyTest, StringsNumbersAndProperties) {
  Bstr name;
  ASSERT_EQ(more_->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"sample");
  ASSERT_EQ(more_->put_Name(Bstr(u"renamed").Get()), S_OK);
  ASSERT_EQ(more_->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"renamed");

  Bstr echo;
  ASSERT_EQ(more_->Echo(Bstr(u"ab").Get(), 3, 7, VARIANT_TRUE, 2.5, echo.Receive()), S_OK);
  EXPECT_EQ(echo.view(), u"ABABAB|7|2.5");
  ASSERT_EQ(more_->Echo(nullptr, 2, 0, VARIANT_FALSE, 0, echo.Receive()), S_OK)
      << "a null BSTR travels as null";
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

  LONG more = 0;
  ASSERT_EQ(more_->More(&more), S_OK);
  EXPECT_EQ(more, 42);
}

TEST_F(ProxyTest, InOutParametersComeBackReplaced) {
  BSTR text = SysAllocString(u"abc");
  Variant value(LONG{21});
  LONG length = 0;
  ASSERT_EQ(more_->Swap(&text, value.get(), &length), S_OK);
  EXPECT_EQ(BstrView(text), u"cba");
  EXPECT_EQ(value.vt(), VT_I4);
  EXPECT_EQ(value->lVal, 42);
  EXPECT_EQ(length, 3);

  Variant bad(u"not a number");
  EXPECT_EQ(more_->Swap(&text, bad.get(), &length), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(BstrView(text), u"cba") << "a failed call leaves in-out values alone";
  EXPECT_EQ(bad.vt(), VT_BSTR);
  SysFreeString(text);
}

TEST_F(ProxyTest, InterfacesTravelAsProxiesWithBalancedReferences) {
  ComPtr<SampleObject> other = MakeComObject<SampleObject>(u"other");
  ComPtr<IDispatch> back;
  ComPtr<ISample> child;
  IDispatch* other_dispatch = static_cast<ISampleMore*>(other.Get());
  ASSERT_EQ(
      more_->Objects(other_dispatch, other->Identity(), static_cast<ISampleMore*>(other.Get()),
                     back.GetAddressOf(), child.GetAddressOf()),
      S_OK);
  EXPECT_TRUE(object_->saw_dispatch);
  EXPECT_TRUE(object_->saw_unknown);
  EXPECT_EQ(object_->typed_name, u"other") << "the object called back through a proxy";
  ASSERT_TRUE(back);
  EXPECT_NE(back.Get(), other_dispatch) << "came back wrapped";
  ASSERT_TRUE(child);
  Bstr name;
  ASSERT_EQ(child->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"child");
  EXPECT_EQ(live_objects, 3);
  back.reset();
  child.reset();
  EXPECT_EQ(live_objects, 2) << "the child died with its proxy";
  EXPECT_EQ(RefCount(other->Identity()), 1u);

  ASSERT_EQ(more_->Objects(nullptr, nullptr, nullptr, nullptr, child.GetAddressOf()), S_OK);
  EXPECT_FALSE(object_->saw_dispatch);
  EXPECT_FALSE(object_->saw_unknown);
}

TEST_F(ProxyTest, SafeArraysAndVariantsOfArrays) {
  SafeArray words = SafeArray::Vector(VT_BSTR, 3);
  const char16_t* texts[] = {u"a", u"bcd", u""};
  for (LONG k = 0; k < 3; ++k) SafeArrayPutElement(words.Get(), &k, Bstr(texts[k]).Get());
  Variant list;
  list->parray = SafeArrayCreateVector(VT_VARIANT, 0, 5);
  list->vt = VT_ARRAY | VT_VARIANT;
  SafeArray lengths;
  ASSERT_EQ(more_->Arrays(words.Get(), *list, lengths.Receive()), S_OK);
  SafeArrayDataLock lock(lengths.Get());
  ASSERT_EQ(lock.hr(), S_OK);
  auto values = lock.Elements<LONG>();
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 3);
  EXPECT_EQ(values[2], 0);
  EXPECT_EQ(values[3], 5);
}

TEST_F(ProxyTest, FailuresAndErrorInformation) {
  EXPECT_EQ(more_->Fail(E_INVALIDARG), E_INVALIDARG);
  LONG count = 0;
  ASSERT_EQ(more_->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(ProxyTest, SizedBuffersBothWays) {
  const char payload[] = "hello, buffer";
  ULONG written = 0;
  ASSERT_EQ(custom_->Write(payload, sizeof payload, &written), S_OK);
  EXPECT_EQ(written, sizeof payload);
  ULARGE_INTEGER position{};
  LARGE_INTEGER move{};
  move.QuadPart = 7;
  ASSERT_EQ(custom_->Seek(move, 0, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 7u);
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  ULONG read = 0;
  ASSERT_EQ(custom_->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, sizeof payload - 7);
  EXPECT_STREQ(buffer, "buffer");
  EXPECT_EQ(buffer[read], '#') << "only the bytes read were copied back";
  ASSERT_EQ(custom_->Seek(move, 0, nullptr), S_OK);
  ASSERT_EQ(custom_->Read(buffer, 3, nullptr), S_OK) << "a null length is allowed";
  EXPECT_EQ(std::string(buffer, 3), "buf");
  move.QuadPart = -100;
  EXPECT_EQ(custom_->Seek(move, 1, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(position.QuadPart, 0u) << "out values are cleared on failure";

  LONG values[] = {1, 2, 3, 40};
  LONG total = 0;
  ASSERT_EQ(custom_->Sum(values, 4, &total), S_OK);
  EXPECT_EQ(total, 46);
  ASSERT_EQ(custom_->Sum(values, 0, &total), S_OK);
  EXPECT_EQ(total, 0);
}

TEST_F(ProxyTest, RecordsWithStringsGuidsAndNestedRecords) {
  ULONG written = 0;
  ASSERT_EQ(custom_->Write("xyz", 3, &written), S_OK);
  SampleStat stat;
  ASSERT_EQ(custom_->Stat(&stat, 0), S_OK);
  EXPECT_EQ(std::u16string(stat.name), u"sample");
  EXPECT_EQ(stat.type, 2u);
  EXPECT_EQ(stat.size.QuadPart, 3u);
  EXPECT_EQ(stat.modified.dwLowDateTime, 1u);
  EXPECT_EQ(stat.modified.dwHighDateTime, 2u);
  EXPECT_EQ(stat.clsid, CLSID_Sample);
  EXPECT_EQ(BstrView(stat.note), u"note");
  EXPECT_EQ(stat.span.low, 3u);
  EXPECT_EQ(stat.span.high, 4u);
  records::Release(&stat);
  ASSERT_EQ(custom_->Stat(&stat, 1), S_OK);
  EXPECT_EQ(stat.name, nullptr) << "a null string stays null";
  records::Release(&stat);
}

TEST_F(ProxyTest, GuidsIidIsEnumsAndTaskStrings) {
  GUID copy{};
  const GUID other = CLSID_Sample;
  EXPECT_EQ(custom_->Ids(IID_ISample, &other, &copy), S_OK);
  EXPECT_EQ(copy, CLSID_Sample);
  EXPECT_EQ(custom_->Ids(IID_ISampleCustom, &other, &copy), S_FALSE) << "success codes pass";
  EXPECT_EQ(custom_->Ids(IID_ISample, nullptr, &copy), E_POINTER);

  ComPtr<ISample> created;
  ASSERT_EQ(custom_->Create(IID_ISample, reinterpret_cast<void**>(created.GetAddressOf())), S_OK);
  Bstr name;
  ASSERT_EQ(created->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"created");
  ComPtr<IClassFactory> none;
  EXPECT_EQ(custom_->Create(IID_IClassFactory, reinterpret_cast<void**>(none.GetAddressOf())),
            E_NOINTERFACE);
  EXPECT_FALSE(none);
  created.reset();

  SampleMode next = kSampleModeFirst;
  OLECHAR* label = nullptr;
  ASSERT_EQ(
      custom_->Modes(kSampleModeFirst, &next, TRUE, S_OK, const_cast<LPOLESTR>(u"tag"), &label),
      S_OK);
  EXPECT_EQ(next, kSampleModeSecond);
  EXPECT_EQ(std::u16string(label), u"tag!");
  CoTaskMemFree(label);
  ASSERT_EQ(custom_->Modes(kSampleModeSecond, &next, FALSE, S_OK, nullptr, &label), S_OK);
  EXPECT_EQ(std::u16string(label), u"(null)");
  CoTaskMemFree(label);
  EXPECT_EQ(custom_->Modes(kSampleModeSecond, &next, FALSE, E_ABORT, nullptr, &label), E_ABORT);
  EXPECT_EQ(label, nullptr) << "a failed call hands back no string";
}

TEST_F(ProxyTest, ReservedPointersArriveNull) {
  LONG length = 0;
  int ignored = 0;
  ASSERT_EQ(custom_->Open(u"file", &ignored, 10, &ignored, &length), S_OK);
  EXPECT_EQ(length, 14);
}

TEST_F(ProxyTest, StubRefusesFramesThatDoNotMatchTheDescriptor) {
  const InterfaceDescriptor& d = DescriptorOf<ISample>();
  const MemberDescriptor* echo = d.FindByName(u"echo");
  ASSERT_NE(echo, nullptr);
  CallFrame frame(d, *echo);
  frame.Slot(0).vt = VT_BSTR;  // a null BSTR
  frame.Slot(1).vt = VT_R8;    // should be VT_I4
  IUnknown* object = static_cast<ISample*>(static_cast<ISampleMore*>(object_.Get()));
  EXPECT_EQ(InvokeStub(object, frame), DISP_E_TYPEMISMATCH);

  const MemberDescriptor* sum = DescriptorOf<ISampleCustom>().FindBySlot(10);
  ASSERT_NE(sum, nullptr);
  CallFrame short_buffer(DescriptorOf<ISampleCustom>(), *sum);
  PutBuffer(short_buffer.Slot(0), VT_I4, nullptr, 2);
  short_buffer.Slot(1).vt = VT_UI4;
  short_buffer.Slot(1).ulVal = 1000;  // claims more elements than sent
  IUnknown* custom = static_cast<ISampleCustom*>(object_.Get());
  EXPECT_EQ(InvokeStub(custom, short_buffer), DISP_E_BADINDEX);
}

}  // namespace
}  // namespace pellam
