// The style manager as real processes over the sandbox's bus: started by
// the bus for its ProgID, its applet's answers, the mutex it holds, the
// registration switches while it runs, a second start, and the framework's
// road from another program's style chooser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/app/shared_applets.h"
#include "interfaces/applet.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/style_manager.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/sys/mutex.h"

namespace pellam {
namespace {

constexpr char16_t kProgId[] = u"P21TranslationStyleManager.Application";
constexpr char16_t kMutex[] = u"P21TranslationStyleManager";

std::string Program() {
  return std::string(PELLAM_BIN_DIR) + "/P21TranslationStyleManager";
}

int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls until `done` holds; false after a bound that only a failing test
// reaches.
template <typename Done>
bool Eventually(Done&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool ProgIdRegistered() {
  CLSID clsid{};
  return SUCCEEDED(CLSIDFromProgID(kProgId, &clsid));
}

ComPtr<IPellamAppletInterface> CreateManager() {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TranslationStyleManagerApplication);
  ComPtr<IPellamAppletInterface> applet;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPellamAppletInterface,
                             reinterpret_cast<void**>(applet.GetAddressOf())),
            S_OK);
  return applet;
}

class StyleManagerProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    RegisterAppletIdl();
    RegisterStyleManagerIdl();
    const std::string bin = PELLAM_BIN_DIR;
    for (const char* program : {"P21TranslationEngineLocator", "P21FilterLanguages",
                                "P21EJTranslationEngine", "P21JETranslationEngine"}) {
      ASSERT_EQ(RunCommand(bin + "/" + program + " -RegServer"), 0) << program;
    }
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override { ASSERT_EQ(RunCommand(Program() + " -RegServer"), 0); }
  // Every test leaves no instance behind.
  void TearDown() override {
    EXPECT_TRUE(Eventually([] { return !IsNamedMutexHeldElsewhere(kMutex); }))
        << "the manager did not end when its last client left";
  }
};

TEST_F(StyleManagerProgramTest, StartedByTheBusItOnlyInitialisesOnMinusOne) {
  EXPECT_FALSE(IsNamedMutexHeldElsewhere(kMutex));
  ComPtr<IPellamAppletInterface> applet = CreateManager();
  ASSERT_TRUE(applet);
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(kMutex)) << "the user-data tools probe it";
  EXPECT_EQ(applet->Command(-1, nullptr, nullptr), S_OK);
  LONG window = -1;
  EXPECT_EQ(applet->GetHwnd(&window), S_OK);
  EXPECT_EQ(window, 0);
  LONG result = 0;
  EXPECT_EQ(applet->Quit(&result), S_OK) << "nothing to quit";

  ComPtr<IStyleManagerUserData> user_data;
  ASSERT_EQ(applet.As(&user_data), S_OK);
  EXPECT_EQ(user_data->NoteUserDataChanged(), S_OK);

  // With a pair and a style the window comes up; the answers stay the same.
  Bstr style(u"Work");
  Bstr pair(u"English to Japanese");
  EXPECT_EQ(applet->Command(0, style.Get(), pair.Get()), S_OK);
  EXPECT_EQ(applet->GetHwnd(&window), S_OK);
  EXPECT_EQ(window, 0);
  EXPECT_EQ(user_data->NoteUserDataChanged(), S_OK);
  EXPECT_EQ(applet->Quit(&result), S_OK);
}

TEST_F(StyleManagerProgramTest, RegistrationSwitchesWorkWhileAnInstanceRuns) {
  ComPtr<IPellamAppletInterface> applet = CreateManager();
  ASSERT_TRUE(applet);
  ASSERT_EQ(applet->Command(0, nullptr, nullptr), S_OK);

  EXPECT_EQ(RunCommand(Program() + " -UnregServer"), 0);
  EXPECT_FALSE(ProgIdRegistered()) << "unregistering while running removes the class";
  EXPECT_EQ(RunCommand(Program() + " /RegServer"), 0);
  EXPECT_TRUE(ProgIdRegistered());
  // A registration that cannot write its service file says so.
  EXPECT_NE(RunCommand("XDG_DATA_HOME=/dev/null/none " + Program() + " -RegServer 2>/dev/null"), 0);

  LONG result = -1;
  EXPECT_EQ(applet->GetHwnd(&result), S_OK) << "the running instance is untouched";
  EXPECT_EQ(applet->Quit(&result), S_OK);  // the shown window keeps the program
}

TEST_F(StyleManagerProgramTest, ASecondStartHandsOverAndEnds) {
  ComPtr<IPellamAppletInterface> applet = CreateManager();
  ASSERT_TRUE(applet);
  ASSERT_EQ(applet->Command(0, nullptr, nullptr), S_OK);
  EXPECT_EQ(RunCommand(Program()), 0) << "the second start ends once the first took its command";
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(kMutex)) << "the first instance runs on";
  LONG result = -1;
  EXPECT_EQ(applet->GetHwnd(&result), S_OK);
  EXPECT_EQ(applet->Quit(&result), S_OK);  // the shown window keeps the program
}

TEST_F(StyleManagerProgramTest, AnotherProgramsChooserEntryOpensTheManager) {
  EXPECT_TRUE(framework::StartStyleManager("English to Japanese", "Work"));
  // StartStyleManager lets its object go: the window's own reference keeps
  // the manager; Quit through a new object lets it end.
  ComPtr<IPellamAppletInterface> applet = CreateManager();
  ASSERT_TRUE(applet);
  LONG result = 0;
  EXPECT_EQ(applet->Quit(&result), S_OK);
}

}  // namespace
}  // namespace pellam
