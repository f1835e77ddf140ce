// The running object table within one process; across processes and after a
// registrant's crash, see process_test.cpp.
#include "platform/com/transport/running_object_table.h"

#include <gtest/gtest.h>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/com_transport.h"
#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

constexpr CLSID kClass = MakeGuid("3F0C2D11-7A44-4B6E-9D21-5C0E8B7A6F01");
constexpr CLSID kWeakClass = MakeGuid("3F0C2D11-7A44-4B6E-9D21-5C0E8B7A6F02");
constexpr CLSID kStrongClass = MakeGuid("3F0C2D11-7A44-4B6E-9D21-5C0E8B7A6F03");

// Lets another process hold `object` and let go of it again: the reference
// is counted for this process's own bus name and released over the bus.
void HoldAndReleaseFromOutside(IUnknown* object) {
  // Takes the steps of an outside holder: marshal for this process's unique name, read back where
  // the object lives, then send the release to that address. An ASSERT that fails here leaves only
  // this helper; the calling test runs on.
  ComTransport& transport = ComTransport::Get();
  WireWriter exported;
  transport.MarshalInterface(exported, object, IID_IUnknown, transport.UniqueName());
  WireReader reader(exported.bytes());
  // The bytes must be read in the order they were written: a marker that has to be 1, then the
  // owner's bus name, then the object's path.
  ASSERT_EQ(reader.Get<std::uint8_t>(), 1);
  const std::string owner = reader.GetString();
  const std::string path = reader.GetString();
  WireWriter release;
  // Gives back one reference, matching the single marshal above.
  release.Put<std::uint32_t>(1);
  ASSERT_TRUE(transport.Call(owner, path, member::kRelease, release.bytes()).ok());
}

TEST(RunningObjectTableTest, RegisterFindAndRevokeInOneProcess) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  auto object = MakeComObject<testing::Counted>();
  auto other = MakeComObject<testing::Counted>();
  ComPtr<IUnknown> found;
  EXPECT_EQ(GetActiveObject(kClass, nullptr, found.GetAddressOf()), MK_E_UNAVAILABLE);

  DWORD first = 0, second = 0, by_file = 0;
  ASSERT_EQ(RegisterActiveObject(object->Identity(), kClass, ACTIVEOBJECT_STRONG, &first), S_OK);
  // A duplicate gets a success code, not an error: the second entry has a cookie of its own, which
  // has to be revoked below like the first.
  EXPECT_EQ(RegisterActiveObject(other->Identity(), kClass, ACTIVEOBJECT_STRONG, &second),
            MK_S_MONIKERALREADYREGISTERED);
  ASSERT_EQ(GetActiveObject(kClass, nullptr, found.GetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), object->Identity()) << "the first registration wins";

  // Registered with a /./ step and looked up without it: both spellings must lead to one entry.
  // The file entry is separate from the class entry, so one CLSID can stand for `object` by class
  // and for `other` by file.
  ASSERT_EQ(RegisterActiveFileObject(other->Identity(), kClass, "/srv/a/./b.txt", 0, &by_file),
            S_OK);
  ASSERT_EQ(GetActiveFileObject(kClass, "/srv/a/b.txt", found.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), other->Identity());

  EXPECT_EQ(RevokeActiveObject(first, nullptr), S_OK);
  EXPECT_EQ(RevokeActiveObject(first, nullptr), E_INVALIDARG) << "revoked once only";
  EXPECT_EQ(RevokeActiveObject(second, nullptr), S_OK);
  EXPECT_EQ(RevokeActiveObject(by_file, nullptr), S_OK);
  // ReleaseAndGetAddressOf drops the earlier find first, so no reference in `found` distorts the
  // count checked below, where `object` holds the remaining 1.
  EXPECT_EQ(GetActiveObject(kClass, nullptr, found.ReleaseAndGetAddressOf()), MK_E_UNAVAILABLE);
  EXPECT_EQ(GetActiveFileObject(kClass, "/srv/a/b.txt", found.ReleaseAndGetAddressOf()),
            MK_E_UNAVAILABLE);
  found.reset();
  EXPECT_EQ(testing::RefCount(object->Identity()), 1u) << "revoking let the object go";

  // Starts at 7 so that the 0 expected below proves the failed call wrote to the cookie.
  DWORD cookie = 7;
  EXPECT_EQ(RegisterActiveObject(nullptr, kClass, ACTIVEOBJECT_STRONG, &cookie), E_INVALIDARG);
  EXPECT_EQ(cookie, 0u);
  CoUninitialize();
}

// A weak registration lets go of its object once the last reference other
// processes held is released; a strong one keeps it until it is revoked.
TEST(RunningObjectTableTest, WeakRegistrationsEndWithTheLastOutsideReference) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  auto weak = MakeComObject<testing::Counted>();
  auto strong = MakeComObject<testing::Counted>();
  DWORD weak_by_class = 0, weak_by_file = 0, strong_by_class = 0, strong_by_file = 0;
  ASSERT_EQ(RegisterActiveObject(weak->Identity(), kWeakClass, ACTIVEOBJECT_WEAK, &weak_by_class),
            S_OK);
  // Flags of 0 make the file entry weak; ROTFLAGS_REGISTRATIONKEEPSALIVE below is the file
  // counterpart of ACTIVEOBJECT_STRONG.
  ASSERT_EQ(
      RegisterActiveFileObject(weak->Identity(), kWeakClass, "/srv/weak.txt", 0, &weak_by_file),
      S_OK);
  ASSERT_EQ(
      RegisterActiveObject(strong->Identity(), kStrongClass, ACTIVEOBJECT_STRONG, &strong_by_class),
      S_OK);
  ASSERT_EQ(RegisterActiveFileObject(strong->Identity(), kStrongClass, "/srv/strong.txt",
                                     ROTFLAGS_REGISTRATIONKEEPSALIVE, &strong_by_file),
            S_OK);
  ComPtr<IUnknown> found;
  ASSERT_EQ(GetActiveObject(kWeakClass, nullptr, found.GetAddressOf()), S_OK)
      << "weak registrations are found while nobody outside has let go";
  // Dropped so that the count of 1 checked later is the test's own `weak` and nothing else.
  found.reset();

  // One outside release must end both weak entries of the object, by class and by file. The strong
  // object goes through the same steps as the control.
  HoldAndReleaseFromOutside(weak->Identity());
  HoldAndReleaseFromOutside(strong->Identity());

  EXPECT_EQ(GetActiveObject(kWeakClass, nullptr, found.ReleaseAndGetAddressOf()), MK_E_UNAVAILABLE);
  EXPECT_EQ(GetActiveFileObject(kWeakClass, "/srv/weak.txt", found.ReleaseAndGetAddressOf()),
            MK_E_UNAVAILABLE);
  EXPECT_EQ(testing::RefCount(weak->Identity()), 1u) << "the table let the weak object go";
  // The cookie ended with its entry, so revoking it gives the same E_INVALIDARG as revoking twice.
  EXPECT_EQ(RevokeActiveObject(weak_by_class, nullptr), E_INVALIDARG) << "revoked by itself";

  EXPECT_EQ(GetActiveObject(kStrongClass, nullptr, found.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), strong->Identity());
  EXPECT_EQ(GetActiveFileObject(kStrongClass, "/srv/strong.txt", found.ReleaseAndGetAddressOf()),
            S_OK);
  found.reset();
  // The strong entries outlasted the outside release, so both cookies are still valid; after both
  // revocations the count is back to the 1 held by `strong`.
  EXPECT_EQ(RevokeActiveObject(strong_by_class, nullptr), S_OK);
  EXPECT_EQ(RevokeActiveObject(strong_by_file, nullptr), S_OK);
  EXPECT_EQ(testing::RefCount(strong->Identity()), 1u);
  CoUninitialize();
}

}  // namespace
}  // namespace pellam
