// Change notification within a process and across processes, and what a
// writer killed mid-stream leaves behind.
#include <gtest/gtest.h>

#include "platform/fs/suite_paths.h"
#include "platform/registry/hive.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/registry.h"
#include "platform/sys/event.h"
#include "platform/sys/process.h"

namespace {

using pellam::Event;
using pellam::RegKey;

constexpr DWORD kLongWait = 20000;  // only reached when a watch fails to fire

// Gives each test a key of its own under HKEY_CURRENT_USER. The store is on disk, so whatever a
// test left there would reach the next one, or the next run, if TearDown did not delete the tree.
class ChangeWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = *RegKey::Create(HKEY_CURRENT_USER, u"Software\\PellamTest\\Watch");
  }
  void TearDown() override {
    key_.Close();
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest\\Watch");
  }
  // Registers asynchronously, so it returns at once and the test can make the change itself. A
  // failed ASSERT here leaves only this helper, not the calling test.
  void Watch(const RegKey& key, bool subtree, DWORD filter, const Event& event) {
    ASSERT_EQ(RegNotifyChangeKeyValue(key.get(), subtree, filter, event.get(), TRUE),
              ERROR_SUCCESS);
  }
  RegKey key_;
};

// Watches that are checked in the same pass: when the one expected to fire
// has fired, the other would have fired too if it matched.
TEST_F(ChangeWatchTest, FiresOnMatchingChangesOnly) {
  // Created before any watch is set, so its creation cannot fire one.
  auto child = *RegKey::Create(key_.get(), u"child");
  struct Case {
    const char* what;
    bool subtree;
    DWORD filter;
    std::function<void()> change;
    bool fires;
  } cases[] = {
      {"value set", false, REG_NOTIFY_CHANGE_LAST_SET, [&] { (void)key_.WriteDword(u"v", 1); },
       true},
      {"value set, names only", false, REG_NOTIFY_CHANGE_NAME,
       [&] { (void)key_.WriteDword(u"v", 2); }, false},
      {"subkey created", false, REG_NOTIFY_CHANGE_NAME, [&] { RegKey::Create(key_.get(), u"new"); },
       true},
      {"value deleted", false, REG_NOTIFY_CHANGE_LAST_SET, [&] { (void)key_.DeleteValue(u"v"); },
       true},
      {"deep value, key only", false, REG_NOTIFY_CHANGE_LAST_SET,
       [&] { (void)child.WriteDword(u"v", 1); }, false},
      {"deep value, subtree", true, REG_NOTIFY_CHANGE_LAST_SET,
       [&] { (void)child.WriteDword(u"v", 2); }, true},
      {"subkey deleted", false, REG_NOTIFY_CHANGE_NAME, [&] { (void)key_.DeleteTree(u"new"); },
       true},
  };
  // The cases run in order and build on each other: "v" is set before it is deleted, and "new" is
  // created before it is deleted. A watch fires once, so each pass registers fresh ones. The
  // sentinel covers the subtree and both kinds of change, so it fires in every case. For "deep
  // value, key only", the write to child signals the sentinel while tested must still be
  // unsignalled, which Wait(0) reads without delay.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Event tested(Event::Kind::kManual), sentinel(Event::Kind::kManual);
    Watch(key_, c.subtree, c.filter, tested);
    Watch(key_, true, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, sentinel);
    c.change();
    ASSERT_TRUE(sentinel.Wait(kLongWait));
    EXPECT_EQ(tested.Wait(0), c.fires);
  }
}

TEST_F(ChangeWatchTest, FiresOnceAndWhenTheKeyGoesAway) {
  Event once(Event::Kind::kManual);
  Watch(key_, false, REG_NOTIFY_CHANGE_LAST_SET, once);
  ASSERT_EQ(key_.WriteDword(u"a", 1), ERROR_SUCCESS);
  ASSERT_TRUE(once.Wait(kLongWait));
  // A manual event stays signalled, so it is cleared to show whether the second write would signal
  // it again.
  once.Reset();
  Event sentinel(Event::Kind::kManual);
  // Same key and filter as the spent watch: once this one has fired, a silent first event shows
  // that its watch was used up.
  Watch(key_, false, REG_NOTIFY_CHANGE_LAST_SET, sentinel);
  ASSERT_EQ(key_.WriteDword(u"a", 2), ERROR_SUCCESS);
  ASSERT_TRUE(sentinel.Wait(kLongWait));
  EXPECT_FALSE(once.Wait(0));

  // Deleting the watched key, or closing its handle, signals the watch.
  auto doomed = *RegKey::Create(key_.get(), u"doomed\\inner");
  // The watch is on "inner" but its parent "doomed" is deleted, so the signal must also come when
  // an ancestor takes the key away.
  Event deleted(Event::Kind::kManual);
  Watch(doomed, false, REG_NOTIFY_CHANGE_LAST_SET, deleted);
  ASSERT_EQ(key_.DeleteTree(u"doomed"), ERROR_SUCCESS);
  EXPECT_TRUE(deleted.Wait(kLongWait));

  auto closing = *RegKey::Create(key_.get(), u"closing");
  Event closed(Event::Kind::kManual);
  Watch(closing, false, REG_NOTIFY_CHANGE_LAST_SET, closed);
  closing.Close();
  // No waiting time is allowed: Close must have signalled the event by the time it returns.
  EXPECT_TRUE(closed.Wait(0));
}

TEST_F(ChangeWatchTest, RefusesWatchWithoutEventOrRight) {
  // Opened with KEY_QUERY_VALUE alone, so the handle lacks KEY_NOTIFY. The second call has the
  // right but gives an asynchronous watch no event to signal.
  auto read_only =
      *RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Watch", KEY_QUERY_VALUE);
  Event e(Event::Kind::kAuto);
  EXPECT_EQ(RegNotifyChangeKeyValue(read_only.get(), FALSE, REG_NOTIFY_CHANGE_NAME, e.get(), TRUE),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegNotifyChangeKeyValue(key_.get(), FALSE, REG_NOTIFY_CHANGE_NAME, nullptr, TRUE),
            ERROR_INVALID_PARAMETER);
}

TEST_F(ChangeWatchTest, FiresWhenAnotherProcessWrites) {
  Event changed(Event::Kind::kAuto);
  // Set on the parent before the helper starts, so its write cannot be missed; "Other" lies below
  // the watched key and needs the subtree flag.
  Watch(key_, true, REG_NOTIFY_CHANGE_LAST_SET, changed);
  auto writer = pellam::Process::Start(
      REGISTRY_TEST_HELPER, {"set", "Software\\PellamTest\\Watch\\Other", "name", "from afar"});
  // Checking the exit code first separates a helper that failed to write from a notification that
  // never arrived.
  ASSERT_EQ(writer.Wait(kLongWait), 0u);
  EXPECT_TRUE(changed.Wait(kLongWait));
  auto other = RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Watch\\Other");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->ReadString(u"name"), u"from afar");
}

TEST_F(ChangeWatchTest, KilledWriterLeavesAConsistentStore) {
  Event progress(Event::Kind::kManual);
  Watch(key_, true, REG_NOTIFY_CHANGE_LAST_SET, progress);
  auto writer = pellam::Process::Start(REGISTRY_TEST_HELPER,
                                       {"hammer", "Software\\PellamTest\\Watch\\Hammer"});
  ASSERT_TRUE(progress.Wait(kLongWait));  // it is writing
  for (int round = 0; round < 20; ++round) {
    // Reset comes before Watch: the writer never pauses for this loop, and resetting afterwards
    // could erase the signal of a change made in between, leaving the wait to time out.
    progress.Reset();
    Watch(key_, true, REG_NOTIFY_CHANGE_LAST_SET, progress);
    ASSERT_TRUE(progress.Wait(kLongWait));
  }
  writer.Kill();
  writer.Wait(kLongWait);

  // Opens the database file through a second Hive, beside the one the registry calls use, to check
  // what is stored on disk.
  pellam::Hive hive(pellam::SuiteRegistryFolder() / "user.db");
  EXPECT_EQ(hive.CheckIntegrity(), "ok");
  // Every key the writer made is whole and still usable.
  auto hammer =
      RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Watch\\Hammer", KEY_ALL_ACCESS);
  ASSERT_TRUE(hammer);
  for (const auto& name : hammer->SubkeyNames()) {
    auto k = RegKey::Open(hammer->get(), name, KEY_ALL_ACCESS);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->WriteDword(u"after", 1), ERROR_SUCCESS);
  }
}

}  // namespace
