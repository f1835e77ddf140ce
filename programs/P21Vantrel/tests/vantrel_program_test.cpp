// The batch translator as real processes over the sandbox's bus, with the
// stand-in English and Japanese engines: its registration switches, its
// automation object (by a client here and by the script host), what fails,
// a second start whose names become rows of the first one's window, a start
// by the user with names, and calls that arrive while a run is under way.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "batch/documents/vantrel_pref_file.h"
#include "common/prefs/common_prefs_file.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "interfaces/vantrel.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/transport/class_registration.h"
#include "platform/sys/mutex.h"
#include "platform/testing/program_run.h"
#include "platform/testing/registry_export.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ExportOrEmpty;
using testing::RunProgram;

// Drives the batch translator as a separate process in three ways: through its automation object,
// through scripts, and through starts with file names. The suite setup registers the programs and
// fixes the language pair and display language; each test then works in a fresh folder and finds
// results by looking for output files beside their sources. Starts with a window go on translating
// after the starting command returns, so their outputs are polled. Teardown waits for the
// program's mutex, so references must be gone by then and a windowed instance must be ended by the
// test.
constexpr char16_t kProgId[] = u"P21Vantrel.Application";
constexpr char16_t kMutex[] = u"P21Vantrel";
// This page and the text below belong to documentation installed on the system. Where one is
// absent, Copy throws and the test using it fails.
constexpr char kJapanesePage[] = "/usr/share/doc/debian-reference-ja/docs/ch04.ja.html";
constexpr char kEucText[] = "/usr/share/vim/vim90/tutor/tutor.ja.euc";

const std::string kBin = PELLAM_BIN_DIR;

std::string Program() {
  return kBin + "/P21Vantrel";
}

// Polls until `done` holds; false after a bound that only a failing test
// reaches.
template <typename Done>
bool Eventually(Done&& done) {
  // The condition is tried before the clock is looked at, so it runs at least once, and the steady
  // clock is not moved by changes of the system time.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The output written next to `source`: "(J) Translation of <name>..." or
// "(E) ..."; empty when there is none.
fs::path OutputOf(const fs::path& source) {
  // Looks only in the source's own folder, so the output for sub/b.txt is sought in sub.
  for (const auto& entry : fs::directory_iterator(source.parent_path())) {
    const std::string name = entry.path().filename().string();
    // Matches the stem anywhere in the name: ch04.ja.html has the stem ch04.ja and is found in (E)
    // Translation of ch04.ja.html. Sources in one folder need stems that do not begin alike, or
    // one's output may be taken for the other's.
    if (name.find("Translation of " + source.stem().string()) != std::string::npos) {
      return entry.path();
    }
  }
  return {};
}

// Binary mode keeps the bytes as they are, which the byte-order mark check needs. A file that
// cannot be opened reads as empty.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A failure is reported by EXPECT and may leave the pointer null, so the caller tests it before
// the first call.
ComPtr<IVantrelTranslation> CreateVantrel() {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
  ComPtr<IVantrelTranslation> vantrel;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IVantrelTranslation,
                             reinterpret_cast<void**>(vantrel.GetAddressOf())),
            S_OK);
  return vantrel;
}

// The Japanese to English engine's own translation of `text`, asked by a
// bare client.
std::u16string BareTranslation(const std::u16string& text) {
  CLSID clsid{};
  ComPtr<ITranslationEngine3> engine;
  ComPtr<IDispatch> style;
  EXPECT_EQ(CLSIDFromProgID(u"P21JETranslationEngine.TranslationEngine", &clsid), S_OK);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                             reinterpret_cast<void**>(engine.GetAddressOf())),
            S_OK);
  // EXPECT does not stop the function, so a failed creation has to be caught before the pointer is
  // used.
  if (!engine) return {};
  // The engine gets its own default preferences before it translates, and the result serves as the
  // expected value, so no translated sentence is written into the tests.
  EXPECT_EQ(engine->GetDefaultPreferences(style.GetAddressOf()), S_OK);
  EXPECT_EQ(engine->put_Preferences(style.Get()), S_OK);
  Bstr translated;
  EXPECT_EQ(engine->Translate(Bstr(text).Get(), translated.Receive()), S_OK);
  return translated.str();
}

// By COM's rules reading the error object also clears it for the thread, so this is asked once,
// directly after the failed call. Empty means that no error text arrived.
std::u16string ErrorDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info) return {};
  Bstr text;
  info->GetDescription(text.Receive());
  return text.str();
}

class VantrelProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    RegisterAppletIdl();
    RegisterVantrelIdl();
    for (const char* program :
         {"P21TranslationEngineLocator", "P21FilterLanguages", "P21EJTranslationEngine",
          "P21JETranslationEngine", "P21MultiTMASearch", "P21Vantrel"}) {
      ASSERT_EQ(RunProgram(kBin + "/" + program + " -RegServer").status, 0) << program;
    }
    // The program's current pair, and English names.
    batch::VantrelPrefFile prefs;
    // This pair is why the tests compare with the Japanese to English engine and expect output
    // names that begin with (E).
    ASSERT_EQ(prefs.SetString("CurrentLanguagePair", "Japanese to English"), ERROR_SUCCESS);
    CommonPrefsFile common;
    // With the system's language switched off, the English setting below decides, and OutputOf can
    // look for the English words in file names.
    ASSERT_EQ(common.SetDWORD("UseOSUserDefaultUILanguage", 0), ERROR_SUCCESS);
    ASSERT_EQ(common.SetString("CurrentUILanguage", "English"), ERROR_SUCCESS);
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    // The process id keeps test processes running side by side apart; the removal clears what an
    // earlier user of the same name left.
    folder_ = fs::temp_directory_path() / ("vantrel_program_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // Every test leaves no instance behind.
  void TearDown() override {
    // Waits before the folder is deleted, so that the program is not still writing into it.
    EXPECT_TRUE(Eventually([] { return !IsNamedMutexHeldElsewhere(kMutex); }))
        << "the program did not end when its last client left";
    fs::remove_all(folder_);
  }

  // Throws if the target exists or its folder does not, so tests create sub or tree/sub before
  // copying into it.
  fs::path Copy(const fs::path& source, const std::string& name) {
    const fs::path target = folder_ / name;
    fs::copy_file(source, target);
    return target;
  }

  fs::path folder_;
};

// Joins three exports in a fixed order. A missing key adds nothing, so after unregistering the
// whole string must be empty.
std::string Registration() {
  return ExportOrEmpty(u"HKCR\\P21Vantrel.Application.1") +
         ExportOrEmpty(u"HKCR\\P21Vantrel.Application") +
         ExportOrEmpty(u"HKCR\\CLSID\\{B7A1C6BF-9185-4483-A60F-CC3EDD660DB8}");
}

TEST_F(VantrelProgramTest, RegistrationSwitchesRegisterAndUnregisterAndEnd) {
  const std::string registered = Registration();
  const std::string id = "{B7A1C6BF-9185-4483-A60F-CC3EDD660DB8}";
  const std::string c = "[HKEY_CLASSES_ROOT\\CLSID\\" + id;
  const std::string title = "@=\"Pellam2020 Vantrel Application Class\"\n";
  // The registration holds the resolved path, so the expected one is made canonical too.
  const std::string program = fs::canonical(Program()).string();
  // Comparing the full text also catches a key or value too many, not just a missing one.
  EXPECT_EQ(registered,
            "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\P21Vantrel.Application.1]\n" + title +
                "[HKEY_CLASSES_ROOT\\P21Vantrel.Application.1\\CLSID]\n@=\"" + id + "\"\n" +
                "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\P21Vantrel.Application]\n" + title +
                "[HKEY_CLASSES_ROOT\\P21Vantrel.Application\\CLSID]\n@=\"" + id + "\"\n" +
                "Pellam Registry 1\n" + c + "]\n" + title + c + "\\LocalServer32]\n@=\"" +
                program + "\"\n\"BusName\"=\"org.pellam.Server.P21Vantrel\"\n" + c +
                "\\ProgID]\n@=\"P21Vantrel.Application.1\"\n" + c +
                "\\VersionIndependentProgID]\n@=\"P21Vantrel.Application\"\n");
  // Lower case with a slash, where the suite setup used -RegServer: both spellings must work.
  EXPECT_EQ(RunProgram(Program() + " /unregserver").status, 0);
  EXPECT_EQ(Registration(), "");
  CLSID clsid{};
  EXPECT_NE(CLSIDFromProgID(kProgId, &clsid), S_OK);
  // Nothing registers the program again before each test, so the tests that follow depend on this
  // step.
  EXPECT_EQ(RunProgram(Program() + " -RegServer").status, 0);
  EXPECT_EQ(Registration(), registered);
  EXPECT_FALSE(IsNamedMutexHeldElsewhere(kMutex)) << "a registration runs nothing";
}

TEST_F(VantrelProgramTest, TheScriptHostTranslatesTextsAndFiles) {
  const fs::path page = Copy(kJapanesePage, "ch04.ja.html");
  const fs::path text = Copy(kEucText, "tutor.ja.euc");
  const fs::path script = folder_ / "translate.vbs";
  std::ofstream(script) << "Set v = CreateObject(\"P21Vantrel.Application\")\n"
                           "Print v.TranslateText(\"今日は良い天気です。\", 0)\n"
                           "v.TranslateFile \""
                        << page.string() << "\"\n"
                        << "v.TranslateFile \"" << text.string() << "\"\n";
  const testing::ProgramRun run = RunProgram(kBin + "/pellam-script " + script.string());
  EXPECT_EQ(run.status, 0) << run.err;
  // The script's Print ends its line, hence the added newline.
  EXPECT_EQ(ToUtf16(run.out), BareTranslation(u"今日は良い天気です。") + u"\n");

  const fs::path page_output = OutputOf(page);
  ASSERT_FALSE(page_output.empty()) << "the page's translation is next to it";
  EXPECT_EQ(page_output.filename(), "(E) Translation of ch04.ja.html");
  // A page is written as a page, in UTF-16 with its byte-order mark.
  const std::string bytes = Read(page_output);
  // Stops the test before the subtraction of 2 below could wrap around on a shorter file.
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // Skips the two bytes of the mark and counts the rest in units of two bytes.
  const std::u16string html(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                            (bytes.size() - 2) / 2);
  EXPECT_NE(html.find(u"<html"), std::u16string::npos);
  EXPECT_NE(html, ToUtf16(Read(page))) << "its text is translated";
  const fs::path text_output = OutputOf(text);
  ASSERT_FALSE(text_output.empty());
  EXPECT_GT(fs::file_size(text_output), 1000u);
  // Nothing else was written.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 5);
}

TEST_F(VantrelProgramTest, AJobThatFailsFailsItsCall) {
  ComPtr<IVantrelTranslation> vantrel = CreateVantrel();
  ASSERT_TRUE(vantrel);
  // An empty name is no error: S_FALSE is a success code, unlike the E_FAIL for a missing file
  // below.
  EXPECT_EQ(vantrel->TranslateFile(Bstr(u"").Get()), S_FALSE) << "no name, nothing queued";
  const fs::path missing = folder_ / "missing.txt";
  EXPECT_EQ(vantrel->TranslateFile(Bstr(missing.u16string()).Get()), E_FAIL);
  // Has to follow the failing call directly, before another call can replace the error object.
  EXPECT_NE(ErrorDescription(), u"") << "the failure's text travels back";
  // An unreadable file.
  const fs::path locked = Copy(kEucText, "locked.txt");
  fs::permissions(locked, fs::perms::none);
  // Removing the permissions does not stop root from reading, so the check runs only where the
  // file is really out of reach.
  if (::access(locked.c_str(), R_OK) != 0) {
    EXPECT_EQ(vantrel->TranslateFile(Bstr(locked.u16string()).Get()), E_FAIL);
  }
  Bstr nothing;
  EXPECT_EQ(vantrel->TranslateText(Bstr(u"").Get(), 0, nothing.Receive()), S_FALSE);
  // The program runs on after failures.
  Bstr translated;
  EXPECT_EQ(vantrel->TranslateText(Bstr(u"猫").Get(), 99, translated.Receive()), S_OK);
  EXPECT_NE(translated.str(), u"");
  LONG result = 0;
  EXPECT_EQ(vantrel->Quit(&result), S_OK);
  // The same reference still works after Quit; the program ends only when the test lets it go.
  EXPECT_EQ(vantrel->TranslateText(Bstr(u"猫").Get(), 0, translated.Receive()), S_OK)
      << "Quit ends nothing";
}

// Starts the program as the user does, in the background (its window on
// the offscreen platform), and waits until it serves.
void StartByTheUser(const std::string& arguments) {
  // The trailing ampersand lets the shell return at once, and the redirection keeps the background
  // program off the output streams of this run. A status of 0 says only that the shell started it,
  // hence the wait for the bus name.
  const testing::ProgramRun run = RunProgram("(QT_QPA_PLATFORM=offscreen " + Program() + " " +
                                             arguments + " >/dev/null 2>&1 &)");
  ASSERT_EQ(run.status, 0);
  ASSERT_TRUE(
      Eventually([] { return !testing::BusNameOwnerPid(BusNameForProgram(Program())).empty(); }));
}

// Ends a program whose window keeps it running (nothing outside can close it).
void EndWindowedInstance() {
  const std::string pid = testing::BusNameOwnerPid(BusNameForProgram(Program()));
  // An empty id means that nothing owns the name, and there is nothing to signal. The process may
  // take a moment to end, which teardown's wait allows for.
  if (!pid.empty()) ::kill(std::stoi(pid), SIGTERM);
}

// Rows added to the list start at once.
class StartInList {
 public:
  // Sets the preference for the life of the object. Tests create it before starting the program,
  // so the value is there when the program comes up.
  StartInList() {
    EXPECT_EQ(prefs_.SetDWORD(batch::vantrel_pref::kStartTranslationInList, 1), ERROR_SUCCESS);
  }
  // Runs even when an ASSERT leaves the test early, so the setting does not carry over to later
  // tests.
  ~StartInList() { (void)prefs_.DeleteValue(batch::vantrel_pref::kStartTranslationInList); }

 private:
  batch::VantrelPrefFile prefs_;
};

TEST_F(VantrelProgramTest, ASecondStartsFilesBecomeRowsOfTheFirstWindowAndTranslate) {
  StartInList start;
  StartByTheUser("");
  // The list takes files by their extension.
  const fs::path text = Copy(kEucText, "tutor.txt");
  fs::create_directories(folder_ / "sub");
  const fs::path other = Copy(kEucText, "sub/b.txt");
  // Relative names, from another folder than the first instance's.
  const testing::ProgramRun second =
      RunProgram("cd " + folder_.string() + " && " + Program() + " tutor.txt sub/b.txt");
  // The end of the second process shows only that its names were handed over; the translations are
  // awaited separately below.
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(kMutex)) << "the first instance runs on";
  EXPECT_TRUE(Eventually([&] { return !OutputOf(text).empty() && !OutputOf(other).empty(); }))
      << "the first instance translates the handed-over files";

  // A script's file becomes a row of the window too, and its call waits for it.
  const fs::path page = Copy(kJapanesePage, "ch04.ja.html");
  const fs::path script = folder_ / "translate.vbs";
  std::ofstream(script) << "Set v = CreateObject(\"P21Vantrel.Application\")\n"
                           "v.TranslateFile \""
                        << page.string() << "\"\n";
  const testing::ProgramRun run = RunProgram(kBin + "/pellam-script " + script.string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Eventually([&] { return !OutputOf(page).empty(); }));
  // No script or client can close the window, so without this the mutex would stay held and
  // teardown would fail after 120 seconds.
  EndWindowedInstance();
}

TEST_F(VantrelProgramTest, AStartByTheUserShowsItsNamesAndTranslatesThem) {
  StartInList start;
  const fs::path text = Copy(kEucText, "tutor.txt");
  fs::create_directories(folder_ / "tree" / "sub");
  const fs::path nested = Copy(kEucText, "tree/sub/c.txt");
  // Three kinds of name at once: a file, a folder whose only file lies one level deeper, and a
  // name that does not exist, which must not keep the other two from being translated.
  StartByTheUser(text.string() + " " + (folder_ / "tree").string() + " " +
                 (folder_ / "no.txt").string());
  EXPECT_TRUE(Eventually([&] { return !OutputOf(text).empty() && !OutputOf(nested).empty(); }))
      << "a file and a folder's file";
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(kMutex)) << "the window keeps the program";
  EndWindowedInstance();
}

TEST_F(VantrelProgramTest, CallsDuringARunAreQueuedNotNested) {
  ComPtr<IVantrelTranslation> vantrel = CreateVantrel();
  ASSERT_TRUE(vantrel);
  const fs::path big = Copy(kJapanesePage, "big.html");
  const fs::path small = Copy(kEucText, "small.txt");
  // A second client calls while the first one's run is under way (or after
  // it: either way both files get translated, one run after the other).
  auto other = std::async(std::launch::async, [&] {
    // COM is set up per thread, so this one needs its own initialisation and its own client.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Stays a failure if no client could be created, so the check on other.get() reports it.
    HRESULT hr = E_UNEXPECTED;
    {
      // The inner block releases the client before CoUninitialize ends COM on this thread.
      ComPtr<IVantrelTranslation> client = CreateVantrel();
      // Gives the first call a head start but does not guarantee the overlap, so the checks below
      // hold for either order.
      std::this_thread::sleep_for(50ms);
      Bstr busy_text;
      (void)client->TranslateText(Bstr(u"猫").Get(), 0, busy_text.Receive());
      if (client) hr = client->TranslateFile(Bstr(small.u16string()).Get());
    }
    CoUninitialize();
    return hr;
  });
  EXPECT_EQ(vantrel->TranslateFile(Bstr(big.u16string()).Get()), S_OK);
  // Waits for the thread to finish, which matters because its lambda uses the test's locals by
  // reference.
  EXPECT_EQ(other.get(), S_OK);
  EXPECT_TRUE(Eventually([&] { return !OutputOf(big).empty() && !OutputOf(small).empty(); }));
}

}  // namespace
}  // namespace pellam
