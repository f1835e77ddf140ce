// The Ichitaro add-in and the Acrobat and Reader plug-ins through the
// stand-in Ichitaro and the Adobe helper, the browser's context-menu
// entries as the registry shows them, and the removal of every setting.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "addins/addin_removal.h"
#include "addins/adobe_plugins.h"
#include "addins/context_menu_control.h"
#include "addins/office_addins.h"
#include "addins/taro_addin.h"
#include "addins/tests/addin_fixture.h"
#include "interfaces/office_addin_remover.h"
#include "platform/com/co_runtime.h"
#include "platform/sys/process.h"

namespace pellam::addins {
namespace {

using namespace testing;

// This path is relative to HKEY_CURRENT_USER, which is passed separately, while the next one
// carries its root in the text because Export takes a single string.
constexpr char kProfile[] = "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\Installed";
constexpr char kMenuExt[] = "HKCU\\Software\\Microsoft\\Internet Explorer\\MenuExt";
constexpr const char* kEntry1 = kMenuEntries[0];
constexpr const char* kEntry2 = kMenuEntries[1];
constexpr const char* kEntry3 = kMenuEntries[2];

// What a stand-in Ichitaro recorded: its process id and arguments; empty
// when it did not start.
std::vector<std::string> TaroRecord(const std::filesystem::path& program) {
  std::ifstream in(program.string() + ".started");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AddinHostsTest : public AddinTest {
 protected:
  void SetUp() override {
    // The base goes first because it clears the registry; the add-in folder written below would
    // otherwise be deleted again.
    AddinTest::SetUp();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterOfficeAddinRemoverIdl();
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "AddinFolder", addins_.string());
  }
  void TearDown() override {
    EndTaros();
    CoUninitialize();
  }
  // Ends the stand-in Ichitaros the tests started (children of this
  // process, left running by the waits).
  void EndTaros() {
    // The wait after the signal collects the child, so that it has really gone when the next check
    // lists the processes. The list is then cleared, because a collected process id may be given
    // to another process and must not be signalled again.
    for (pid_t pid : started_) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    started_.clear();
  }

  // Ichitaro versions (27-30) installed as stand-ins; the add-in file and
  // its two helper files in the add-in folder.
  void Taro(std::initializer_list<int> versions) {
    // Three things have to agree for a version to be found: the configured ProgID, the class
    // registered for it and the program file. Taro({30}) sets "Taro30ProgID" to
    // "JXW.Application.30" and registers hosts_/TARO30.EXE as its server. An empty list prepares
    // the add-in files alone.
    const std::string files = ConfigKey("FileInformation");
    SetString(HKEY_LOCAL_MACHINE, files, "Taro", "P21Taro.tax");
    SetString(HKEY_LOCAL_MACHINE, files, "Taro_JBL", "P21Taro.jbl");
    SetString(HKEY_LOCAL_MACHINE, files, "Taro_TBL", "P21Taro.tbl");
    for (const char* f : {"P21Taro.tax", "P21Taro.jbl", "P21Taro.tbl"})
      std::ofstream(addins_ / f) << f;
    for (int v : versions) {
      const std::string progid = "JXW.Application." + std::to_string(v);
      SetString(HKEY_LOCAL_MACHINE, ConfigKey("ProgIDInformation"),
                "Taro" + std::to_string(v) + "ProgID", progid);
      const auto program = hosts_ / ("TARO" + std::to_string(v) + ".EXE");
      std::filesystem::create_directories(hosts_);
      std::filesystem::copy_file(std::string(PELLAM_BIN_DIR) + "/pellam-taro-standin", program,
                                 std::filesystem::copy_options::overwrite_existing);
      RegisterProgId(progid, program.string());
    }
  }
  // The add-in's own mark that it is installed.
  void TaroInstalled(DWORD value) {
    // Removal looks at this mark first, through the state of the document; without it there is
    // nothing to remove and no program is started.
    SetDword(HKEY_CURRENT_USER, "Software\\Halvorn_Corp\\PellamV21\\AddinManager\\IchiTaro",
             "Installed", value);
  }
  // Cancels each wait as soon as the stand-in Ichitaro has recorded its
  // start (and remembers it, to end it after the test).
  RunLimits CancelOnceStarted() {
    RunLimits limits;
    // The wait calls this repeatedly and stops when it returns false. A cancelled wait still
    // counts as a started host, so registration goes on to write the profile. The function uses
    // the fixture's members, so it must not outlive the fixture.
    limits.keep_waiting = [this] {
      for (const auto& entry : std::filesystem::directory_iterator(hosts_)) {
        if (entry.path().extension() != ".started") continue;
        // The stem of "TARO30.EXE.started" is "TARO30.EXE", the program path that TaroRecord
        // expects, as it adds the extension itself.
        const auto lines = TaroRecord(entry.path().parent_path() / entry.path().stem());
        // The file may be seen before anything has been written to it; an empty record means
        // asking again at the next call.
        if (!lines.empty()) {
          started_.push_back(std::stoi(lines[0]));
          // Removing the record keeps a later wait from taking this start for its own. The loop is
          // left straight afterwards, so the changed folder is not read on.
          std::filesystem::remove(entry.path());
          last_args_.assign(lines.begin() + 1, lines.end());
          last_program_ = entry.path().stem().string();
          return false;
        }
      }
      return true;
    };
    return limits;
  }

  // An Adobe product installed at a fresh folder with its program file.
  std::filesystem::path Adobe(const std::string& product, const std::string& version,
                              const char* program) {
    const auto folder = FreshFolder(product + version);
    std::filesystem::create_directories(folder / "plug_ins");
    std::ofstream(folder / program) << "program";
    // The install path is the unnamed default value of the InstallPath key, hence the empty name.
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Adobe\\" + product + "\\" + version + "\\InstallPath",
              "", folder.string());
    return folder;
  }
  // The prefix selects the product's pair of values, such as "AdobeAcrobatApi" and
  // "AdobeAcrobatJpn". With an empty second name neither the value nor the file is made, which is
  // the case of a product without a Japanese file.
  void PluginFiles(const std::string& api, const std::string& jpn, const std::string& prefix) {
    const std::string files = ConfigKey("FileInformation");
    SetString(HKEY_LOCAL_MACHINE, files, prefix + "Api", api);
    std::ofstream(addins_ / api) << "plug-in " << api;
    if (!jpn.empty()) {
      SetString(HKEY_LOCAL_MACHINE, files, prefix + "Jpn", jpn);
      std::ofstream(addins_ / jpn) << "plug-in " << jpn;
    }
  }

  // Each call destroys the document before it. Objects made from an earlier one keep a reference
  // to it and must not be used after the next call.
  AddinDocument& Document(RunLimits limits = {}, std::string module_folder = PELLAM_BIN_DIR) {
    document_.reset();
    document_.emplace(AddinDocumentOptions{module_folder, false, Recorder(), limits});
    return *document_;
  }
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const AddinMessage& m : messages_) ids.push_back(m.id);
    return ids;
  }

  // These folders are emptied when the fixture object is made, once for each test and before
  // SetUp, which already needs the add-in folder's path.
  std::filesystem::path addins_ = FreshFolder("addins");
  std::filesystem::path hosts_ = FreshFolder("hostprograms");
  std::optional<AddinDocument> document_;
  std::vector<pid_t> started_;
  std::vector<std::string> last_args_;
  std::string last_program_;
};

TEST_F(AddinHostsTest, IchitaroIsStartedWithTheAddinFile) {
  // The rows cover starting the newest of several versions, a missing host, both kinds of removal
  // and a removal with nothing registered. The result is true for removal when Remove returns 1.
  struct Case {
    const char* name;
    std::vector<int> installed;
    int mode;  // 2: register, 1 or 0: remove in that mode
    DWORD installed_mark;
    bool result;
    std::string started;  // the program started, "" none
    std::vector<int> messages;
    int profile_taro;  // -1: no value
  } cases[] = {
      {"2018 and 2020: the newest is started", {28, 30}, 2, 0, true, "TARO30.EXE", {}, 30},
      {"none installed", {}, 2, 0, false, "", {20002}, -1},
      {"removal in mode 1 starts it", {29}, 1, 1, true, "TARO29.EXE", {}, 0},
      {"removal in mode 0 only forgets", {29}, 0, 1, true, "", {}, 0},
      {"not registered: nothing to remove", {29}, 1, 0, true, "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndTaros();
    // Only the base SetUp is repeated, so COM is not initialised a second time. It also deletes
    // the add-in folder's value, which is why that is written again below.
    AddinTest::SetUp();
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "AddinFolder", addins_.string());
    // Programs and start records of earlier cases go too. The folder itself is made again because
    // the wait lists it and would throw if it were missing.
    std::filesystem::remove_all(hosts_);
    std::filesystem::create_directories(hosts_);
    Taro({});
    for (int v : c.installed) Taro({v});
    if (c.installed_mark) TaroInstalled(c.installed_mark);
    // Both values are planted so that their deletion can be seen; the check at the end of the loop
    // expects them to survive everything but a successful registration.
    SetString(HKEY_CURRENT_USER, kProfile, "TaroDataFile", "data");
    SetString(HKEY_CURRENT_USER, kProfile, "TaroSaveFile", "save");
    messages_.clear();
    // A case that starts nothing does not touch these two, so without clearing they would still
    // show the program of the case before.
    last_program_.clear();
    last_args_.clear();
    // The document is made last, when the registry already holds everything this case configures.
    TaroAddin taro(Document(CancelOnceStarted()));
    const bool result = c.mode == 2 ? taro.Register() : taro.Remove(c.mode) == 1;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(last_program_, c.started);
    if (!c.started.empty()) {
      // The whole list is compared, so a second argument or a bare file name instead of the full
      // path would fail.
      EXPECT_EQ(last_args_, std::vector<std::string>{(addins_ / "P21Taro.tax").string()});
    }
    EXPECT_EQ(MessageIds(), c.messages);
    // The default of -1 separates a value never written from the 0 that removal writes.
    EXPECT_EQ(document_->profile().ReadInt("Taro", -1), c.profile_taro);
    const bool registered = c.mode == 2 && c.result;
    EXPECT_EQ(document_->profile().ReadString("TaroDataFile").empty(), registered);
  }
}

TEST_F(AddinHostsTest, IchitaroRegistrationCopiesTheHelperFilesAndItsWaitIsBounded) {
  Taro({27});
  // This value is what gives the configuration a helper folder; while the folder is empty,
  // registration skips the copies. The assertion below makes sure that the copies are really
  // tested.
  SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo", "UserPathRoot",
            "Halvorn\\Pellam2020\\");
  RunLimits limits;
  limits.limit = std::chrono::milliseconds(300);
  TaroAddin taro(Document(limits));
  ASSERT_FALSE(document_->config().taro_helper_folder.empty());
  EXPECT_TRUE(taro.Register()) << "the wait ends at its limit";
  // The program was started; on a busy machine it may write its record only
  // after the wait's limit.
  auto record = TaroRecord(hosts_ / "TARO27.EXE");
  // Up to 3000 rounds of 20 ms, about a minute in all. Two lines are needed, the process id and
  // the add-in file, so a record that is only half written is read again.
  for (int i = 0; record.size() < 2 && i < 3000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    record = TaroRecord(hosts_ / "TARO27.EXE");
  }
  ASSERT_EQ(record.size(), 2u);
  const pid_t pid = std::stoi(record[0]);
  // No cancelling function noted this process, so it is listed here for TearDown to end.
  started_.push_back(pid);
  // Signal 0 delivers nothing; it only asks whether the process exists.
  EXPECT_EQ(::kill(pid, 0), 0) << "Ichitaro, the user's program, is left running";
  for (const char* f : {"P21Taro.jbl", "P21Taro.tbl"}) {
    EXPECT_TRUE(std::filesystem::exists(document_->config().TaroHelperPath(f))) << f;
  }
  EXPECT_EQ(document_->profile().ReadInt("Taro"), 27);

  // While it runs, a second registration only says so.
  EXPECT_TRUE(taro.Register());
  // The list holds this one message, which also shows that the first registration was silent.
  EXPECT_EQ(MessageIds(), std::vector<int>{20044});
}

TEST_F(AddinHostsTest, AcrobatAndReaderPluginsAreCopiedAndDeletedByTheHelper) {
  // Acrobat ignores the protected mode column. For Reader 10.0 only an explicit 0 lets the plug-in
  // be copied; a missing key is treated like protection switched on and gives the same message,
  // 20012.
  struct Case {
    const char* name;
    AdobeProduct product;
    std::string version;  // Reader: "10.0" or "11.0"
    bool japanese;
    int protected_mode;  // Reader 10: -1 no "Privileged" key, else bProtectedMode
    std::vector<std::string> copied;
    std::vector<int> messages;
    int profile;  // after registration; -1 no value
  } cases[] = {
      {"Acrobat, both files",
       AdobeProduct::kAcrobat,
       "DC",
       true,
       0,
       {"P21Acro.api", "P21AcroJ.api"},
       {},
       1},
      {"Acrobat, no Japanese file",
       AdobeProduct::kAcrobat,
       "11.0",
       false,
       0,
       {"P21Acro.api"},
       {},
       1},
      {"Reader X without protected mode",
       AdobeProduct::kReader,
       "10.0",
       true,
       0,
       {"P21Read.api", "P21ReadJ.api"},
       {},
       1},
      {"Reader X, protected", AdobeProduct::kReader, "10.0", true, 1, {}, {20012}, -1},
      {"Reader X without the Privileged key",
       AdobeProduct::kReader,
       "10.0",
       true,
       -1,
       {},
       {20012},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddinTest::SetUp();
    SetString(HKEY_LOCAL_MACHINE, ConfigKey("FileInformation"), "AddinFolder", addins_.string());
    messages_.clear();
    const bool acrobat = c.product == AdobeProduct::kAcrobat;
    // The product folder is made afresh for each case, so whatever is found in plug_ins later was
    // put there by this registration.
    const auto folder = acrobat ? Adobe("Adobe Acrobat", c.version, "ACROBAT.EXE")
                                : Adobe("Acrobat Reader", c.version, "ACRORD32.EXE");
    if (acrobat) {
      PluginFiles("P21Acro.api", c.japanese ? "P21AcroJ.api" : "", "AdobeAcrobat");
    } else {
      PluginFiles("P21Read.api", c.japanese ? "P21ReadJ.api" : "", "AdobeReader");
      // A negative number leaves the whole key out, which is a different case from a stored 0.
      if (c.protected_mode >= 0) {
        SetDword(HKEY_CURRENT_USER, "Software\\Adobe\\Acrobat Reader\\10.0\\Privileged",
                 "bProtectedMode", static_cast<DWORD>(c.protected_mode));
      }
    }
    AdobePlugins adobe(Document());
    // The state is 1 with the product alone and 3 with the plug-in in place as well, so a full
    // round reads 1, 3, 1. It is a function because it has to be asked again after each step.
    const auto state = [&] {
      return acrobat ? document_->state().AcrobatState(-1) : document_->state().ReaderState(-1);
    };
    EXPECT_EQ(state(), 1);
    // True is returned for the refused cases as well, so the return value alone does not show that
    // anything was copied; the files, messages and profile below do.
    EXPECT_TRUE(adobe.Register(c.product));
    std::vector<std::string> copied;
    for (const auto& f : std::filesystem::directory_iterator(folder / "plug_ins")) {
      copied.push_back(f.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared
    // with the expected list.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(MessageIds(), c.messages);
    const std::string entry = acrobat ? "AdobeAcrobat" : "AdobeReader";
    EXPECT_EQ(document_->profile().ReadInt(entry, -1), c.profile);
    // A refused registration left nothing behind, so there is no removal to test.
    if (c.copied.empty()) continue;
    EXPECT_EQ(state(), 3);
    EXPECT_TRUE(adobe.Remove(c.product));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "plug_ins"));
    // Removal leaves the value in place as 0 and does not delete it, which the default of -1 would
    // reveal.
    EXPECT_EQ(document_->profile().ReadInt(entry, -1), 0);
    EXPECT_EQ(state(), 1);
  }
}

TEST_F(AddinHostsTest, APluginStepTheHelperDidNotDoIsReportedAndNotRecorded) {
  const auto folder = Adobe("Adobe Acrobat", "DC", "ACROBAT.EXE");
  PluginFiles("P21Acro.api", "", "AdobeAcrobat");
  // The configuration still names the file, so registration gets as far as the helper, and it is
  // the helper's copy that fails.
  std::filesystem::remove(addins_ / "P21Acro.api");  // the copy fails
  AdobePlugins adobe(Document());
  EXPECT_TRUE(adobe.Register(AdobeProduct::kAcrobat));
  EXPECT_EQ(MessageIds(), std::vector<int>{kRegistrationFailedUpdate});
  // The profile follows what was really done: a failed step leaves no value, although Register
  // returned true.
  EXPECT_EQ(document_->profile().ReadInt("AdobeAcrobat", -1), -1);
  EXPECT_TRUE(std::filesystem::is_empty(folder / "plug_ins")) << "no half-written file";

  // No helper beside the program: it cannot be started.
  messages_.clear();
  // The source file is put back so that the missing helper is the only thing that can go wrong
  // here.
  std::ofstream(addins_ / "P21Acro.api") << "plug-in";
  AdobePlugins without(Document({}, FreshFolder("nohelper").string()));
  EXPECT_TRUE(without.Register(AdobeProduct::kAcrobat));
  ASSERT_EQ(MessageIds(), std::vector<int>{kRegistrationFailed});
  EXPECT_EQ(document_->profile().ReadInt("AdobeAcrobat", -1), -1);

  // Acrobat running: nothing copied, its message shown.
  messages_.clear();
  CopyStandin(hosts_ / "ACROBAT.EXE");
  Process acrobat = Process::Start(hosts_ / "ACROBAT.EXE", {});
  AdobePlugins running(Document());
  EXPECT_TRUE(running.Register(AdobeProduct::kAcrobat));
  EXPECT_EQ(MessageIds(), std::vector<int>{20045});
  EXPECT_TRUE(std::filesystem::is_empty(folder / "plug_ins"));
  acrobat.Kill();
  // The process is collected before the test ends, so that no later test finds it running.
  acrobat.Wait(INFINITE);
}

TEST_F(AddinHostsTest, ContextMenuEntriesAreRefreshedAndRemovedAsTheRegistryShows) {
  const std::string menu = "Software\\Microsoft\\Internet Explorer\\MenuExt";
  const auto export_of = [&] { return Export(kMenuExt); };
  // Builds the text that the export gives for one entry: the key in brackets, then its default
  // value after "@=". Comparing whole exports also catches keys that should not be there.
  const auto key = [&](const char* name, const std::string& target) {
    return "[HKEY_CURRENT_USER\\" + menu + "\\" + name + "]\n@=\"" + target + "\"\n";
  };
  const std::string header = "Pellam Registry 1\n[HKEY_CURRENT_USER\\" + menu + "]\n";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> installed;  // before
    std::string after;
  } cases[] = {
      {"nothing installed: nothing written", {}, ""},
      {"entries 1 and 3 rewritten with the new targets",
       {{kEntry1, "old1"}, {kEntry3, "old3"}},
       header + key(kEntry1, "/web/t1.htm") + key(kEntry3, "/web/t3.htm")},
      {"entry 2 alone", {{kEntry2, "old2"}}, header + key(kEntry2, "/web/t2.htm")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddinTest::SetUp();
    // The new targets have to be in the registry before LoadEntries reads them; the installed
    // entries hold old ones, so a rewrite can be told from an entry left as it was.
    ConfigureContextMenu();
    for (const auto& [name, target] : c.installed) {
      SetString(HKEY_CURRENT_USER, menu + "\\" + name, "", target);
    }
    ContextMenuControl control;
    control.LoadEntries();
    // Detection comes between loading and applying because it decides which entries are written.
    // With 1 and 3 installed, both get new targets and 2 stays absent, although a target is
    // configured for it.
    control.DetectInstalled();
    EXPECT_EQ(control.language(), ContextMenuControl::kJapanese);
    control.ApplyEntries();
    EXPECT_EQ(export_of(), c.after);
    control.RemoveAllEntries();
    // Removal deletes the entries but keeps their parent key, so the header remains. Where the key
    // never existed, removal does not create it.
    EXPECT_EQ(export_of(), c.after.empty() ? "" : header);
  }
}

TEST_F(AddinHostsTest, RemovingEverythingClearsEachHostAndKeepsAMacroFileItCannotDelete) {
  // Acrobat with its plug-in, Ichitaro registered, the context menu
  // installed, and a Word macro file that cannot be deleted.
  const auto acrobat = Adobe("Adobe Acrobat", "DC", "ACROBAT.EXE");
  PluginFiles("P21Acro.api", "", "AdobeAcrobat");
  // The plug-in is put in place by hand, together with its profile value, so this test depends on
  // removal alone and not on a registration before it.
  std::filesystem::copy_file(addins_ / "P21Acro.api", acrobat / "plug_ins" / "P21Acro.api");
  SetDword(HKEY_CURRENT_USER, kProfile, "AdobeAcrobat", 1);
  Taro({30});
  TaroInstalled(1);
  SetDword(HKEY_CURRENT_USER, kProfile, "Taro", 30);
  SetString(HKEY_CURRENT_USER,
            "Software\\Microsoft\\Internet Explorer\\MenuExt\\" + std::string(kEntry1), "",
            "/web/t1.htm");
  // A folder stands where the macro file should be, and the file inside keeps it from being
  // deleted as an empty one. This makes the deletion fail without depending on access rights.
  const auto stuck = FreshFolder("stuck.dotm");
  std::ofstream(stuck / "inside") << "x";
  SetString(HKEY_CURRENT_USER, kProfile, "WordMacroFile", stuck.string());

  AddinDocument& document = Document();  // the macro file is retried a few times
  // Messages are switched on so that the two checks after the call mean something: the flag has to
  // come back as true, and yet nothing may have been shown in between.
  document.messages().set_enabled(true);
  // The result is 1 although the macro file could not be deleted; what is left over shows only in
  // the profile value that is kept.
  EXPECT_EQ(RemoveAllAddins(document, false, true, true), 1);
  EXPECT_TRUE(document.messages().enabled()) << "the flag is restored";
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Export(kMenuExt),
            "Pellam Registry 1\n[HKEY_CURRENT_USER\\Software\\Microsoft\\"
            "Internet Explorer\\MenuExt]\n");
  EXPECT_TRUE(std::filesystem::is_empty(acrobat / "plug_ins"));
  EXPECT_EQ(document.profile().ReadInt("AdobeAcrobat", -1), 0);
  EXPECT_EQ(document.profile().ReadInt("Taro", -1), 0);
  // Removing everything just forgets this host, as Remove does outside mode 1: the value becomes 0
  // and no program starts.
  EXPECT_TRUE(TaroRecord(hosts_ / "TARO30.EXE").empty()) << "Ichitaro is not started";
  EXPECT_EQ(document.profile().ReadString("WordMacroFile"), stuck.string())
      << "the file stays, so does the value naming it";

  // Once the file can go, the value goes with it.
  std::filesystem::remove_all(stuck);
  // A plain file now has the same name, so the kept value leads the second run to it. That run
  // also shows that hosts already removed do not disturb another removal.
  std::ofstream(stuck) << "macro";
  EXPECT_EQ(RemoveAllAddins(document, false, true, true), 1);
  EXPECT_FALSE(std::filesystem::exists(stuck));
  EXPECT_EQ(document.profile().ReadString("WordMacroFile"), "");
}

}  // namespace
}  // namespace pellam::addins
