// Starting the shared-options editor: each way it can fail is reported as
// its own error, an object without the applet interface as E_NOINTERFACE.
#include "framework/app/shared_applets.h"

#include <gtest/gtest.h>

#include "framework/app/app_exceptions.h"
#include "platform/base/guid.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/registry/reg_key.h"

namespace pellam::framework {
namespace {

const CLSID kEditorClass = MakeGuid("6A1C2F7E-3B44-4D8A-9E51-0C7D2B9F4A13");

enum class Outcome { kCannotBeFound, kCannotBeStarted, kNoInterface };

Outcome Start() {
  try {
    StartSharedOptionsEditor();
  } catch (const AppletCreationErrorCannotBeFound& error) {
    EXPECT_TRUE(error.name.empty());
    return Outcome::kCannotBeFound;
  } catch (const AppletCreationErrorCannotBeStarted& error) {
    EXPECT_TRUE(error.name.empty());
    return Outcome::kCannotBeStarted;
  } catch (const HresultException& error) {
    EXPECT_EQ(error.hr(), E_NOINTERFACE);
    return Outcome::kNoInterface;
  }
  ADD_FAILURE() << "the start did not fail";
  return Outcome::kNoInterface;
}

class SharedAppletsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(SharedAppletsTest, EachFailureOfTheSharedOptionsEditorsStartIsItsOwnError) {
  ASSERT_EQ(Start(), Outcome::kCannotBeFound);  // no class under the ProgID

  RegKey progid =
      *RegKey::Create(HKEY_CLASSES_ROOT, u"P21CommonPreferencesEditor.Application\\CLSID");
  ASSERT_EQ(progid.WriteString(u"", u"{6A1C2F7E-3B44-4D8A-9E51-0C7D2B9F4A13}"), ERROR_SUCCESS);
  EXPECT_EQ(Start(), Outcome::kCannotBeStarted);  // nothing serves the class

  // A class whose objects are no applets (a class object stands in for one).
  DWORD cookie = 0;
  auto factory = MakeComObject<ClassFactory>(
      [] { return ComPtr<IUnknown>(MakeComObject<ClassFactory>(nullptr)->Identity()); });
  ASSERT_EQ(CoRegisterClassObject(kEditorClass, factory->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  EXPECT_EQ(Start(), Outcome::kNoInterface);
  CoRevokeClassObject(cookie);
  RegDeleteTree(HKEY_CLASSES_ROOT, u"P21CommonPreferencesEditor.Application");
}

TEST_F(SharedAppletsTest, AStyleManagerThatCannotStartFailsSilently) {
  EXPECT_FALSE(StartStyleManager("English to Japanese", "Work"));
}

}  // namespace
}  // namespace pellam::framework
