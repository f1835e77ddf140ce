// The browsing object over the stand-in engine in this process: look-ups
// delivered in dictionary order on their own threads and ended once, with
// how they ended; user-word editing that loses nothing; watchers of every
// browsing object told exactly what changed, outside every lock.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/testing/fake_preferences.h"
#include "engine/dictionary/dictionary_browsing_manager.h"
#include "engine/dictionary/dictionary_browsing_single_entry.h"
#include "engine/dictionary/dictionary_browsing_ud_entry.h"
#include "engine/dictionary/tests/dictionary_client_objects.h"
#include "engine/server/binding/cxx_engine_lock.h"

namespace pellam::engine::dictionary {
namespace {

using engine::testing::FakePreferences;
using testing::As;
using testing::ChangeEvent;
using testing::RecordingLookup;
using testing::RecordingWatcher;
using testing::SeenEntry;
using testing::Style;

// The largest ULONG, expected from the entry count and from the file size alike.
constexpr ULONG kUnknownSize = 0xFFFFFFFF;

// The last text, the dictionary name, stays empty: the dictionary to change is named to Update
// instead. That is why entries read back from change events are expected with an empty dictionary.
ComPtr<IDispatch> Word(std::u16string headword, std::u16string reading, std::u16string pos,
                       std::u16string translation) {
  return DictionaryBrowsingUDEntry::Make(
      {std::move(headword), std::move(reading), std::move(pos), std::move(translation), u""});
}

class DictionaryBrowsingTest : public ::testing::Test {
 protected:
  // Engines are global to the process, so those left by an earlier test are dropped first. Setting
  // the folder for each test also undoes the test that points it at an empty folder.
  void SetUp() override {
    DestroyGlobalEngines();
    SetEngineProgramFolder(PELLAM_BIN_DIR);
  }
  void TearDown() override { DestroyGlobalEngines(); }

  // A browsing object for `style`.
  static ComPtr<IDispatch> Browse(IDispatch* style) {
    return DictionaryBrowsingFactory(JCtDictionaryRules())(style);
  }

  // Looks `text` up through `browsing` and waits for the end.
  static std::vector<SeenEntry> LookUp(IDispatch* browsing, std::u16string_view text,
                                       const ComPtr<RecordingLookup>& callback,
                                       std::u16string_view mode = u"ExactMatch") {
    // Needs a callback that has not ended yet: RecordingLookup does not reset its count of ends,
    // so WaitForEnd on a used one would return at once, perhaps before the new entries came.
    const auto lookup = As<IDictionaryBrowsing_Lookup>(browsing);
    // RecordingLookup implements two dispatch interfaces, so the cast chooses which of them is
    // passed.
    EXPECT_EQ(lookup->Lookup(Bstr(text).Get(), Bstr(u"SourceText").Get(), Bstr(mode).Get(),
                             Bstr(u"Noun").Get(),
                             static_cast<IDictionaryBrowsingLookupResultCallback*>(callback.Get())),
              S_OK);
    return callback->WaitForEnd();
  }

  // The user words of `user` that `text` finds.
  static std::vector<SeenEntry> UserWords(std::u16string_view user, std::u16string_view text) {
    // A new browsing object whose style names only this dictionary, so the answer shows what the
    // dictionary holds now, with no built-in entries mixed in.
    const auto browsing = Browse(Style({std::u16string(user)}).Get());
    return LookUp(browsing.Get(), text, MakeComObject<RecordingLookup>());
  }

  // A null old entry means an addition, a null new entry a removal, and two entries a replacement.
  static HRESULT Update(IDispatch* browsing, std::u16string_view user, IDispatch* old_entry,
                        IDispatch* new_entry) {
    return As<IDictionaryBrowsing_UDEditing>(browsing)->UpdateEntry(Bstr(user).Get(), old_entry,
                                                                    new_entry, nullptr);
  }
};

TEST_F(DictionaryBrowsingTest, LookupDeliversEachDictionaryInListOrderAndEndsOnce) {
  // The user dictionary comes first in the style, so its entry must arrive before the built-in one
  // although both match the same headword.
  const std::u16string user = u"file:///Order.zdujct";
  const auto style = Style({user, u"builtin://Nothing.xyz", u"builtin://System.sdjct"});
  {
    // The guard has to go out of scope before the look-up starts. The look-up takes the engine
    // lock on its own thread while this one waits for its end, so a guard still held here would
    // leave both waiting.
    CxXEngineLock guard(Style({user}).Get());
    ASSERT_TRUE(guard.AddWord({u"猫", u"ねこ", 0, u"家猫", u"Noun"}));
  }
  const auto browsing = Browse(style.Get());
  const auto callback = MakeComObject<RecordingLookup>();
  const std::vector<SeenEntry> entries = LookUp(browsing.Get(), u"猫", callback);
  EXPECT_EQ(entries, (std::vector<SeenEntry>{
                         {u"猫", u"ねこ", u"Noun", u"家貓", user, true},
                         {u"猫", u"ねこ", u"Noun", u"貓", u"builtin://System.sdjct", false},
                     }));
  EXPECT_EQ(callback->ends(), 1);
  EXPECT_EQ(callback->status(), S_OK);
}

TEST_F(DictionaryBrowsingTest, StoppedLookupStillEndsOnceAndSaysItWasStopped) {
  // The same dictionary is named twice so that a second entry would be delivered if the stop were
  // ignored.
  const auto style = Style({u"builtin://System.sdjct", u"builtin://System.sdjct"});
  const auto browsing = Browse(style.Get());
  // Stops at entry 1: the callback answers S_FALSE to the first entry it is handed.
  const auto callback = MakeComObject<RecordingLookup>(1);
  EXPECT_EQ(LookUp(browsing.Get(), u"猫", callback).size(), 1u);
  EXPECT_EQ(callback->ends(), 1);
  EXPECT_EQ(callback->status(), S_FALSE);
}

TEST_F(DictionaryBrowsingTest, FailedLookupIsToldApartFromAnEnd) {
  // No translation library beside the program: the engine cannot open.
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "no-engine";
  std::filesystem::create_directories(empty);
  DestroyGlobalEngines();
  // Follows the order of SetUp, engines first and folder second, so that the next engine is opened
  // from the empty folder.
  SetEngineProgramFolder(empty);
  const auto browsing = Browse(Style({u"builtin://System.sdjct"}).Get());
  const auto callback = MakeComObject<RecordingLookup>();
  EXPECT_TRUE(LookUp(browsing.Get(), u"猫", callback).empty());
  // A failed look-up still makes its one closing null call; without it the wait inside LookUp
  // would not return.
  EXPECT_EQ(callback->ends(), 1);
  // An ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(callback->status().has_value());
  EXPECT_TRUE(FAILED(*callback->status()));
}

TEST_F(DictionaryBrowsingTest, LookupModesAndAnEmptyStyle) {
  // The same text is looked up in both modes: "学" alone is no headword here, but the inexact
  // search finds entries for it. The differing results show which mode was really used.
  const auto browsing = Browse(Style({u"builtin://System.sdjct"}).Get());
  // Only "ExactMatch", exactly so, asks for exact matches.
  EXPECT_TRUE(LookUp(browsing.Get(), u"学", MakeComObject<RecordingLookup>()).empty());
  EXPECT_FALSE(
      LookUp(browsing.Get(), u"学", MakeComObject<RecordingLookup>(), u"exactmatch").empty());

  // With no dictionary to search, the closing call is the only one the callback gets, and the wait
  // depends on it.
  const auto nothing = MakeComObject<RecordingLookup>();
  EXPECT_TRUE(LookUp(Browse(Style({}).Get()).Get(), u"猫", nothing).empty());
  EXPECT_EQ(nothing->ends(), 1);
}

TEST_F(DictionaryBrowsingTest, ResultsArriveAfterTheBrowsingObjectIsReleased) {
  const auto callback = MakeComObject<RecordingLookup>();
  {
    // This scope releases the browsing object and its look-up face before the wait below, while
    // the callback, declared outside, lives on.
    const auto browsing = Browse(Style({u"builtin://System.sdjct"}).Get());
    const auto lookup = As<IDictionaryBrowsing_Lookup>(browsing.Get());
    // Null is accepted for the second and fourth arguments. This is an ASSERT because the wait
    // below has no time limit and might not end if the look-up had not started.
    ASSERT_EQ(lookup->Lookup(Bstr(u"猫").Get(), nullptr, Bstr(u"ExactMatch").Get(), nullptr,
                             static_cast<IDictionaryBrowsingLookupResultCallback*>(callback.Get())),
              S_OK);
  }
  EXPECT_EQ(callback->WaitForEnd().size(), 1u);
}

TEST_F(DictionaryBrowsingTest, DictionaryFactsAreUnknownSizes) {
  // The temporary browsing object is released at the end of this statement; the reference held by
  // `info` keeps it alive.
  const auto info = As<IDictionaryBrowsing_DictionaryInfo>(
      Browse(Style({u"builtin://System.sdjct"}).Get()).Get());
  ULONG value = 0;
  // One name is in the style, one is not and one is empty. All three must get S_OK and the same
  // value, so a client cannot learn from these getters whether a dictionary exists.
  for (const char16_t* name : {u"builtin://System.sdjct", u"file:///Gone.zdujct", u""}) {
    EXPECT_EQ(info->get_NumberOfEntries(Bstr(name).Get(), &value), S_OK);
    EXPECT_EQ(value, kUnknownSize);
    EXPECT_EQ(info->get_FileSize(Bstr(name).Get(), &value), S_OK);
    EXPECT_EQ(value, kUnknownSize);
  }
}

TEST_F(DictionaryBrowsingTest, EveryBrowsingObjectHearsExactlyWhatChanged) {
  const std::u16string user = u"file:///Changes.zdujct";
  const auto editor = Browse(Style({user}).Get());
  // This object's style does not name the user dictionary that changes. Its watcher must hear of
  // the changes all the same, because they are announced to the watchers of all browsing objects.
  const auto other = Browse(Style({u"builtin://System.sdjct"}).Get());
  const auto first = MakeComObject<RecordingWatcher>();
  const auto second = MakeComObject<RecordingWatcher>();
  As<IDictionaryBrowsing_DictionaryWatcher>(editor.Get())->AddDictionaryWatcher(first.Get());
  As<IDictionaryBrowsing_DictionaryWatcher>(other.Get())->AddDictionaryWatcher(second.Get());

  const auto cat = Word(u"猫又", u"ねこまた", u"Noun", u"妖貓");
  const auto changed = Word(u"化け猫", u"ばけねこ", u"Noun", u"貓妖");
  // An addition, a replacement and a removal, in that order: each call needs the word that the one
  // before it left in the dictionary.
  EXPECT_EQ(Update(editor.Get(), user, nullptr, cat.Get()), S_OK);
  EXPECT_EQ(Update(editor.Get(), user, cat.Get(), changed.Get()), S_OK);
  EXPECT_EQ(Update(editor.Get(), user, changed.Get(), nullptr), S_OK);
  // A word that is not there cannot be removed, and nobody hears of it.
  EXPECT_EQ(Update(editor.Get(), user, changed.Get(), nullptr), E_FAIL);

  // The dictionary field is empty because Word leaves it so; the event carries the name as an
  // argument of its own.
  const SeenEntry cat_seen{u"猫又", u"ねこまた", u"Noun", u"妖貓", u"", true};
  const SeenEntry changed_seen{u"化け猫", u"ばけねこ", u"Noun", u"貓妖", u"", true};
  for (const auto& watcher : {first, second}) {
    const std::vector<ChangeEvent> events = watcher->events();
    // Four updates but three events, since the refused removal is not announced. The ASSERT guards
    // the indexing below.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].dictionary, user);
    EXPECT_FALSE(events[0].old_entry);
    EXPECT_EQ(events[0].new_entry, cat_seen);
    EXPECT_EQ(events[1].old_entry, cat_seen);
    EXPECT_EQ(events[1].new_entry, changed_seen);
    EXPECT_EQ(events[2].old_entry, changed_seen);
    EXPECT_FALSE(events[2].new_entry);
  }
  // The replacement took the first word out and the removal the second, so neither is left.
  EXPECT_TRUE(UserWords(user, u"猫又").empty());
  EXPECT_TRUE(UserWords(user, u"化け猫").empty());
}

TEST_F(DictionaryBrowsingTest, ReplacementThatCannotBeAddedKeepsTheOldWord) {
  const std::u16string user = u"file:///Keep.zdujct";
  const auto editor = Browse(Style({user}).Get());
  const auto watcher = MakeComObject<RecordingWatcher>();
  As<IDictionaryBrowsing_DictionaryWatcher>(editor.Get())->AddDictionaryWatcher(watcher.Get());
  const auto old_word = Word(u"犬", u"いぬ", u"Noun", u"狗");
  ASSERT_EQ(Update(editor.Get(), user, nullptr, old_word.Get()), S_OK);

  // The library refuses a word without translation.
  const auto refused = Word(u"犬", u"いぬ", u"Noun", u"");
  // This replacement has the headword, reading and part of speech of the old word, while the next
  // one has another headword and reading. The old word must survive in both cases, whether or not
  // the new one would have taken its place.
  EXPECT_EQ(Update(editor.Get(), user, old_word.Get(), refused.Get()), E_FAIL);
  const auto other_refused = Word(u"狼", u"おおかみ", u"Noun", u"");
  EXPECT_EQ(Update(editor.Get(), user, old_word.Get(), other_refused.Get()), E_FAIL);
  // One match means that the old word was neither lost nor doubled by the two refused
  // replacements.
  EXPECT_EQ(UserWords(user, u"犬").size(), 1u);
  EXPECT_EQ(watcher->events().size(), 1u);  // only the first addition

  // An entry without the editable face is refused before anything changes.
  auto single = MakeComObject<DictionaryBrowsingSingleEntry>(
      EntryTexts{u"犬", u"いぬ", u"Noun", u"狗", user});
  // A wrong kind of entry is told apart from a refused word: E_NOINTERFACE here, E_FAIL above. The
  // two calls try it as the old entry and as the new one.
  EXPECT_EQ(Update(editor.Get(), user, static_cast<IDispatch*>(single.Get()), nullptr),
            E_NOINTERFACE);
  EXPECT_EQ(Update(editor.Get(), user, old_word.Get(), static_cast<IDispatch*>(single.Get())),
            E_NOINTERFACE);
  EXPECT_EQ(UserWords(user, u"犬").size(), 1u);

  // The same word with a new translation replaces it in place.
  const auto retranslated = Word(u"犬", u"いぬ", u"Noun", u"家犬");
  EXPECT_EQ(Update(editor.Get(), user, old_word.Get(), retranslated.Get()), S_OK);
  const std::vector<SeenEntry> found = UserWords(user, u"犬");
  // A plain addition beside the old word would give two matches here.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].base_form, u"家犬");

  // An old word that is not there: only the addition is announced.
  const auto absent = Word(u"狸", u"たぬき", u"Noun", u"狸");
  const auto fox = Word(u"狐", u"きつね", u"Noun", u"狐");
  // A missing old word does not fail a replacement, unlike a removal, where it gives E_FAIL.
  EXPECT_EQ(Update(editor.Get(), user, absent.Get(), fox.Get()), S_OK);
  const std::vector<ChangeEvent> events = watcher->events();
  // One event each for the first addition, the new translation and the fox; the four refused calls
  // added none.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_FALSE(events[2].old_entry);
  ASSERT_TRUE(events[2].new_entry);
  EXPECT_EQ(events[2].new_entry->base_form, u"狐");
}

TEST_F(DictionaryBrowsingTest, WatcherListRulesAndAFailingWatcher) {
  const std::u16string user = u"file:///Watchers.zdujct";
  const auto editor = Browse(Style({user}).Get());
  const auto watching = As<IDictionaryBrowsing_DictionaryWatcher>(editor.Get());
  const auto twice = MakeComObject<RecordingWatcher>();
  // S_FALSE is a success code in COM, yet from a watcher it counts as a refusal.
  const auto refusing = MakeComObject<RecordingWatcher>(S_FALSE);
  const auto after = MakeComObject<RecordingWatcher>();
  const auto not_a_watcher = MakeComObject<FakePreferences>();
  // Added twice but removed once, this watcher must hear nothing later: a single removal is enough
  // however often it was added.
  EXPECT_EQ(watching->AddDictionaryWatcher(twice.Get()), S_OK);
  EXPECT_EQ(watching->AddDictionaryWatcher(twice.Get()), S_OK);
  EXPECT_EQ(watching->RemoveDictionaryWatcher(twice.Get()), S_OK);
  EXPECT_EQ(watching->RemoveDictionaryWatcher(after.Get()), S_OK);  // never added
  // Null and an object without the watcher interface are answered with S_OK too, and must not
  // disturb the telling of the real watchers.
  EXPECT_EQ(watching->AddDictionaryWatcher(nullptr), S_OK);
  EXPECT_EQ(watching->AddDictionaryWatcher(not_a_watcher.Get()), S_OK);
  EXPECT_EQ(watching->AddDictionaryWatcher(refusing.Get()), S_OK);
  EXPECT_EQ(watching->AddDictionaryWatcher(after.Get()), S_OK);

  const auto word = Word(u"鳥", u"とり", u"Noun", u"鳥");
  // The watcher's refusal fails the call; the word stays added.
  EXPECT_EQ(Update(editor.Get(), user, nullptr, word.Get()), E_FAIL);
  EXPECT_EQ(UserWords(user, u"鳥").size(), 1u);
  EXPECT_TRUE(twice->events().empty());
  EXPECT_EQ(refusing->events().size(), 1u);
  // Added after the refusing watcher, this one is not told: the telling stops at the first
  // refusal.
  EXPECT_TRUE(after->events().empty());
}

TEST_F(DictionaryBrowsingTest, WatcherMayCallBackIntoTheServerWhileTold) {
  const std::u16string user = u"file:///Reentry.zdujct";
  const auto editor = Browse(Style({user}).Get());
  const auto watching = As<IDictionaryBrowsing_DictionaryWatcher>(editor.Get());
  const auto watcher = MakeComObject<RecordingWatcher>();
  const auto late = MakeComObject<RecordingWatcher>();
  std::vector<SeenEntry> seen_inside;
  // The step runs before RecordingWatcher takes its own lock, so it can call the server freely.
  watcher->during_event = [&] {
    // Changing the watcher lists and browsing from inside an event.
    watching->AddDictionaryWatcher(late.Get());
    ComPtr<IDispatch> another = Browse(Style({user}).Get());
    // This look-up runs on another thread and is waited for inside the event. If the update still
    // held the engine lock while telling its watchers, the look-up could not finish and the test
    // would hang.
    seen_inside = LookUp(another.Get(), u"魚", MakeComObject<RecordingLookup>());
  };
  watching->AddDictionaryWatcher(watcher.Get());
  const auto word = Word(u"魚", u"さかな", u"Noun", u"魚");
  EXPECT_EQ(Update(editor.Get(), user, nullptr, word.Get()), S_OK);
  // The word is found from inside the event, so it is already in the dictionary when watchers are
  // told of it.
  EXPECT_EQ(seen_inside.size(), 1u);
  EXPECT_EQ(watcher->events().size(), 1u);
}

}  // namespace
}  // namespace pellam::engine::dictionary
