// A client keeps a style in its own memory stream and its own compound file
// through the persistence interfaces of a preferences object it reaches
// through proxies: every call, and every call the object makes back on the
// client's stream or storage, crosses a channel.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/server/translation_preferences.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/loopback_channel.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_file.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

namespace fs = std::filesystem;

// Asks the loopback channel for a proxy to the object's interface I. The check is an EXPECT
// because a function that returns a value cannot use ASSERT, so a failed wrap is recorded and the
// test runs on.
template <typename I>
ComPtr<I> ProxyOf(IUnknown* object) {
  ComPtr<I> proxy;
  EXPECT_EQ(LoopbackChannel::Wrap(object, I::kIid, reinterpret_cast<void**>(proxy.GetAddressOf())),
            S_OK);
  return proxy;
}

// Holds one style object and three interfaces to it. The tests call only through the proxies;
// server_object_ is there to be wrapped and to own the object.
class PreferencesProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineInterfaces();
    RegisterStorageIdl();
    folder_ = fs::path(::testing::TempDir()) / "proxy";
    fs::create_directories(folder_);
    server_object_ = TranslationPreferences::CreateDefault(JCtEngineProfile(), folder_);
    style_ = ProxyOf<ITranslationPreferences2>(server_object_->Identity());
    ASSERT_EQ(style_->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
    // A long value under a name outside ASCII, so that both the length and the encoding have to
    // survive each trip.
    ASSERT_EQ(style_->put_Preference(Bstr(u"名前").Get(), Bstr(std::u16string(3000, u'v')).Get()),
              S_OK);
    // Both persistence interfaces are asked of the proxy, not of server_object_, so their calls
    // cross the channel too.
    ASSERT_EQ(style_.As(&stream_face_), S_OK);
    ASSERT_EQ(style_.As(&storage_face_), S_OK);
  }

  std::u16string Value(ITranslationPreferences2* style, std::u16string_view name) {
    Bstr value;
    EXPECT_EQ(style->get_Preference(Bstr(name).Get(), value.Receive()), S_OK);
    return value.str();
  }

  fs::path folder_;
  ComPtr<TranslationPreferences> server_object_;
  ComPtr<ITranslationPreferences2> style_;
  ComPtr<IPersistStream> stream_face_;
  ComPtr<IPersistStorage> storage_face_;
};

TEST_F(PreferencesProxyTest, SavesIntoAndLoadsFromTheClientsMemoryStream) {
  ULARGE_INTEGER size{};
  ASSERT_EQ(stream_face_->GetSizeMax(&size), S_OK);
  ComPtr<IStream> mine;
  ASSERT_EQ(CreateMemoryStream(mine.GetAddressOf()), S_OK);
  ASSERT_EQ(stream_face_->Save(mine.Get(), TRUE), S_OK);
  // Save was given TRUE for its clear-dirty argument, so the style counts as unchanged afterwards.
  EXPECT_EQ(stream_face_->IsDirty(), S_FALSE);
  std::vector<BYTE> bytes;
  ASSERT_EQ(ReadStreamBytes(mine.Get(), &bytes), S_OK);
  // The size was asked for before the save and must be exact here, not just an upper bound.
  EXPECT_EQ(bytes.size(), size.QuadPart);

  auto other_object = MakeComObject<TranslationPreferences>(JCtEngineProfile(), folder_);
  auto other = ProxyOf<IPersistStream>(other_object->Identity());
  LARGE_INTEGER start{};
  // Load reads from the current position, so the stream has to go back to its start first.
  ASSERT_EQ(mine->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(other->Load(mine.Get()), S_OK);
  ComPtr<ITranslationPreferences2> loaded;
  ASSERT_EQ(other.As(&loaded), S_OK);
  EXPECT_EQ(Value(loaded.Get(), u"HTML"), u"1");
  EXPECT_EQ(Value(loaded.Get(), u"名前"), std::u16string(3000, u'v'));
  // SetUp never puts Dictionary_2: it belongs to the default style.
  EXPECT_EQ(Value(loaded.Get(), u"Dictionary_2"), u"builtin://Halvorn J to Ct Dictionary.sdjct");

  // One byte short of a full record: the load fails, and the values loaded before stay in place.
  std::vector<BYTE> short_record(bytes.begin(), bytes.end() - 1);
  ComPtr<IStream> damaged;
  ASSERT_EQ(CreateMemoryStream(short_record, damaged.GetAddressOf()), S_OK);
  EXPECT_EQ(other->Load(damaged.Get()), STG_E_READFAULT);
  EXPECT_EQ(Value(loaded.Get(), u"HTML"), u"1");
}

TEST_F(PreferencesProxyTest, SavesIntoAndLoadsFromTheClientsCompoundFile) {
  const std::u16string path = ToUtf16((folder_ / "style.cfb").string());
  {
    // This inner scope releases the storage before the file is opened again, which the exclusive
    // share mode requires.
    ComPtr<IStorage> mine;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               mine.GetAddressOf()),
              S_OK);
    // FALSE says that this is not the storage the object was loaded from. SaveCompleted then ends
    // the save, and Commit is the client's own step.
    ASSERT_EQ(storage_face_->Save(mine.Get(), FALSE), S_OK);
    ASSERT_EQ(storage_face_->SaveCompleted(mine.Get()), S_OK);
    ASSERT_EQ(mine->Commit(STGC_DEFAULT), S_OK);
  }
  ComPtr<IStorage> mine;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                           mine.GetAddressOf()),
            S_OK);
  auto other_object = MakeComObject<TranslationPreferences>(JCtEngineProfile(), folder_);
  auto other = ProxyOf<IPersistStorage>(other_object->Identity());
  ASSERT_EQ(other->Load(mine.Get()), S_OK);
  ComPtr<ITranslationPreferences2> loaded;
  ASSERT_EQ(other.As(&loaded), S_OK);
  EXPECT_EQ(Value(loaded.Get(), u"名前"), std::u16string(3000, u'v'));
  UINT count = 0;
  ASSERT_EQ(loaded->get_ChangeCount(&count), S_OK);
  // The whole load counts as one change, however many values it brought in.
  EXPECT_EQ(count, 1u);
}

}  // namespace
}  // namespace pellam::engine
