#include "framework/app/machine_settings.h"

#include <gtest/gtest.h>

#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"

namespace pellam::framework {
namespace {

TEST(MachineSettingsTest, WritableExactlyWhenTheProductKeyOpensForWriting) {
  // Opening never creates the key: without it nothing may be written.
  (void)RegDeleteTree(HKEY_LOCAL_MACHINE, std::u16string(kProductKey).c_str());
  ASSERT_FALSE(RegKey::Open(HKEY_LOCAL_MACHINE, kProductKey));
  EXPECT_FALSE(CanWriteMachineSettings());
  EXPECT_FALSE(RegKey::Open(HKEY_LOCAL_MACHINE, kProductKey)) << "the check created the key";
  ASSERT_TRUE(RegKey::Create(HKEY_LOCAL_MACHINE, kProductKey));
  EXPECT_TRUE(CanWriteMachineSettings());
}

}  // namespace
}  // namespace pellam::framework
