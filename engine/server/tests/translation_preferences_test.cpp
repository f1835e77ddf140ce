// The preferences object through its COM interfaces: the table, the style
// record through IPersistStream and a compound file, clone, merge, validate,
// suffix tests and display names, also through proxies and from several
// threads at once.
#include "engine/server/translation_preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/style/style_record.h"
#include "common/testing/recording_error_sink.h"
#include "common/testing/test_streams.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/loopback_channel.h"
#include "platform/com/safearray.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_file.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using Names = std::vector<std::u16string>;

const CLSID kClsid = kEnginePairs[0].preferences_clsid;

// Fixture that gives each test its own preferences object, with an empty table, a change count of
// 0 and a clean dirty flag, and its own folder on disk. The helpers below go through the COM
// members, so expected counts in the tests include the puts made by Put.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineInterfaces();
    // The folder carries the running test's name, so tests do not see each other's files. It is
    // removed first because a name list or compound file left by an earlier run would otherwise
    // still be there.
    folder_ = fs::path(::testing::TempDir()) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    prefs_ = MakeComObject<TranslationPreferences>(JCtEngineProfile(), folder_);
  }

  // The ASSERT leaves just this helper, not the calling test, so a failed put is recorded and the
  // test goes on.
  void Put(std::u16string_view name, std::u16string_view value) {
    ASSERT_EQ(prefs_->put_Preference(Bstr(name).Get(), Bstr(value).Get()), S_OK);
  }
  // Expects the name to exist. A missing name answers E_INVALIDARG, so tests about missing names
  // call get_Preference themselves.
  std::u16string Get(std::u16string_view name) {
    Bstr value;
    EXPECT_EQ(prefs_->get_Preference(Bstr(name).Get(), value.Receive()), S_OK) << ToUtf8(name);
    return value.str();
  }
  // A null argument means the fixture's own object; a clone is counted by passing its interface.
  UINT Count(ITranslationPreferences2* p = nullptr) {
    UINT count = 0;
    EXPECT_EQ((p ? p : prefs_.Get())->get_ChangeCount(&count), S_OK);
    return count;
  }
  // Returns the style record as saved to a fresh memory stream. The default FALSE lets a test look
  // at the bytes without changing the dirty flag it may check next.
  Bytes Saved(BOOL clear_dirty = FALSE) {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
    EXPECT_EQ(prefs_->Save(stream.Get(), clear_dirty), S_OK);
    Bytes bytes;
    EXPECT_EQ(ReadStreamBytes(stream.Get(), &bytes), S_OK);
    return bytes;
  }
  // Hands back Load's result unchecked, since several tests feed it records that must be refused.
  HRESULT LoadBytes(const Bytes& bytes) {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(bytes, stream.GetAddressOf()), S_OK);
    return prefs_->Load(stream.Get());
  }

  fs::path folder_;
  ComPtr<TranslationPreferences> prefs_;
};

// Unpacks a one-dimensional, zero-based array of strings from a variant. A wrong type is recorded
// and yields an empty list before parray is touched, because that union member means nothing for
// another type. EXPECT is used throughout as ASSERT cannot stand in a function that returns a
// value.
Names Strings(const VARIANT& v, VARTYPE element) {
  Names out;
  EXPECT_EQ(v.vt, VT_ARRAY | element);
  if (v.vt != (VT_ARRAY | element)) return out;
  // Starts at -1 so that a failed bounds call cannot pass for a lower bound of 0.
  LONG lower = -1;
  EXPECT_EQ(SafeArrayGetLBound(v.parray, 1, &lower), S_OK);
  EXPECT_EQ(lower, 0);
  SafeArrayDataLock data(v.parray);
  for (BSTR s : data.Elements<BSTR>()) out.emplace_back(BstrView(s));
  return out;
}

// The refusals matter as much as the answers: IPersist is refused although IPersistStream derives
// from it, and the older ITranslationPreferences is refused as well.
TEST_F(PreferencesTest, AnswersExactlyItsInterfaces) {
  const std::pair<IID, HRESULT> cases[] = {
      {IID_IUnknown, S_OK},
      {IID_IDispatch, S_OK},
      {IID_ITranslationPreferences2, S_OK},
      {IID_IDictionaryNameInfo, S_OK},
      {IID_ISupportErrorInfo, S_OK},
      {IID_IPersistStorage, S_OK},
      {IID_IPersistStream, S_OK},
      {IID_IPersist, E_NOINTERFACE},
      {IID_IPersistStreamInit, E_NOINTERFACE},
      {IID_ITranslationPreferences, E_NOINTERFACE},
      {IID_ITranslationEngine3, E_NOINTERFACE},
  };
  for (const auto& [iid, expected] : cases) {
    ComPtr<IUnknown> face;
    EXPECT_EQ(prefs_->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf())), expected);
  }
  EXPECT_EQ(prefs_->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  ComPtr<IDispatch> dispatch;
  ComPtr<ITranslationPreferences2> primary;
  ASSERT_EQ(
      prefs_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf())),
      S_OK);
  ASSERT_EQ(dispatch.As(&primary), S_OK);
  // Both pointers must be the same address: the object's IDispatch is the base of its
  // ITranslationPreferences2, not that of some other interface it implements.
  EXPECT_EQ(static_cast<IDispatch*>(primary.Get()), dispatch.Get());

  EXPECT_EQ(prefs_->InterfaceSupportsErrorInfo(IID_ITranslationPreferences2), S_OK);
  EXPECT_EQ(prefs_->InterfaceSupportsErrorInfo(IID_IDictionaryNameInfo), S_FALSE);
  EXPECT_EQ(prefs_->InterfaceSupportsErrorInfo(IID_IPersistStream), S_FALSE);

  CLSID clsid{};
  EXPECT_EQ(prefs_->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, MakeGuid("9DBC6DD2-7BDC-42A8-88D5-B2405627E631"));
}

TEST_F(PreferencesTest, EachObjectHoldsTheServerForItsLife) {
  // Reads the server's process reference count without changing it. CoAddRefServerProcess returns
  // the count after adding one, so one is taken off, and the release undoes the addition.
  auto count = [] {
    const ULONG now = CoAddRefServerProcess() - 1;
    CoReleaseServerProcess();
    return now;
  };
  const ULONG before = count();
  ComPtr<IDispatch> clone;
  ASSERT_EQ(prefs_->Clone(clone.GetAddressOf()), S_OK);
  EXPECT_EQ(count(), before + 1);
  clone.reset();
  prefs_.reset();
  // Both the clone and the original are gone by now. With a starting count of 1, the clone makes
  // it 2 and the end leaves 0.
  EXPECT_EQ(count(), before - 1);
}

// The count moves when the table changes, not with each call. HTML=1 makes it 1 and the identical
// put leaves it there; SGML makes 2, clearing HTML 3, the first ClearAllPreferences 4, the second
// finds nothing to clear, and IncrementChangeCount makes 5 without touching the table.
TEST_F(PreferencesTest, PutGetClearAndTheChangeCount) {
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(prefs_->IsDirty(), S_FALSE);
  Bstr missing;
  EXPECT_EQ(prefs_->get_Preference(Bstr(u"HTML").Get(), missing.Receive()), E_INVALIDARG);
  // The out string must stay null on failure, so a caller has nothing to free.
  EXPECT_TRUE(missing.IsNull());

  Put(u"HTML", u"1");
  Put(u"HTML", u"1");
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(prefs_->IsDirty(), S_OK);
  Put(u"SGML", u"0");
  EXPECT_EQ(Get(u"HTML"), u"1");
  // Names are matched by case: "html" does not find "HTML", and the failed clear adds nothing to
  // the count.
  EXPECT_EQ(prefs_->ClearPreference(Bstr(u"html").Get()), E_INVALIDARG);
  EXPECT_EQ(prefs_->ClearPreference(Bstr(u"HTML").Get()), S_OK);
  EXPECT_EQ(Count(), 3u);

  Variant tags;
  EXPECT_EQ(prefs_->get_PreferenceTags(tags.get()), S_OK);
  EXPECT_EQ(Strings(*tags, VT_BSTR), Names{u"SGML"});
  EXPECT_EQ(prefs_->ClearAllPreferences(), S_OK);
  EXPECT_EQ(prefs_->ClearAllPreferences(), S_OK);
  EXPECT_EQ(Count(), 4u);
  EXPECT_EQ(prefs_->get_PreferenceTags(tags.Receive()), S_OK);
  EXPECT_EQ(Strings(*tags, VT_BSTR), Names{});
  EXPECT_EQ(prefs_->IncrementChangeCount(), S_OK);
  EXPECT_EQ(Count(), 5u);
}

// A null name is the same key as the empty string, and a null value is stored as an empty one. The
// four changes counted at the end are the entry created under the empty name, its new value "x",
// the entry "v", and the clearing of the empty name.
TEST_F(PreferencesTest, NullNamesAndValuesReadAsEmpty) {
  ASSERT_EQ(prefs_->put_Preference(nullptr, nullptr), S_OK);
  EXPECT_EQ(Get(u""), u"");
  ASSERT_EQ(prefs_->put_Preference(nullptr, Bstr(u"x").Get()), S_OK);
  Bstr value;
  ASSERT_EQ(prefs_->get_Preference(nullptr, value.Receive()), S_OK);
  EXPECT_EQ(value.str(), u"x");
  EXPECT_FALSE(value.IsNull());
  ASSERT_EQ(prefs_->put_Preference(Bstr(u"v").Get(), nullptr), S_OK);
  EXPECT_EQ(prefs_->get_Preference(Bstr(u"v").Get(), value.Receive()), S_OK);
  EXPECT_FALSE(value.IsNull()) << "an empty value comes back as an empty string";
  EXPECT_EQ(prefs_->ClearPreference(nullptr), S_OK);
  EXPECT_EQ(Count(), 4u);
}

TEST_F(PreferencesTest, TheDefaultStyleSavesItsEightEntriesInOrder) {
  prefs_ = TranslationPreferences::CreateDefault(JCtEngineProfile(), folder_);
  EXPECT_EQ(Count(), 8u);
  EXPECT_EQ(prefs_->IsDirty(), S_OK);
  const Bytes bytes = Saved();
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateMemoryStream(bytes, stream.GetAddressOf()), S_OK);
  Names order;
  // Entries come back in order of their character codes, not alphabetically: "HTML" precedes
  // "HandleInputEMailPrefixes" because 'T' sorts before 'a'.
  for (const auto& [name, value] : StyleRecord::Read(stream.Get())) order.push_back(name);
  EXPECT_EQ(order, (Names{u"Dictionary_0", u"Dictionary_1", u"Dictionary_2", u"Dictionary_3",
                          u"HTML", u"HandleInputEMailPrefixes", u"SGML", u"UseLearningFolder"}));
  // The size is 4 bytes for the count, 8 for the two lengths of each entry and 2 for each
  // character: 4 + 64 leaves 412 bytes, that is 206 characters of names and values. A changed
  // default name or value of another length shows up here.
  EXPECT_EQ(bytes.size(), 480u);
  ULARGE_INTEGER size{};
  EXPECT_EQ(prefs_->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, bytes.size());
}

TEST_F(PreferencesTest, SaveClearsDirtyOnlyWhenAskedAndLoadCountsAsAChange) {
  Put(u"HTML", u"1");
  // The record layout, little-endian: the number of entries (1), the name's length in characters
  // rather than bytes (4), "HTML" in UTF-16, the value's length (1), then "1". Strings have no
  // terminator, which makes 22 bytes.
  EXPECT_EQ(Saved(FALSE),
            (Bytes{1, 0, 0, 0, 4, 0, 0, 0, 'H', 0, 'T', 0, 'M', 0, 'L', 0, 1, 0, 0, 0, '1', 0}));
  EXPECT_EQ(prefs_->IsDirty(), S_OK);
  const Bytes record = Saved(TRUE);
  EXPECT_EQ(prefs_->IsDirty(), S_FALSE);
  EXPECT_EQ(Count(), 1u);

  // Four zero bytes are a valid record of no entries. Loading it replaces the table, so HTML is
  // gone afterwards, adds one to the count and marks the object dirty even though it now matches
  // what was read.
  EXPECT_EQ(LoadBytes({0, 0, 0, 0}), S_OK);
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(prefs_->IsDirty(), S_OK);
  Variant tags;
  EXPECT_EQ(prefs_->get_PreferenceTags(tags.get()), S_OK);
  EXPECT_EQ(Strings(*tags, VT_BSTR), Names{});

  EXPECT_EQ(LoadBytes(record), S_OK);
  EXPECT_EQ(Get(u"HTML"), u"1");
  EXPECT_EQ(Count(), 3u);
}

TEST_F(PreferencesTest, AFailedLoadLeavesTheObjectAsItWas) {
  Put(u"Keep", u"me");
  // Clears the dirty flag first, so that a failed load that marks the object dirty would be
  // noticed.
  Saved(TRUE);
  // Announces two entries, completes the first ("a" = "b") and breaks off inside the second name's
  // length. A loader that stored entries as it read them would leave "a" behind or lose "Keep";
  // the record must be read whole before the table is replaced.
  Bytes damaged{2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 'b', 0, 9};
  Bytes oversized{1, 0, 0, 0, 0x01, 0x90, 0x01, 0x00};  // 102401 units
  struct Case {
    const char* what;
    std::function<HRESULT()> load;
    HRESULT expected;
  };
  const Case cases[] = {
      {"null stream", [&] { return prefs_->Load(static_cast<IStream*>(nullptr)); },
       STG_E_INVALIDPOINTER},
      {"short record", [&] { return LoadBytes(damaged); }, STG_E_READFAULT},
      {"no count",
       [&] {
         return LoadBytes({1, 0});
       },
       STG_E_READFAULT},
      {"oversized text", [&] { return LoadBytes(oversized); }, STG_E_READFAULT},
      {"failing stream",
       [&] {
         // The stream supplies the entry count and then fails with its own code, which Load must
         // pass on rather than turn into STG_E_READFAULT.
         auto stream = MakeComObject<testing::FaultyStream>(Bytes{1, 0, 0, 0}, 4, STG_E_REVERTED);
         return prefs_->Load(stream.Get());
       },
       STG_E_REVERTED},
  };
  // The cases run one after another on the same object, so a trace left by one of them would also
  // fail those that follow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.load(), c.expected);
    EXPECT_EQ(Get(u"Keep"), u"me");
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(prefs_->IsDirty(), S_FALSE);
  }
}

TEST_F(PreferencesTest, SaveFailuresAndTheRealSizeOfLargeStyles) {
  // The cast picks the overload: Save and Load each exist for IStream and for IStorage, and a bare
  // nullptr would be ambiguous.
  EXPECT_EQ(prefs_->Save(static_cast<IStream*>(nullptr), TRUE), STG_E_INVALIDPOINTER);
  Put(u"Big", std::u16string(6000, u'x'));
  auto refusing = MakeComObject<testing::FaultyStream>(Bytes{}, 100, STG_E_MEDIUMFULL);
  EXPECT_EQ(prefs_->Save(refusing.Get(), TRUE), STG_E_MEDIUMFULL);
  // This stream takes part of the data and still reports S_OK. Save has to compare the bytes
  // written with those requested and turn the shortfall into STG_E_WRITEFAULT.
  auto short_writes = MakeComObject<testing::FaultyStream>(Bytes{}, 100, S_OK);
  EXPECT_EQ(prefs_->Save(short_writes.Get(), TRUE), STG_E_WRITEFAULT);
  EXPECT_EQ(prefs_->IsDirty(), S_OK) << "a failed save leaves the style dirty";

  ULARGE_INTEGER size{};
  EXPECT_EQ(prefs_->GetSizeMax(&size), S_OK);
  // Count, two lengths, then two bytes per character: 4 + 8 + 2 * 6003 = 12018. GetSizeMax must
  // follow the table, since a fixed answer of 10240 would be too small for this style.
  EXPECT_EQ(size.QuadPart, 4u + 8u + 2u * (3u + 6000u));
  EXPECT_GT(size.QuadPart, 10240u);
  EXPECT_EQ(Saved().size(), size.QuadPart);
  EXPECT_EQ(prefs_->GetSizeMax(nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(PreferencesTest, SavesIntoAndLoadsFromACompoundFile) {
  const std::u16string path = ToUtf16((folder_ / "style.cfb").string());
  Put(u"HTML", u"1");
  Put(u"名前", u"値");
  {
    // The scope closes the file before it is opened again below; it is held with
    // STGM_SHARE_EXCLUSIVE, so a second open would be refused while this one lasts.
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               storage.GetAddressOf()),
              S_OK);
    EXPECT_EQ(prefs_->Save(static_cast<IStorage*>(nullptr), TRUE), STG_E_INVALIDPOINTER);
    // For a storage the second argument is fSameAsLoad, not a request to clear the dirty flag, so
    // FALSE here does not keep the flag set.
    EXPECT_EQ(prefs_->Save(storage.Get(), FALSE), S_OK);
    EXPECT_EQ(prefs_->IsDirty(), S_FALSE) << "a storage save always clears the dirty flag";
    EXPECT_EQ(prefs_->SaveCompleted(storage.Get()), S_OK);
    EXPECT_EQ(prefs_->HandsOffStorage(), S_OK);
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  }
  // The table has not changed since the storage save, so the plain stream form must equal the
  // bytes kept in CONTENTS.
  const Bytes expected = Saved();
  {
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                             storage.GetAddressOf()),
              S_OK);
    ComPtr<IStream> contents;
    ASSERT_EQ(storage->OpenStream(u"CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                  contents.GetAddressOf()),
              S_OK);
    Bytes stored;
    ASSERT_EQ(ReadStreamBytes(contents.Get(), &stored), S_OK);
    EXPECT_EQ(stored, expected);
    // Must be released before Load: CONTENTS was opened exclusively, and the object could not open
    // it while this stream is alive.
    contents.reset();

    auto loaded = MakeComObject<TranslationPreferences>(JCtEngineProfile(), folder_);
    EXPECT_EQ(loaded->Load(storage.Get()), S_OK);
    Bstr value;
    EXPECT_EQ(loaded->get_Preference(Bstr(u"名前").Get(), value.Receive()), S_OK);
    EXPECT_EQ(value.str(), u"値");
    EXPECT_EQ(loaded->Load(static_cast<IStorage*>(nullptr)), STG_E_INVALIDPOINTER);
  }
}

TEST_F(PreferencesTest, InitNewCreatesAnEmptyContentsStreamAndLoadNeedsOne) {
  const std::u16string path = ToUtf16((folder_ / "new.cfb").string());
  ComPtr<IStorage> storage;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                             storage.GetAddressOf()),
            S_OK);
  // A new compound file has no CONTENTS stream yet, which is reported differently from one that
  // exists but is empty, as at the end of this test.
  EXPECT_EQ(prefs_->Load(storage.Get()), STG_E_FILENOTFOUND);
  Put(u"HTML", u"1");
  EXPECT_EQ(prefs_->InitNew(storage.Get()), S_OK);
  EXPECT_EQ(prefs_->IsDirty(), S_FALSE);
  EXPECT_EQ(Get(u"HTML"), u"1") << "the table is left as it is";
  ComPtr<IStream> contents;
  ASSERT_EQ(storage->OpenStream(u"CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                contents.GetAddressOf()),
            S_OK);
  Bytes stored;
  ASSERT_EQ(ReadStreamBytes(contents.Get(), &stored), S_OK);
  EXPECT_TRUE(stored.empty());
  contents.reset();
  // Even a style without entries needs its four-byte count, so zero bytes fail where a record of
  // four zero bytes would load.
  EXPECT_EQ(prefs_->Load(storage.Get()), STG_E_READFAULT) << "an empty stream holds no record";
}

TEST_F(PreferencesTest, CloneCopiesTheTableIntoAFreshObject) {
  Put(u"b", u"2");
  Put(u"a", u"1");
  Put(u"a", u"3");
  ComPtr<IDispatch> copy_dispatch;
  ASSERT_EQ(prefs_->Clone(copy_dispatch.GetAddressOf()), S_OK);
  EXPECT_EQ(prefs_->Clone(nullptr), E_INVALIDARG);
  ComPtr<ITranslationPreferences2> copy;
  ASSERT_EQ(copy_dispatch.As(&copy), S_OK);
  // The clone counts one change per entry copied, not the history of the original, which stands at
  // 3 after putting "a" twice.
  EXPECT_EQ(Count(copy.Get()), 2u);
  Variant tags;
  ASSERT_EQ(copy->get_PreferenceTags(tags.get()), S_OK);
  EXPECT_EQ(Strings(*tags, VT_BSTR), (Names{u"a", u"b"}));
  ASSERT_EQ(copy->put_Preference(Bstr(u"a").Get(), Bstr(u"changed").Get()), S_OK);
  EXPECT_EQ(Get(u"a"), u"3");

  auto empty = MakeComObject<TranslationPreferences>(JCtEngineProfile(), folder_);
  // copy_dispatch still holds the first clone, so it is released before the pointer is
  // overwritten. With no entries to copy, the new clone comes out clean.
  ASSERT_EQ(empty->Clone(copy_dispatch.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(copy_dispatch.As(&persist), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
}

TEST_F(PreferencesTest, MergeCopiesOnlyNamesThisObjectHolds) {
  auto source = MakeComObject<TranslationPreferences>(JCtEngineProfile(), folder_);
  ASSERT_EQ(source->put_Preference(Bstr(u"A").Get(), Bstr(u"from A").Get()), S_OK);
  ASSERT_EQ(source->put_Preference(Bstr(u"B").Get(), Bstr(u"from B").Get()), S_OK);
  Put(u"B", u"mine");
  Put(u"C", u"only mine");

  ComPtr<IDispatch> remote_source;  // the source as another apartment would hand it over
  // Through a proxy the source cannot be cast to the class, so the merge has to read it by way of
  // its interface.
  ASSERT_EQ(LoopbackChannel::Wrap(source->Identity(), IID_ITranslationPreferences2,
                                  reinterpret_cast<void**>(remote_source.GetAddressOf())),
            S_OK);
  EXPECT_EQ(prefs_->MergeInPreferences(remote_source.Get()), S_OK);
  EXPECT_EQ(Get(u"B"), u"from B");
  EXPECT_EQ(Get(u"C"), u"only mine");
  Bstr a;
  EXPECT_EQ(prefs_->get_Preference(Bstr(u"A").Get(), a.Receive()), E_INVALIDARG);
  // Two puts and one merged value: B changed, C has no counterpart in the source, and A is skipped
  // because this object does not hold it.
  EXPECT_EQ(Count(), 3u);

  EXPECT_EQ(prefs_->MergeInPreferences(nullptr), E_INVALIDARG);
  auto sink = MakeComObject<testing::RecordingErrorSink>();
  // The sink is a live COM object but offers no preferences interface, and is refused just like
  // null.
  EXPECT_EQ(prefs_->MergeInPreferences(sink.Get()), E_INVALIDARG);
  EXPECT_EQ(prefs_->MergeInPreferences(static_cast<ITranslationPreferences2*>(prefs_.Get())), S_OK)
      << "merging an object into itself changes nothing";
  EXPECT_EQ(Count(), 3u);
}

TEST_F(PreferencesTest, ValidateReportsTheFirstBadDictionaryOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    HRESULT expected;
    std::u16string reported;  // empty: no report
  };
  // No dictionary files are written for this test, so the verdict rests on the names alone, with
  // suffixes matched regardless of case (".TDJCT"). The walk goes from Dictionary_0 upwards and
  // stops at a missing or empty entry, so "bad.txt" is not reached in the third case; in the last
  // one the learning file ends it first.
  const Case cases[] = {
      {"no list", {}, S_OK, u""},
      {"default list",
       {{u"Dictionary_0", u"file:///_PellamUser.zdmjct"},
        {u"Dictionary_1", u"file:///User.zdujct"},
        {u"Dictionary_2", u"builtin://Halvorn J to Ct Dictionary.sdjct"},
        {u"Dictionary_3", u"file:///Med.TDJCT"}},
       S_OK,
       u""},
      {"list ends at the first empty entry",
       {{u"Dictionary_0", u"a.sdjct"}, {u"Dictionary_1", u""}, {u"Dictionary_2", u"bad.txt"}},
       S_OK,
       u""},
      {"learning file is no dictionary",
       {{u"Dictionary_0", u"a.sdjct"},
        {u"Dictionary_1", u"file:///User.lrnjct"},
        {u"Dictionary_2", u"bad.txt"}},
       E_FAIL,
       u"file:///User.lrnjct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prefs = MakeComObject<TranslationPreferences>(JCtEngineProfile(), folder_);
    for (const auto& [name, value] : c.entries) {
      ASSERT_EQ(prefs->put_Preference(Bstr(name).Get(), Bstr(value).Get()), S_OK);
    }
    auto sink = MakeComObject<testing::RecordingErrorSink>();
    EXPECT_EQ(prefs->Validate(sink.Get()), c.expected);
    const auto reports = sink->reports();
    if (c.reported.empty()) {
      EXPECT_TRUE(reports.empty());
    } else {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].severity, 3);
      EXPECT_EQ(reports[0].code, 2);
      EXPECT_EQ(BstrView(reports[0].arguments[0]->bstrVal), c.reported);
      EXPECT_EQ(reports[0].summary, u"Cannot open the dictionary '" + c.reported + u"'");
    }
    // Without a sink the result is the same; the report is optional, the verdict is not.
    EXPECT_EQ(prefs->Validate(nullptr), c.expected);
  }
}

// Validate can write to the table: a missing or empty HandleInputEMailPrefixes becomes "1", and
// the first fill is counted as a change. A value already there, such as "0", is kept and the count
// stays still.
TEST_F(PreferencesTest, ValidateFillsAnEmptyEMailPrefixSetting) {
  EXPECT_EQ(prefs_->Validate(nullptr), S_OK);
  EXPECT_EQ(Get(u"HandleInputEMailPrefixes"), u"1");
  EXPECT_EQ(Count(), 1u);
  Put(u"HandleInputEMailPrefixes", u"");
  EXPECT_EQ(prefs_->Validate(nullptr), S_OK);
  EXPECT_EQ(Get(u"HandleInputEMailPrefixes"), u"1");
  Put(u"HandleInputEMailPrefixes", u"0");
  const UINT before = Count();
  EXPECT_EQ(prefs_->Validate(nullptr), S_OK);
  EXPECT_EQ(Get(u"HandleInputEMailPrefixes"), u"0");
  EXPECT_EQ(Count(), before);
}

TEST_F(PreferencesTest, SuffixTestsAndTheListedSuffixes) {
  using Member = HRESULT (TranslationPreferences::*)(BSTR, LONG*);
  struct Case {
    Member member;
    std::u16string_view name;
    LONG expected;
  };
  // A bare suffix is enough for a match, case is ignored, and .zdmjct belongs to the TMA test, not
  // to the user one. The answer is 1 or 0, not VARIANT_TRUE.
  const Case cases[] = {
      {&TranslationPreferences::IsSystemDictionaryName, u".sdjct", 1},
      {&TranslationPreferences::IsSystemDictionaryName, u"file:///Med.tdjct", 0},
      {&TranslationPreferences::IsTechnicalDictionaryName, u"file:///Med.tdjct", 1},
      {&TranslationPreferences::IsUserDictionaryName, u"file:///User.ZDUJCT", 1},
      {&TranslationPreferences::IsUserDictionaryName, u"file:///User.zdmjct", 0},
      {&TranslationPreferences::IsTMADictionaryName, u"file:///_PellamUser.zdmjct", 1},
      {&TranslationPreferences::IsSEFDictionaryName, u"x.sdjct", 0},
      {&TranslationPreferences::IsPreEditDictionaryName, u"x.zdujct", 0},
      {&TranslationPreferences::IsPostEditDictionaryName, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    LONG valid = -1;
    // S_OK is expected even when the name does not match; the answer lies in the out value, preset
    // to -1 so that an unwritten one fails.
    EXPECT_EQ((prefs_.Get()->*c.member)(Bstr(c.name).Get(), &valid), S_OK);
    EXPECT_EQ(valid, c.expected);
  }
  // ValidateDictionary accepts .zdmjct although the suffixes listed below leave it out, so that
  // list is not the full set of valid ones.
  EXPECT_EQ(prefs_->ValidateDictionary(Bstr(u"file:///x.ZDMJCT").Get(), nullptr), S_OK);
  EXPECT_EQ(prefs_->ValidateDictionary(Bstr(u"file:///x.lrnjct").Get(), nullptr), E_FAIL);
  EXPECT_EQ(prefs_->ValidateDictionary(nullptr, nullptr), E_FAIL);
  Variant suffixes;
  ASSERT_EQ(prefs_->get_DictionarySuffixes(suffixes.get()), S_OK);
  EXPECT_EQ(Strings(*suffixes, VT_BSTR), (Names{u".sdjct", u".tdjct", u".zdujct"}));
}

TEST_F(PreferencesTest, DisplayNamesThroughTheObject) {
  // One line of the name list: file URL, tab, display name in Shift-JIS, whose four bytes are the
  // two characters 医学. The temporary stream closes at the end of the statement, so the file is
  // complete before the lookups. The object was made earlier, so it cannot have read the list on
  // construction.
  std::ofstream(folder_ / "TechDictsJCt.hninf", std::ios::binary)
      << "file:///Medical.tdjct\t\x88\xe3\x8a\x77\r\n";
  struct Case {
    HRESULT (TranslationPreferences::*member)(BSTR, BSTR, BSTR*);
    const char16_t* file;
    const char16_t* language;
    std::u16string expected;
  };
  // The file is looked up without regard to case, and with no language the name falls back to the
  // file name without folder and suffix. The system and TMA members give fixed names whatever the
  // file, even a null one.
  const Case cases[] = {
      {&TranslationPreferences::GetPrettyTechDictName, u"file:///medical.tdjct", u"Japanese",
       u"医学"},
      {&TranslationPreferences::GetPrettyTechDictName, u"file:///Medical.tdjct", nullptr,
       u"Medical"},
      {&TranslationPreferences::GetPrettyUserDictName, u"file:///User.zdujct", u"Japanese",
       u"User"},
      {&TranslationPreferences::GetPrettySystemDictName, nullptr, u"Japanese",
       u"Halvorn J to Ct システム辞書"},
      {&TranslationPreferences::GetPrettyUserTMAName, u"anything.zdmjct", u"japanese",
       u"User TMA File (Default)"},
      {&TranslationPreferences::GetPrettySEFDictName, u"C:\\d\\Rules.sef", u"Japanese", u"Rules"},
      {&TranslationPreferences::GetPrettyPreDictName, nullptr, nullptr, u""},
      {&TranslationPreferences::GetPrettyPostDictName, u"post.x", u"English", u"post"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.expected));
    // A null entry becomes a null BSTR rather than an empty string, so the members are tried with
    // arguments a caller left out.
    Bstr file = c.file ? Bstr(c.file) : Bstr();
    Bstr language = c.language ? Bstr(c.language) : Bstr();
    Bstr name;
    EXPECT_EQ((prefs_.Get()->*c.member)(file.Get(), language.Get(), name.Receive()), S_OK);
    EXPECT_EQ(name.str(), c.expected);
  }
}

TEST_F(PreferencesTest, LateBoundCallsThroughAProxy) {
  ComPtr<IDispatch> remote;
  ASSERT_EQ(LoopbackChannel::Wrap(prefs_->Identity(), IID_ITranslationPreferences2,
                                  reinterpret_cast<void**>(remote.GetAddressOf())),
            S_OK);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Preference")};
  DISPID id = 0;
  ASSERT_EQ(remote->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  // The new value stands first and the index "HTML" second, as Invoke takes its arguments in
  // reverse.
  Variant arguments[2] = {Variant(u"1"), Variant(u"HTML")};  // right to left
  // A property put must name its new value with DISPID_PROPERTYPUT. Named arguments come first in
  // the array, so this one refers to "1", while "HTML" stays positional.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{reinterpret_cast<VARIANT*>(arguments), &named, 2, 1};
  ASSERT_EQ(remote->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr,
                           nullptr, nullptr),
            S_OK);
  // Read from the object itself, not the proxy, to show that the call arrived there.
  EXPECT_EQ(Get(u"HTML"), u"1");

  ComPtr<ITranslationPreferences2> typed;
  ASSERT_EQ(remote.As(&typed), S_OK);
  ComPtr<IDispatch> clone;
  ASSERT_EQ(typed->Clone(clone.GetAddressOf()), S_OK);
  ComPtr<ITranslationPreferences2> clone_typed;
  // The clone comes back through the proxy as IDispatch and must still answer for the typed
  // interface.
  ASSERT_EQ(clone.As(&clone_typed), S_OK);
  Bstr value;
  ASSERT_EQ(clone_typed->get_Preference(Bstr(u"HTML").Get(), value.Receive()), S_OK);
  EXPECT_EQ(value.str(), u"1");
}

TEST_F(PreferencesTest, MembersMayRunOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([this, t] {
      const Bstr name(u"name" + ToUtf16(std::to_string(t)));
      for (int i = 0; i < kRounds; ++i) {
        // Each thread has a name of its own and each round a new value, so no put repeats the
        // stored value and each one must count.
        EXPECT_EQ(prefs_->put_Preference(name.Get(), Bstr(ToUtf16(std::to_string(i))).Get()), S_OK);
        Bstr value;
        EXPECT_EQ(prefs_->get_Preference(name.Get(), value.Receive()), S_OK);
        ComPtr<IStream> stream;
        EXPECT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
        EXPECT_EQ(prefs_->Save(stream.Get(), TRUE), S_OK);
        Variant tags;
        EXPECT_EQ(prefs_->get_PreferenceTags(tags.get()), S_OK);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads of 300 rounds give 1200; a lower figure means an increment was lost between threads.
  // The saves running alongside clear the dirty flag but must not touch the count.
  EXPECT_EQ(Count(), UINT{kThreads * kRounds});
  for (int t = 0; t < kThreads; ++t) {
    // The last round writes 299, and no other thread writes to that name.
    EXPECT_EQ(Get(u"name" + ToUtf16(std::to_string(t))), ToUtf16(std::to_string(kRounds - 1)));
  }
}

}  // namespace
}  // namespace pellam::engine
