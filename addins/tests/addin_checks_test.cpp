// The gates and messages, the running-host check against real stand-in
// host processes, and the bounded, cancellable wait for helpers.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "addins/access_checks.h"
#include "addins/helper_runner.h"
#include "addins/running_hosts.h"
#include "addins/tests/addin_fixture.h"
#include "platform/sys/process.h"

namespace pellam::addins {
namespace {

using namespace testing;

class AddinChecksTest : public AddinTest {};

TEST_F(AddinChecksTest, TheFolderGateWritesAProbeFile) {
  AddinMessages messages(Recorder());
  const AccessChecks checks(messages);
  const auto folder = FreshFolder("plug_ins");
  EXPECT_TRUE(checks.CheckFolderWritable(folder.string(), kAcrobatPluginFolderRights));
  // A passing check has to delete the probe it made, or each check would leave a file among the
  // plug-ins.
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no probe file remains";

  // Where the probe cannot be made the gate refuses: a folder in the
  // probe's place, a link left there, a folder that does not exist.
  const auto blocked = FreshFolder("blocked");
  // A directory already holding the probe's name makes it impossible to create a file there,
  // whatever the folder's rights are.
  std::filesystem::create_directory(blocked / "hnxpellamcheck");
  const auto linked = FreshFolder("linked");
  // The link's target does not exist. Opening the probe through the link would create "elsewhere",
  // which is how the later check can tell whether the link was followed.
  std::filesystem::create_symlink(linked / "elsewhere", linked / "hnxpellamcheck");
  for (const auto& refused : {blocked, linked, folder / "missing"}) {
    // Cleared for each folder, so that the count of one and the text below belong to this refusal
    // and not to the one before.
    messages_.clear();
    EXPECT_FALSE(checks.CheckFolderWritable(refused.string(), kAcrobatPluginFolderRights))
        << refused;
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "ペラム2020");
    EXPECT_EQ(messages_[0].text,
              "Adobe Acrobat の plug_ins フォルダへの書き込み権限が必要です。\r\n\r\n" +
                  refused.string() +
                  "\r\nこのフォルダ以下に書き込むためのアクセス権がありません。\r\n\r\n"
                  "アクセス権の取得については、管理者に相談してください。");
  }
  EXPECT_FALSE(std::filesystem::exists(linked / "elsewhere")) << "the link was not followed";

  // Switching messages off must change only what the user sees: the same blocked folder is still
  // refused.
  messages.set_enabled(false);
  messages_.clear();
  EXPECT_FALSE(checks.CheckFolderWritable(blocked.string(), kAcrobatPluginFolderRights));
  EXPECT_TRUE(messages_.empty()) << "refused without a word";
  EXPECT_TRUE(checks.ProbeFolderWritable("")) << "no install folder: nothing to refuse";
}

TEST_F(AddinChecksTest, TheRegistryGateAndTheErrorForm) {
  AddinMessages messages(Recorder());
  const AccessChecks checks(messages);
  // SetUp deleted the product's key under HKEY_LOCAL_MACHINE, so the gate has nothing to open and
  // refuses. Creating the key below is all it takes to make the same call pass.
  EXPECT_FALSE(checks.CheckMachineSettingsWritable(kStandardUserRightsNeeded));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text,
            "標準ユーザまたは同等以上の権限が必要です。\r\n\r\nレジストリへの書き込みができません。"
            "\r\n\r\n管理者に相談してください。");
  CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvorn_Corp\\PellamV21");
  EXPECT_TRUE(checks.CheckMachineSettingsWritable(kStandardUserRightsNeeded));
  // The count is still one, from the first call: a gate that passes adds no message.
  EXPECT_EQ(messages_.size(), 1u);

  messages_.clear();
  // Status 0 has no system text, so an empty line stands in its place, while status 2 puts the
  // system's wording there. The number is printed as eight hexadecimal digits in both.
  messages.ShowErrorMessage(0, kRegistrationFailed, MessageIcon::kWarning);
  messages.ShowErrorMessage(2, kRegistrationFailed, MessageIcon::kWarning);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].caption, "アドイン設定");
  EXPECT_EQ(messages_[0].text, "アドインの登録に失敗しました。\n\nstatus = 00000000");
  EXPECT_EQ(messages_[1].text,
            "アドインの登録に失敗しました。\nNo such file or directory\nstatus = 00000002");
}

// A stand-in host started under `name`, ended when the object goes.
class RunningStandin {
 public:
  explicit RunningStandin(const std::string& name) {
    const auto path = FreshFolder("host-" + name) / name;
    CopyStandin(path);
    process_.emplace(Process::Start(path, {}));
  }
  ~RunningStandin() {
    process_->Kill();
    // Waiting after the kill makes sure that the process is gone when the destructor returns; the
    // check right after the block relies on it.
    process_->Wait(INFINITE);
  }

 private:
  std::optional<Process> process_;
};

TEST_F(AddinChecksTest, ARunningHostBlocksWithItsMessage) {
  AddinMessages messages(Recorder());
  const RunningHosts running(messages);
  EXPECT_FALSE(running.IsHostRunning(OfficeAppCheck(OfficeApp::kWord)));
  EXPECT_TRUE(messages_.empty());
  {
    RunningStandin word("winword.exe");  // the name compares ignoring case
    EXPECT_TRUE(running.IsHostRunning(OfficeAppCheck(OfficeApp::kWord)));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "Microsoft Office アプリケーションをすべて終了してください。");
    // Only the Word name is running, so the check for another application stays false and adds no
    // message.
    EXPECT_FALSE(running.IsHostRunning(OfficeAppCheck(OfficeApp::kExcel)));

    // A version whose ProgID has no server file is not installed: not
    // running, no message.
    HostEntry word2013;
    word2013.app = OfficeApp::kWord;
    word2013.version = 2013;
    word2013.host_progid = "Word.Application.15";
    messages_.clear();
    EXPECT_FALSE(running.IsHostRunning(OfficeEntryCheck(word2013)));
    EXPECT_TRUE(messages_.empty());
    // An existing file is enough as the server, even one that is not the host. With the version
    // now counted as installed, the same check finds the running winword.exe and answers true.
    RegisterProgId("Word.Application.15", std::string(PELLAM_BIN_DIR) + "/pellam-script");
    EXPECT_TRUE(running.IsHostRunning(OfficeEntryCheck(word2013)));
    EXPECT_EQ(OfficeEntryCheck(word2013).message_id, 20080);
  }
  messages_.clear();
  EXPECT_FALSE(running.IsHostRunning(OfficeAppCheck(OfficeApp::kWord))) << "ended";

  // Two versions run at once, yet the check reports them together: one call, one message,
  // whichever names it finds.
  RunningStandin taro30("TARO30.EXE"), taro29("TARO29.EXE");
  EXPECT_TRUE(running.IsHostRunning(TaroCheck()));
  ASSERT_EQ(messages_.size(), 1u) << "one message for Ichitaro";
  EXPECT_EQ(messages_[0].text, "一太郎が動作している場合は終了させてください。");
  messages.set_enabled(false);
  EXPECT_TRUE(running.IsHostRunning(TaroCheck()));
  EXPECT_EQ(messages_.size(), 1u) << "messages off: still running, said nothing";
}

TEST_F(AddinChecksTest, HelperWaitsAreBoundedAndCancellable) {
  const auto host = FreshFolder("waits") / "POWERPNT.EXE";
  CopyStandin(host);  // runs until it is ended
  RunResult result = RunAndWait(host, {}, {std::chrono::milliseconds(100), {}});
  EXPECT_EQ(result.outcome, RunResult::kTimedOut);
  bool readable = false;
  EXPECT_FALSE(IsProcessRunning("POWERPNT.EXE", readable)) << "the helper was ended";

  std::stop_source cancel;
  // The stop may be requested before the wait begins or while it runs, and the outcome has to be
  // the same. With a limit of one hour, a wait that ignored the token would hang the test instead
  // of passing by timing out.
  std::thread canceller([&] { cancel.request_stop(); });
  result = RunAndWait(host, {}, {std::chrono::hours(1), cancel.get_token()});
  canceller.join();
  EXPECT_EQ(result.outcome, RunResult::kCancelled);

  // A program that is not there is reported through the result, with the system's error number,
  // and not by an exception.
  result = RunAndWait(host.parent_path() / "missing", {}, {});
  EXPECT_EQ(result.outcome, RunResult::kNotStarted);
  EXPECT_EQ(result.error, ENOENT);

  const auto script = FreshFolder("exit") / "helper";
  WriteExitScript(script, 3);
  result = RunAndWait(script, {}, {});
  EXPECT_EQ(result.outcome, RunResult::kEnded);
  // Ending by itself is not the same as success: exit code 3 gives kEnded, but Succeeded() is
  // false.
  EXPECT_EQ(result.exit_code, 3u);
  EXPECT_FALSE(result.Succeeded());
}

}  // namespace
}  // namespace pellam::addins
