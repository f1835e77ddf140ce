/*
 * Looks up interface, member and type library descriptors and compares them with what the
 * interfaces declare. Standard interfaces can be found without any setup, while the sample ones
 * need RegisterSampleIdl first. Members are found by vtable slot or by DISPID with invoke flags,
 * and parameters refer to each other by index. The registry is shared by the whole process, so
 * registration has to bear being repeated.
 */
#include "platform/com/interface_registry.h"

#include <gtest/gtest.h>

#include "platform/com/idl/standard.h"
#include "platform/testing/sample.h"

namespace pellam {
namespace {

TEST(InterfaceRegistryTest, StandardInterfacesAreAlwaysKnown) {
  for (const IID& iid : {IID_IUnknown, IID_IDispatch, IID_IClassFactory, IID_IErrorInfo,
                         IID_ICreateErrorInfo, IID_ISupportErrorInfo}) {
    const InterfaceDescriptor* d = FindInterface(iid);
    ASSERT_NE(d, nullptr) << GuidToString(iid);
    EXPECT_EQ(d->iid, iid);
  }
  const InterfaceDescriptor& factory = DescriptorOf<IClassFactory>();
  // Slots count from the start of the vtable. IUnknown fills 0 to 2, so the first method of
  // IClassFactory is 3.
  EXPECT_EQ(factory.FindBySlot(3)->name, "CreateInstance");
  EXPECT_EQ(factory.FindBySlot(4)->name, "LockServer");
  EXPECT_EQ(factory.FindBySlot(3)->params[2].kind, ParamKind::kIidIs);
  // The index of the parameter that carries the IID: for CreateInstance, riid at position 1 gives
  // the type of the returned pointer.
  EXPECT_EQ(factory.FindBySlot(3)->params[2].iid_is, 1);
}

TEST(InterfaceRegistryTest, DescriptorsKeepSlotsDispidsAndKinds) {
  RegisterSampleIdl();
  const InterfaceDescriptor* more = FindInterface(IID_ISampleMore);
  ASSERT_NE(more, nullptr);
  EXPECT_TRUE(more->dual);
  EXPECT_TRUE(more->Extends(IID_ISample));
  EXPECT_TRUE(more->Extends(IID_IDispatch));
  EXPECT_FALSE(more->Extends(IID_ISampleCustom));
  struct Case {
    UINT slot;
    const char* name;
    DISPID dispid;
    InvokeKind kind;
  };
  // IDispatch fills slots 0 to 6, so Name starts at 7. Its getter and setter have separate slots
  // but share DISPID 1.
  const Case cases[] = {
      {7, "Name", 1, InvokeKind::kPropGet},  {8, "Name", 1, InvokeKind::kPropPut},
      {9, "Echo", 2, InvokeKind::kMethod},   {15, "Count", 8, InvokeKind::kPropGet},
      {17, "More", 20, InvokeKind::kMethod},
  };
  for (const Case& c : cases) {
    const MemberDescriptor* m = more->FindBySlot(c.slot);
    ASSERT_NE(m, nullptr) << c.slot;
    EXPECT_EQ(m->name, c.name);
    EXPECT_EQ(m->dispid, c.dispid);
    EXPECT_EQ(m->kind, c.kind);
  }
  // The id alone is ambiguous here; the flags choose slot 8 for a put and slot 7 for a get, even
  // when the method flag is set too.
  EXPECT_EQ(more->FindByDispid(1, DISPATCH_PROPERTYPUT)->slot, 8u);
  EXPECT_EQ(more->FindByDispid(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET)->slot, 7u);

  const MemberDescriptor* read = FindInterface(IID_ISampleCustom)->FindBySlot(3);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->params[0].kind, ParamKind::kBuffer);
  EXPECT_EQ(read->params[0].vt, VT_ARRAY | VT_UI1);
  // Both are parameter positions, not sizes: parameter 1 holds the capacity of the buffer and
  // parameter 2 the number of elements in use.
  EXPECT_EQ(read->params[0].size_is, 1);
  EXPECT_EQ(read->params[0].length_is, 2);
  const MemberDescriptor* stat = FindInterface(IID_ISampleCustom)->FindBySlot(6);
  ASSERT_EQ(stat->params[0].kind, ParamKind::kRecord);
  EXPECT_EQ(stat->params[0].record->fields.size(), 7u);
  // The last of the seven fields is itself a record, so descriptors nest.
  EXPECT_EQ(stat->params[0].record->fields[6].record->name, "SampleSpan");
}

TEST(InterfaceRegistryTest, TypeLibrariesListCoclasses) {
  RegisterSampleIdl();
  // Repeated on purpose; the count at the end shows that the library was not added again.
  RegisterSampleIdl();
  const TypeLibraryDescriptor* lib = FindTypeLibrary(LIBID_SampleLib);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->name, "SampleLib");
  EXPECT_EQ(lib->major_version, 1);
  EXPECT_EQ(lib->minor_version, 2);
  EXPECT_EQ(lib->help_string, "Sample library");
  EXPECT_EQ(lib->interfaces.size(), 3u);
  ASSERT_EQ(lib->coclasses.size(), 1u);
  const CoclassDescriptor& sample = lib->coclasses[0];
  EXPECT_EQ(sample.clsid, CLSID_Sample);
  EXPECT_EQ(sample.help_string, "Sample object");
  ASSERT_EQ(sample.interfaces.size(), 2u);
  EXPECT_EQ(*sample.interfaces[0].iid, IID_ISampleMore);
  EXPECT_TRUE(sample.interfaces[0].is_default);
  EXPECT_FALSE(sample.interfaces[1].is_default);
  // Counts every library in the process, so a test in the same binary that registers another one
  // would break this.
  EXPECT_EQ(RegisteredTypeLibraries().size(), 1u) << "registering twice lists it once";
}

}  // namespace
}  // namespace pellam
