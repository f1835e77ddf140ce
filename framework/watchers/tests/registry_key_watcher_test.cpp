// Registry watches: a change made by another process reaches the owner's
// message queue; a watch whose key is deleted reports it; stopping joins.
#include "framework/watchers/registry_key_watcher.h"

#include <gtest/gtest.h>

#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/watchers/shared_engine_options_watcher.h"
#include "framework/watchers/tests/watch_test_support.h"
#include "platform/base/hresult_exception.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/event.h"
#include "platform/sys/process.h"

namespace pellam::framework {
namespace {

using testing::kLongWait;

// Turns callbacks on the watch thread into events the test thread can wait for with a time limit.
class RecordingNotifier final : public RegistryKeyWatcher::Notifier {
 public:
  void Notify() override { changed.Set(); }
  void WatchFailed(HRESULT hr) override {
    // Stored before the event is set, so a test woken by failed reads the code that belongs to it.
    failure = hr;
    failed.Set();
  }
  // Auto-reset: a successful wait uses up the signal, so the next wait needs another Notify.
  Event changed{Event::Kind::kAuto};
  Event failed{Event::Kind::kManual};
  std::atomic<HRESULT> failure{S_OK};
};

class RegistryKeyWatcherTest : public ::testing::Test {
 protected:
  // Runs after the test body's locals are gone, so their watches have already stopped when the
  // keys are deleted.
  void TearDown() override {
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp");
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest");
  }
};

TEST_F(RegistryKeyWatcherTest, AnotherProcessSavingAStyleWakesTheOwner) {
  SharedEngineOptionsWatcher watcher;
  // The queue has to exist before the watch starts, because a message cannot be posted to a thread
  // that has none.
  watcher.SetOwnerThread(testing::OwnQueueThread());
  ASSERT_TRUE(watcher.Enable(true));
  ASSERT_TRUE(watcher.Enable(true));  // already on: the same watch
  EXPECT_FALSE(watcher.TakeChanged());

  auto writer = Process::Start(FRAMEWORK_TEST_WRITER,
                               {"Pellam2020 J to E Translation Engine 17.0", "style", "saved"});
  // The writer exits with 0 only when the value was stored; 1 to 4 tell which step failed.
  ASSERT_EQ(writer.Wait(kLongWait), 0u);
  ASSERT_TRUE(testing::WaitForMessage(SharedEngineOptionsWatcher::kIdleKickMessage));
  // Notify sets the flag before it posts, so the flag is already there once the message arrives.
  EXPECT_TRUE(watcher.TakeChanged());
  EXPECT_FALSE(watcher.TakeChanged());
  EXPECT_EQ(watcher.failure(), S_OK);

  ASSERT_TRUE(watcher.Enable(false));
  EXPECT_FALSE(watcher.enabled());
}

TEST_F(RegistryKeyWatcherTest, AMissingKeyCannotBeWatched) {
  RecordingNotifier notifier;
  try {
    // The constructor opens the key before it starts a thread, so the failure arrives here as an
    // exception and not through the notifier.
    RegistryKeyWatcher watcher(&notifier, HKEY_CURRENT_USER, u"Software\\PellamTest\\Missing", true,
                               REG_NOTIFY_CHANGE_LAST_SET);
    FAIL() << "a missing key was watched";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_FAIL);
  }
}

TEST_F(RegistryKeyWatcherTest, SubtreeChangesNotifyAndADeletedKeyIsReported) {
  auto key = RegKey::Create(HKEY_CURRENT_USER, u"Software\\PellamTest\\Watched\\Deep");
  ASSERT_TRUE(key);
  // Declared before the watcher, so it is destroyed after the watcher's destructor has joined the
  // thread that calls it.
  RecordingNotifier notifier;
  RegistryKeyWatcher watcher(&notifier, HKEY_CURRENT_USER, u"Software\\PellamTest\\Watched", true,
                             REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET);
  // The value lies in Deep, one level below the watched key, so it is seen only because subtree is
  // true.
  ASSERT_EQ(key->WriteDword(u"v", 1), ERROR_SUCCESS);
  EXPECT_TRUE(notifier.changed.Wait(kLongWait));
  ASSERT_EQ(key->WriteDword(u"v", 2), ERROR_SUCCESS);  // the watch was renewed
  EXPECT_TRUE(notifier.changed.Wait(kLongWait));

  key->Close();
  // Deleting Deep may still allow a renewal while Watched exists; once Watched is gone, opening it
  // by path fails and WatchFailed is called.
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest\\Watched"), ERROR_SUCCESS);
  ASSERT_TRUE(notifier.failed.Wait(kLongWait));
  EXPECT_TRUE(FAILED(notifier.failure.load()));
}

TEST_F(RegistryKeyWatcherTest, MovingAWatchKeepsOneRunningThread) {
  ASSERT_TRUE(RegKey::Create(HKEY_CURRENT_USER, u"Software\\PellamTest\\Moved"));
  RecordingNotifier notifier;
  RegistryKeyWatcher first(&notifier, HKEY_CURRENT_USER, u"Software\\PellamTest\\Moved", false,
                           REG_NOTIFY_CHANGE_LAST_SET);
  RegistryKeyWatcher second;
  // Only the pointer to the Watch changes hands; the Watch stays at its address, which the running
  // thread keeps using.
  second = std::move(first);
  EXPECT_FALSE(first.watching());
  EXPECT_TRUE(second.watching());
  auto key = RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Moved", KEY_ALL_ACCESS);
  ASSERT_EQ(key->WriteDword(u"v", 1), ERROR_SUCCESS);
  EXPECT_TRUE(notifier.changed.Wait(kLongWait));
  second = RegistryKeyWatcher();  // stops and joins
  EXPECT_FALSE(second.watching());
}

}  // namespace
}  // namespace pellam::framework
