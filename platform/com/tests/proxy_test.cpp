// Proxies and stubs through the loopback channel, for every kind of
// parameter, with references balanced.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/co_task_mem.h"
#include "platform/com/idl/standard.h"
#include "platform/com/loopback_channel.h"
#include "platform/com/safearray.h"
#include "platform/testing/sample_calls.h"
#include "platform/testing/sample_object.h"
#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

using namespace testing;

// Holds one object and two proxies to it, for different interfaces. Tests call through the proxies
// and look at object_ directly to see what arrived.
class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSampleIdl();
    object_ = MakeComObject<SampleObject>();
    // Wrapping starts from the object's IUnknown, and the channel supplies the ISampleMore proxy.
    ASSERT_EQ(LoopbackChannel::Wrap(object_->Identity(), IID_ISampleMore,
                                    reinterpret_cast<void**>(more_.GetAddressOf())),
              S_OK);
    // Asked of the proxy and not of the object, so custom_ is a proxy as well.
    ASSERT_EQ(more_.As(&custom_), S_OK);
  }
  void TearDown() override {
    // Both proxies have to go before the count is read. What remains is the single reference held
    // by object_; a higher number means that a proxy or stub kept one.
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
  // COM's identity rule: asking any interface of one object for IUnknown gives the same pointer.
  // Callers compare objects this way, so it has to hold for proxies too.
  EXPECT_EQ(a.Get(), b.Get());
  ComPtr<ISample> base;
  ASSERT_EQ(more_.As(&base), S_OK);
  // ISampleMore derives from ISample, so the existing proxy can answer without a second one being
  // made.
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
  ExpectStringsNumbersAndProperties(more_.Get());
}

TEST_F(ProxyTest, InOutParametersComeBackReplaced) {
  ExpectInOutParametersReplaced(more_.Get());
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
  // The object records what it received, which shows that the pointers arrived and were not null.
  EXPECT_TRUE(object_->saw_dispatch);
  EXPECT_TRUE(object_->saw_unknown);
  EXPECT_EQ(object_->typed_name, u"other") << "the object called back through a proxy";
  ASSERT_TRUE(back);
  // The pointer crossed the channel twice, in and out, and the caller gets a proxy instead of its
  // own object.
  EXPECT_NE(back.Get(), other_dispatch) << "came back wrapped";
  ASSERT_TRUE(child);
  Bstr name;
  ASSERT_EQ(child->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"child");
  // The fixture's object, other, and the child that the call created.
  EXPECT_EQ(live_objects, 3);
  back.reset();
  child.reset();
  // Nothing but the proxy kept the child alive, so releasing it destroys the child at once.
  EXPECT_EQ(live_objects, 2) << "the child died with its proxy";
  EXPECT_EQ(RefCount(other->Identity()), 1u);

  // Null is allowed for the interface arguments and for the first out pointer. The flags were true
  // after the first call, so finding them false proves that this call set them anew.
  ASSERT_EQ(more_->Objects(nullptr, nullptr, nullptr, nullptr, child.GetAddressOf()), S_OK);
  EXPECT_FALSE(object_->saw_dispatch);
  EXPECT_FALSE(object_->saw_unknown);
}

TEST_F(ProxyTest, SafeArraysAndVariantsOfArrays) {
  ExpectSafeArrays(more_.Get());
}

// The code comes back unchanged, and the proxy can still be used after a failed call.
TEST_F(ProxyTest, FailuresAndErrorInformation) {
  EXPECT_EQ(more_->Fail(E_INVALIDARG), E_INVALIDARG);
  LONG count = 0;
  ASSERT_EQ(more_->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(ProxyTest, SizedBuffersBothWays) {
  ExpectSizedBuffers(custom_.Get());
}

TEST_F(ProxyTest, RecordsWithStringsGuidsAndNestedRecords) {
  ExpectRecords(custom_.Get());
}

TEST_F(ProxyTest, GuidsIidIsEnumsAndTaskStrings) {
  ExpectGuidsIidIsEnumsAndTaskStrings(custom_.Get());
}

// Real addresses are passed for both reserved parameters, yet the object has to see null: a
// pointer without a described type cannot be carried across.
TEST_F(ProxyTest, ReservedPointersArriveNull) {
  LONG length = 0;
  int ignored = 0;
  ASSERT_EQ(custom_->Open(u"file", &ignored, 10, &ignored, &length), S_OK);
  EXPECT_EQ(length, 14);
}

// Frames are built by hand, since a proxy would not produce bad ones. The stub has to reject them
// itself before the object is called.
TEST_F(ProxyTest, StubRefusesFramesThatDoNotMatchTheDescriptor) {
  const InterfaceDescriptor& d = DescriptorOf<ISample>();
  // Found by "echo" although the member is called Echo: names ignore case.
  const MemberDescriptor* echo = d.FindByName(u"echo");
  ASSERT_NE(echo, nullptr);
  CallFrame frame(d, *echo);
  // A null BSTR is a valid empty string, so this slot is fine and the mismatch comes from the next
  // one.
  frame.Slot(0).vt = VT_BSTR;  // a null BSTR
  frame.Slot(1).vt = VT_R8;    // should be VT_I4
  // The stub calls through the vtable of the frame's interface, so the pointer passed must be that
  // very interface and not just any IUnknown of the object.
  IUnknown* object = static_cast<ISample*>(static_cast<ISampleMore*>(object_.Get()));
  EXPECT_EQ(InvokeStub(object, frame), DISP_E_TYPEMISMATCH);

  const MemberDescriptor* sum = DescriptorOf<ISampleCustom>().FindBySlot(10);
  ASSERT_NE(sum, nullptr);
  CallFrame short_buffer(DescriptorOf<ISampleCustom>(), *sum);
  // The buffer has two elements while the count below says 1000. Without the check the object
  // would read far past the end.
  PutBuffer(short_buffer.Slot(0), VT_I4, nullptr, 2);
  short_buffer.Slot(1).vt = VT_UI4;
  short_buffer.Slot(1).ulVal = 1000;  // claims more elements than sent
  IUnknown* custom = static_cast<ISampleCustom*>(object_.Get());
  EXPECT_EQ(InvokeStub(custom, short_buffer), DISP_E_BADINDEX);
}

}  // namespace
}  // namespace pellam
