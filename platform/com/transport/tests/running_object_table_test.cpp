// The running object table within one process; across processes and after a
// registrant's crash, see process_test.cpp.
#include "platform/com/transport/running_object_table.h"

#include <gtest/gtest.h>

#include "platform/com/co_runtime.h"
#include "platform/com/tests/test_objects.h"

namespace pellam {
namespace {

constexpr CLSID kClass = MakeGuid("3F0C2D11-7A44-4B6E-9D21-5C0E8B7A6F01");

TEST(RunningObjectTableTest, RegisterFindAndRevokeInOneProcess) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  auto object = MakeComObject<testing::Counted>();
  auto other = MakeComObject<testing::Counted>();
  ComPtr<IUnknown> found;
  EXPECT_EQ(GetActiveObject(kClass, nullptr, found.GetAddressOf()), MK_E_UNAVAILABLE);

  DWORD first = 0, second = 0, by_file = 0;
  ASSERT_EQ(RegisterActiveObject(object->Identity(), kClass, ACTIVEOBJECT_STRONG, &first), S_OK);
  EXPECT_EQ(RegisterActiveObject(other->Identity(), kClass, ACTIVEOBJECT_STRONG, &second),
            MK_S_MONIKERALREADYREGISTERED);
  ASSERT_EQ(GetActiveObject(kClass, nullptr, found.GetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), object->Identity()) << "the first registration wins";

  ASSERT_EQ(RegisterActiveFileObject(other->Identity(), kClass, "/srv/a/./b.txt", &by_file), S_OK);
  ASSERT_EQ(GetActiveFileObject(kClass, "/srv/a/b.txt", found.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), other->Identity());

  EXPECT_EQ(RevokeActiveObject(first, nullptr), S_OK);
  EXPECT_EQ(RevokeActiveObject(first, nullptr), E_INVALIDARG) << "revoked once only";
  EXPECT_EQ(RevokeActiveObject(second, nullptr), S_OK);
  EXPECT_EQ(RevokeActiveObject(by_file, nullptr), S_OK);
  EXPECT_EQ(GetActiveObject(kClass, nullptr, found.ReleaseAndGetAddressOf()), MK_E_UNAVAILABLE);
  EXPECT_EQ(GetActiveFileObject(kClass, "/srv/a/b.txt", found.ReleaseAndGetAddressOf()),
            MK_E_UNAVAILABLE);
  found.reset();
  EXPECT_EQ(testing::RefCount(object->Identity()), 1u) << "revoking let the object go";

  DWORD cookie = 7;
  EXPECT_EQ(RegisterActiveObject(nullptr, kClass, ACTIVEOBJECT_STRONG, &cookie), E_INVALIDARG);
  EXPECT_EQ(cookie, 0u);
  CoUninitialize();
}

}  // namespace
}  // namespace pellam
