// The style manager as real processes over the sandbox's bus: started by
// the bus for its ProgID, its applet's answers, the mutex it holds, the
// registration switches while it runs, a second start, and the framework's
// road from another program's style chooser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "common/prefs/product_key.h"
#include "framework/app/shared_applets.h"
#include "interfaces/applet.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/style_manager.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/reg_value.h"
#include "platform/sys/mutex.h"
#include "platform/testing/program_run.h"

namespace pellam {
namespace {

// Drives the style manager as a separate process, through shell commands and through objects
// created by ProgID, and follows its life by a named mutex. The base fixture registers the engines
// once per suite and the manager before each test, then waits in teardown for the mutex to be
// free. The derived fixture registers a copy of the program beside its own INI files, sends
// Command -1 from a script, and reads the resulting registry tree into a map to compare. A test
// that shows a window must also call Quit, or the teardown wait runs out.
constexpr char16_t kProgId[] = u"P21TranslationStyleManager.Application";
constexpr char16_t kMutex[] = u"P21TranslationStyleManager";

std::string Program() {
  return std::string(PELLAM_BIN_DIR) + "/P21TranslationStyleManager";
}

// The command goes through a shell, so variable prefixes and redirections work in it. A process
// ended by a signal has no exit code and gives -1, which no caller here takes for success.
int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls until `done` holds; false after a bound that only a failing test
// reaches.
template <typename Done>
bool Eventually(Done&& done) {
  // A steady clock keeps the bound right when the wall clock is changed. The condition is tested
  // before the deadline, so it is checked at least once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Only looks the name up; unlike CreateManager it starts no process, so it can be asked while
// checking the switches.
bool ProgIdRegistered() {
  CLSID clsid{};
  return SUCCEEDED(CLSIDFromProgID(kProgId, &clsid));
}

// Uses EXPECT because ASSERT cannot leave a function that returns a value. After a failure the
// pointer may be null, so callers test it before use.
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
  // The derived fixture inherits this, so it runs once for each of the two suites, and each
  // CoInitializeEx is paired with the CoUninitialize below.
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

  // Registering before each test brings the class back even if the test that unregisters it
  // stopped halfway.
  void SetUp() override { ASSERT_EQ(RunCommand(Program() + " -RegServer"), 0); }
  // Every test leaves no instance behind.
  void TearDown() override {
    // The test body's pointers are released before this runs, but the other process ends in its
    // own time, so the mutex is polled rather than read once.
    EXPECT_TRUE(Eventually([] { return !IsNamedMutexHeldElsewhere(kMutex); }))
        << "the manager did not end when its last client left";
  }
};

TEST_F(StyleManagerProgramTest, StartedByTheBusItOnlyInitialisesOnMinusOne) {
  // Shows that no instance is left from before, so the mutex seen after CreateManager belongs to
  // the process that call started.
  EXPECT_FALSE(IsNamedMutexHeldElsewhere(kMutex));
  ComPtr<IPellamAppletInterface> applet = CreateManager();
  ASSERT_TRUE(applet);
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(kMutex)) << "the user-data tools probe it";
  EXPECT_EQ(applet->Command(-1, nullptr, nullptr), S_OK);
  // Starts at -1 so that the expected 0 can only come from the call itself.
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
  // Command takes the style before the pair, the reverse of StartStyleManager's order further
  // down.
  EXPECT_EQ(applet->Command(0, style.Get(), pair.Get()), S_OK);
  EXPECT_EQ(applet->GetHwnd(&window), S_OK);
  EXPECT_EQ(window, 0);
  EXPECT_EQ(user_data->NoteUserDataChanged(), S_OK);
  // From here on a window is open, and without this Quit it would keep the process alive past the
  // last reference.
  EXPECT_EQ(applet->Quit(&result), S_OK);
}

TEST_F(StyleManagerProgramTest, RegistrationSwitchesWorkWhileAnInstanceRuns) {
  ComPtr<IPellamAppletInterface> applet = CreateManager();
  ASSERT_TRUE(applet);
  ASSERT_EQ(applet->Command(0, nullptr, nullptr), S_OK);

  // The switch runs in a second process while the first still serves; the /RegServer form
  // afterwards shows that a slash is taken as well as a dash.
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
  // RunCommand waits for the process to end, so a second start that stayed alive would hang here
  // instead of failing the check.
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

// The preinstalled styles from outside: a copy of the program beside
// fixture INI files, registered from there, and the script host calling
// Command -1 as the start-up module does at each log-on.
class StyleInitialisersTest : public StyleManagerProgramTest {
 protected:
  // Does not call the base SetUp, because the class must point to the copy made here and not to
  // the program in the build folder.
  void SetUp() override {
    const std::string bin = PELLAM_BIN_DIR;
    for (const char* program : {"P21CsJTranslationEngine", "P21JCsTranslationEngine",
                                "P21CtJTranslationEngine", "P21JCtTranslationEngine"}) {
      ASSERT_EQ(RunCommand(bin + "/" + program + " -RegServer"), 0) << program;
    }
    folder_ = std::filesystem::path(::testing::TempDir()) / "installed";
    std::filesystem::create_directories(folder_);
    // Overwriting is needed because the folder outlives a test and the next SetUp copies into it
    // again.
    std::filesystem::copy_file(Program(), folder_ / "P21TranslationStyleManager",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder_ / "TranslationStyleManager.ini")
        << "[PackA]\nName1=Standard\nName2=Patent\n"
           "[PackA_Dictionary_EJ]\nDict1_1=Extra.zduej\nDict2_1=file:///Patent.zduej\n"
           "[PackA_Dictionary_JE]\nDict1_1=EXTRA.zduje\n"
           "[PackB]\nName1=Medical\nName2=Legal\n"
           "[PackB_Dictionary_EJ]\nDict1_1=Med.zduej\n";
    std::ofstream(folder_ / "TranslationStyleManagerJxC.ini")
        << "[Styles]\nName1=Standard\n[Style01]\nJCt_1=Mine.zdujct\n";
    // The fixture registers no E to F engine, so this entry must leave no trace in the store; the
    // test looks for one.
    std::ofstream(folder_ / "TranslationStyleManagerVelder.ini")
        << "[Styles]\nName1=Standard\n[Style01]\nEF_1=Mine.zduef\n";
    // Registered from the folder, so the bus starts the copy that has the INI files beside it.
    ASSERT_EQ(RunCommand((folder_ / "P21TranslationStyleManager").string() + " -RegServer"), 0);
    // Each test begins without styles. The result is ignored because the key may not exist yet.
    RegDeleteTree(HKEY_CURRENT_USER, std::u16string(kStyles).c_str());
  }
  // The base teardown comes first, so the copy has ended before the class is pointed back at the
  // built program.
  void TearDown() override {
    StyleManagerProgramTest::TearDown();
    ASSERT_EQ(RunCommand(Program() + " -RegServer"), 0);
  }

  // Must come before RunMinusOne, which takes no pack itself. A failed ASSERT leaves only this
  // helper, not the test that called it.
  static void SetInstalledPack(std::u16string_view pack) {
    auto key =
        RegKey::Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\ProductInfo");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->WriteString(u"TDPack", pack), ERROR_SUCCESS);
  }
  static void RunMinusOne() {
    const std::filesystem::path script = std::filesystem::path(::testing::TempDir()) / "init.vbs";
    std::ofstream(script) << "Set m = CreateObject(\"P21TranslationStyleManager.Application\")\n"
                             "m.Command -1, \"\", \"\"\n";
    // Returns after the script has ended, so the store can be read straight afterwards without
    // polling.
    const auto run =
        testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/pellam-script " + script.string());
    EXPECT_EQ(run.status, 0) << run.err;
  }
  // Every value below the style store: "<key>\<value>" -> its bytes.
  static std::map<std::u16string, std::vector<BYTE>> Store() {
    // Paths start empty, and a value is filed under its key's path, a backslash and its name. An
    // unnamed value therefore ends in a backslash: the default E to J style is kEJ plus one, and
    // TDPack at the root is a backslash and its name.
    std::map<std::u16string, std::vector<BYTE>> store;
    // A std::function, because the lambda has to call itself for the subkeys.
    std::function<void(const RegKey&, const std::u16string&)> read =
        [&](const RegKey& key, const std::u16string& path) {
          for (const RegValue& value : key.Values()) store[path + u"\\" + value.name] = value.data;
          for (const std::u16string& name : key.SubkeyNames()) {
            if (auto sub = RegKey::Open(key.get(), name, KEY_READ)) read(*sub, path + u"\\" + name);
          }
        };
    // A store that does not exist gives an empty map, not a failure.
    if (auto key = RegKey::Open(HKEY_CURRENT_USER, kStyles, KEY_READ)) read(*key, u"");
    return store;
  }
  // Looks for the text anywhere in a binary record read as UTF-16, so only matches at even byte
  // offsets count. An odd last byte is dropped.
  static bool Holds(const std::vector<BYTE>& record, std::u16string_view text) {
    const auto* units = reinterpret_cast<const char16_t*>(record.data());
    return std::u16string_view(units, record.size() / 2).find(text) != std::u16string_view::npos;
  }
  // The value must hold at least its terminator, which is cut off: Patent is stored in 14 bytes, 7
  // units, and 6 remain.
  static std::u16string Text(const std::vector<BYTE>& value) {
    return std::u16string(reinterpret_cast<const char16_t*>(value.data()), value.size() / 2 - 1);
  }

  static constexpr std::u16string_view kStyles =
      u"Software\\" PELLAM_PRODUCT_PATH "\\CommonPreferences\\Translation Engine";
  // The leading backslash lets these names serve both as prefixes of Store's paths and as endings
  // to kStyles.
  static constexpr std::u16string_view kEJ = u"\\Pellam2020 E to J Translation Engine 17.0";
  static constexpr std::u16string_view kJE = u"\\Pellam2020 J to E Translation Engine 17.0";
  static constexpr std::u16string_view kJCt = u"\\Pellam2020 J to Ct Translation Engine 11.0";
  std::filesystem::path folder_;
};

TEST_F(StyleInitialisersTest, CommandMinusOneBuildsThePreinstalledStyles) {
  SetInstalledPack(u"PackA");
  RunMinusOne();
  auto store = Store();
  const std::u16string ej(kEJ), je(kJE), jct(kJCt);
  // Checked with count because the lookups below use operator[], which would add an empty entry
  // for a missing value.
  ASSERT_TRUE(store.count(ej + u"\\")) << "the default style of E to J";
  EXPECT_TRUE(Holds(store[ej + u"\\"], u"file:///Extra.zduej"));
  EXPECT_TRUE(Holds(store[ej + u"\\01"], u"file:///Patent.zduej"));
  // A dictionary stays with its own style and does not spread to the others of the pack.
  EXPECT_FALSE(Holds(store[ej + u"\\01"], u"file:///Extra.zduej"));
  EXPECT_EQ(Text(store[ej + u"\\Name\\01"]), u"Patent");
  EXPECT_TRUE(Holds(store[je + u"\\"], u"file:///EXTRA.zduje"));
  EXPECT_EQ(Text(store[u"\\TDPack"]), u"PackA");
  EXPECT_TRUE(Holds(store[jct + u"\\"], u"file:///Mine.zdujct")) << "registered J-C engines too";
  EXPECT_EQ(Text(store[jct + u"\\Name\\"]), u"Standard");
  for (const auto& [name, value] : store) {
    EXPECT_EQ(name.find(u"E to F"), std::u16string::npos) << "no European engines here";
  }

  RunMinusOne();
  EXPECT_EQ(Store(), store) << "a second call changes nothing";

  // The user changes Patent; a new pack rebuilds the English-Japanese
  // styles and keeps the user's record.
  {
    auto key = RegKey::Open(HKEY_CURRENT_USER, std::u16string(kStyles) + ej, KEY_ALL_ACCESS);
    ASSERT_TRUE(key);
    std::vector<BYTE> changed = store[ej + u"\\01"];
    // Two zero bytes are one more UTF-16 unit: the record now differs from the built one, yet its
    // text is still there.
    changed.push_back(0);
    changed.push_back(0);
    ASSERT_EQ(key->WriteBinary(u"01", changed), ERROR_SUCCESS);
    // The snapshot takes the edit too, since the later check compares against the user's record.
    store[ej + u"\\01"] = changed;
  }
  SetInstalledPack(u"PackB");
  RunMinusOne();
  // Being const, this map is read with at(), which throws on a missing value instead of adding an
  // empty one.
  const auto after = Store();
  EXPECT_TRUE(Holds(after.at(ej + u"\\"), u"file:///Med.zduej"));
  EXPECT_EQ(Text(after.at(ej + u"\\Name\\")), u"Medical");
  EXPECT_EQ(after.at(ej + u"\\01"), store[ej + u"\\01"]) << "the user's record is kept";
  EXPECT_EQ(Text(after.at(u"\\TDPack")), u"PackB");
  EXPECT_EQ(after.at(jct + u"\\"), store[jct + u"\\"]) << "the J-C styles are built once";
}

// An installed pack that names no style records nothing as done.
TEST_F(StyleInitialisersTest, APackWithoutStylesIsNotRecorded) {
  // PackZ has no section in the fixture INI, and SetUp emptied the store, so a TDPack value found
  // below could only come from this run.
  SetInstalledPack(u"PackZ");
  RunMinusOne();
  const auto store = Store();
  EXPECT_EQ(store.count(u"\\TDPack"), 0u);
  EXPECT_EQ(store.count(std::u16string(kEJ) + u"\\"), 0u);
}

}  // namespace
}  // namespace pellam
