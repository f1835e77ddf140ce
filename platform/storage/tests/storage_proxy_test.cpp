// Streams, storages, property sets and persistent objects used through
// proxies made from their descriptors (the loopback channel: call frames and
// stubs as between processes, without a transport).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/com/call_frame.h"
#include "platform/com/co_task_mem.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/loopback_channel.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_file.h"
#include "platform/storage/tests/cfb_fixture.h"
#include "platform/storage/tests/style_record.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using testing::GetStream;
using testing::kCreate;
using testing::kDocClass;
using testing::kRead;
using testing::kSubClass;
using testing::PropertyId;
using testing::PutStream;

// Wraps an object so that calls on the result pass through call frames and a stub before they
// reach it. The interface is picked by the template argument's own id. A failure is recorded
// without stopping the caller, and the pointer may then be null.
template <typename I>
ComPtr<I> Proxy(IUnknown* object) {
  ComPtr<I> proxy;
  EXPECT_EQ(LoopbackChannel::Wrap(object, I::kIid, reinterpret_cast<void**>(proxy.GetAddressOf())),
            S_OK);
  return proxy;
}

class StorageProxyTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, because proxies and stubs are built from the interface
  // descriptors.
  void SetUp() override { RegisterStorageIdl(); }
};

// The names an enumerator gives, fetching `batch` at a time.
std::vector<std::u16string> Names(IEnumSTATSTG* elements, ULONG batch) {
  std::vector<std::u16string> names;
  std::vector<STATSTG> got(batch);
  for (;;) {
    // The odd starting value shows up in the checks below if a call fails to set the count.
    ULONG fetched = 99;
    HRESULT hr = elements->Next(batch, got.data(), &fetched);
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE);
    // S_OK has to mean a full batch and nothing else, since the loop uses it to decide whether to
    // ask again.
    EXPECT_EQ(hr == S_OK, fetched == batch);
    for (ULONG i = 0; i < fetched; ++i) {
      names.emplace_back(got[i].pwcsName);
      // Each name came back as a separate allocation owned by the caller, also when it crossed a
      // proxy.
      CoTaskMemFree(got[i].pwcsName);
    }
    // When the count is a multiple of the batch, the end shows only on one more call: four names
    // fetched by fours take a full call and then an empty one.
    if (hr != S_OK) return names;
  }
}

// The sample tree of the other storage tests, written through a proxy of the
// root storage, is what the independent reader finds.
TEST_F(StorageProxyTest, WritesAFileThroughProxiesThatOlefileReads) {
  auto path = testing::TempDir() / "proxied.cfb";
  {
    // Declared before the proxy, so it is destroyed after it: the real storage outlives the proxy,
    // and the file is saved by the end of the scope.
    ComPtr<IStorage> file;
    ASSERT_EQ(StgCreateDocfile(ToUtf16(path.string()).c_str(), kCreate, 0, file.GetAddressOf()),
              S_OK);
    auto root = Proxy<IStorage>(file.Get());
    ASSERT_TRUE(root);
    ASSERT_EQ(root->SetClass(kDocClass), S_OK);
    PutStream(root.Get(), u"CONTENTS", {0, 1, 0, 2, 0xFF, 0, 0});
    std::vector<BYTE> big;
    // Has to match the byte pattern in testing::SampleTree, because the listing comparison below
    // depends on it.
    for (int i = 0; i < 5000; ++i) big.push_back(static_cast<BYTE>(i * 7));
    PutStream(root.Get(), u"訳語の辞書", big);
    PutStream(root.Get(), u"Empty", {});
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"Workspace", kCreate, 0, 0, sub.GetAddressOf()), S_OK);
    // This storage was returned by a call on a proxy, so the calls on it and on the streams
    // created in it cross the channel as well.
    ASSERT_EQ(sub->SetClass(kSubClass), S_OK);
    PutStream(sub.Get(), u"Inner", {'i', 0, 'n'});
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  EXPECT_EQ(testing::OlefileListing(path), testing::ExpectedListing(*testing::SampleTree(), 3));

  ComPtr<IStorage> file;
  // Opened again from disk, so the reads below cannot be served by the writer's objects.
  ASSERT_EQ(StgOpenStorage(ToUtf16(path.string()).c_str(), nullptr, kRead, nullptr, 0,
                           file.GetAddressOf()),
            S_OK);
  auto root = Proxy<IStorage>(file.Get());
  EXPECT_EQ(GetStream(root.Get(), u"contents"), (std::vector<BYTE>{0, 1, 0, 2, 0xFF, 0, 0}));
  EXPECT_EQ(GetStream(root.Get(), u"訳語の辞書").size(), 5000u);

  STATSTG stat{};
  ASSERT_EQ(root->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.clsid, kDocClass);
  // With STATFLAG_NONAME the null name must arrive as null and not as an empty string; it also
  // means there is nothing to free.
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(stat.type, STGTY_STORAGE);

  // Enumeration in batches larger, equal to and smaller than the count.
  for (ULONG batch : {1u, 3u, 4u, 10u}) {
    SCOPED_TRACE(batch);
    ComPtr<IEnumSTATSTG> elements;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, elements.GetAddressOf()), S_OK);
    // With four elements, a batch of 1 takes five calls, 3 takes two (3 + 1), 4 takes two (4 + 0)
    // and 10 takes one.
    auto names = Names(elements.Get(), batch);
    // Sorting keeps the check independent of directory order, which is tested elsewhere.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u"CONTENTS", u"Empty", u"Workspace", u"訳語の辞書"}));
  }
  ComPtr<IEnumSTATSTG> elements;
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, elements.GetAddressOf()), S_OK);
  STATSTG one{};
  // A null count pointer works here because one element was asked for, so S_OK alone says that it
  // was fetched.
  ASSERT_EQ(elements->Next(1, &one, nullptr), S_OK) << "one element may be fetched uncounted";
  CoTaskMemFree(one.pwcsName);

  // Streams read and seek through the proxy, and their clones are proxies too.
  ComPtr<IStream> s;
  ASSERT_EQ(root->OpenStream(u"CONTENTS", nullptr, kRead, 0, s.GetAddressOf()), S_OK);
  LARGE_INTEGER move{};
  // The stream has 7 bytes, so three back from the end is position 4, and the new position has to
  // travel back through the proxy.
  move.QuadPart = -3;
  ULARGE_INTEGER at{};
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 4u);
  BYTE tail[8] = {};
  ULONG read = 0;
  // Asking for 8 bytes with 3 left still succeeds; the count tells how many arrived. The fourth
  // byte compared below is the buffer's own initial zero.
  ASSERT_EQ(s->Read(tail, sizeof tail, &read), S_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::vector<BYTE>(tail, tail + 4), (std::vector<BYTE>{0xFF, 0, 0, 0}));
  ComPtr<IStream> clone;
  ASSERT_EQ(s->Clone(clone.GetAddressOf()), S_OK);
  // The clone answers for the same stream: its stored name, and its full size of 7 whatever the
  // seek position.
  ASSERT_EQ(clone->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"CONTENTS");
  EXPECT_EQ(stat.cbSize.QuadPart, 7u);
  CoTaskMemFree(stat.pwcsName);
}

// Name lists, GUID lists and optional pointers cross intact: CopyTo skips
// what its exclusions name, OpenStorage refuses a list it does not support,
// SetElementTimes takes null times.
TEST_F(StorageProxyTest, CarriesNameListsGuidListsAndNullPointers) {
  ComPtr<IStorage> source_file, target_file;
  // A null name creates a temporary file that goes away on release, so the test leaves nothing
  // behind.
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, source_file.GetAddressOf()), S_OK);
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, target_file.GetAddressOf()), S_OK);
  auto source = Proxy<IStorage>(source_file.Get());
  auto target = Proxy<IStorage>(target_file.Get());
  PutStream(source.Get(), u"Keep", {1});
  PutStream(source.Get(), u"Skip", {2});
  PutStream(source.Get(), u"Also", {3});
  ComPtr<IStorage> sub;
  ASSERT_EQ(source->CreateStorage(u"Folder", kCreate, 0, 0, sub.GetAddressOf()), S_OK);

  OLECHAR skip[] = u"skip";
  OLECHAR also[] = u"ALSO";
  // Such a list has no count; the null at its end is what stops the walk, on both sides of the
  // channel. The names differ in case from the streams they exclude.
  OLECHAR* exclude[] = {skip, also, nullptr};
  // Excluding the storage interface leaves out substorages, so Folder stays behind while the name
  // list removes two streams.
  const IID no_storages[] = {IID_IStorage};
  // The target is a proxy too, so an interface pointer crosses as an argument along with both
  // lists.
  ASSERT_EQ(source->CopyTo(1, no_storages, exclude, target.Get()), S_OK);
  ComPtr<IEnumSTATSTG> elements;
  ASSERT_EQ(target->EnumElements(0, nullptr, 0, elements.GetAddressOf()), S_OK);
  // One of the source's four elements survives the exclusions: Skip and Also go by name, Folder by
  // interface.
  EXPECT_EQ(Names(elements.Get(), 8), std::vector<std::u16string>{u"Keep"});
  EXPECT_EQ(source->CopyTo(1, nullptr, nullptr, target.Get()), STG_E_INVALIDPOINTER)
      << "a count without its list";

  ComPtr<IStorage> opened;
  // The same list is well formed, so it crosses intact and it is the storage that refuses it.
  // Without a list, the same call succeeds below.
  EXPECT_EQ(source->OpenStorage(u"Folder", nullptr, kRead, exclude, 0, opened.GetAddressOf()),
            STG_E_INVALIDPARAMETER);
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(source->OpenStorage(u"Folder", nullptr, kRead, nullptr, 0, opened.GetAddressOf()),
            S_OK);

  HRESULT times = source->SetElementTimes(u"Keep", nullptr, nullptr, nullptr);
  // Either answer shows that the null times reached the storage; whether it can set times is not
  // the point here.
  EXPECT_TRUE(times == S_OK || times == STG_E_UNIMPLEMENTEDFUNCTION) << std::hex << times;
}

TEST_F(StorageProxyTest, ErrorsComeBackUnchanged) {
  ComPtr<IStorage> file;
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, file.GetAddressOf()), S_OK);
  auto root = Proxy<IStorage>(file.Get());
  PutStream(root.Get(), u"Taken", {1});
  // These are refusals the storage also gives when called directly. The third name has 34
  // characters against a limit of 31, and the last clashes with Taken once case is ignored.
  const struct {
    const char16_t* name;
    HRESULT want;
  } cases[] = {
      {u"a/b", STG_E_INVALIDNAME},
      {u"a!b", STG_E_INVALIDNAME},
      {u"0123456789012345678901234567890123", STG_E_INVALIDNAME},
      {u"TAKEN", STG_E_FILEALREADYEXISTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    ComPtr<IStream> s;
    EXPECT_EQ(
        root->CreateStream(c.name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.GetAddressOf()),
        c.want);
    // After an error the out pointer must be null and not a proxy for nothing.
    EXPECT_EQ(s, nullptr);
  }
  ComPtr<IStream> s;
  EXPECT_EQ(root->OpenStream(u"Missing", nullptr, kRead, 0, s.GetAddressOf()), STG_E_FILENOTFOUND);
}

// The summary-information set through proxies of the storage and of the
// property storage: string, number and time values, enumeration, names.
TEST_F(StorageProxyTest, PropertySetsWorkThroughProxies) {
  ComPtr<IStorage> file;
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, file.GetAddressOf()), S_OK);
  auto root = Proxy<IStorage>(file.Get());
  ComPtr<IPropertySetStorage> sets;
  // Asking the proxy for another interface has to give a proxy for that one in turn.
  ASSERT_EQ(root.As(&sets), S_OK);
  ComPtr<IPropertyStorage> props;
  ASSERT_EQ(sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_DEFAULT, kCreate,
                         props.GetAddressOf()),
            S_OK);

  OLECHAR title[] = u"翻訳の手引き";
  char author[] = "Kenji";
  const PROPSPEC keys[] = {PropertyId(PIDSI_TITLE), PropertyId(PIDSI_AUTHOR),
                           PropertyId(PIDSI_PAGECOUNT), PropertyId(PIDSI_LASTSAVE_DTM)};
  PROPVARIANT values[4];
  // Every entry is set to empty first, so the type and value filled in below are the only content
  // that gets packed.
  for (auto& v : values) PropVariantInit(&v);
  values[0].vt = VT_LPWSTR;
  // The values point at local arrays that stay the caller's, so this input array must not be
  // cleared after the write.
  values[0].pwszVal = title;
  values[1].vt = VT_LPSTR;
  values[1].pszVal = author;
  values[2].vt = VT_I4;
  values[2].lVal = 42;
  values[3].vt = VT_FILETIME;
  // The halves are different bit patterns, so swapping or truncating one would be noticed.
  values[3].filetime = FILETIME{0x89ABCDEF, 0x01D9A5B3};
  ASSERT_EQ(props->WriteMultiple(4, keys, values, PID_FIRST_USABLE), S_OK);
  ASSERT_EQ(props->Commit(STGC_DEFAULT), S_OK);

  // Left uninitialized, because the call fills each entry.
  PROPVARIANT back[4];
  ASSERT_EQ(props->ReadMultiple(4, keys, back), S_OK);
  ASSERT_EQ(back[0].vt, VT_LPWSTR);
  EXPECT_EQ(std::u16string(back[0].pwszVal), title);
  ASSERT_EQ(back[1].vt, VT_LPSTR);
  EXPECT_STREQ(back[1].pszVal, author);
  EXPECT_EQ(back[2].vt, VT_I4);
  EXPECT_EQ(back[2].lVal, 42);
  EXPECT_EQ(back[3].vt, VT_FILETIME);
  EXPECT_EQ(back[3].filetime.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(back[3].filetime.dwHighDateTime, 0x01D9A5B3u);
  // The strings that were read are new allocations owned by the caller, and this frees them
  // together with the array's other contents.
  FreePropVariantArray(4, back);

  ComPtr<IEnumSTATPROPSTG> listed;
  ASSERT_EQ(props->Enum(listed.GetAddressOf()), S_OK);
  STATPROPSTG items[8];
  ULONG fetched = 0;
  EXPECT_EQ(listed->Next(8, items, &fetched), S_FALSE);
  std::vector<PROPID> ids;
  for (ULONG i = 0; i < fetched; ++i) {
    ids.push_back(items[i].propid);
    // These properties have no names, so the pointer may be null, which CoTaskMemFree accepts.
    CoTaskMemFree(items[i].lpwstrName);
  }
  std::sort(ids.begin(), ids.end());
  // In ascending order the ids are title, author, last save time and page count, although the page
  // count was written before the time.
  EXPECT_EQ(ids,
            (std::vector<PROPID>{PIDSI_TITLE, PIDSI_AUTHOR, PIDSI_LASTSAVE_DTM, PIDSI_PAGECOUNT}));

  const PROPID asked[] = {PIDSI_TITLE, PIDSI_AUTHOR};
  // Filled with valid pointers so that the null checks prove the call overwrote them. They point
  // at a local array and must not be freed.
  LPOLESTR names[2] = {title, title};
  EXPECT_EQ(props->ReadPropertyNames(2, asked, names), S_FALSE);
  EXPECT_EQ(names[0], nullptr);
  EXPECT_EQ(names[1], nullptr);

  STATPROPSETSTG stat{};
  ASSERT_EQ(props->Stat(&stat), S_OK);
  EXPECT_EQ(stat.fmtid, FMTID_SummaryInformation);

  // A named specifier crosses with its name; the set refuses names.
  OLECHAR name[] = u"Custom";
  PROPSPEC named{};
  named.ulKind = PRSPEC_LPWSTR;
  named.lpwstr = name;
  PROPVARIANT one;
  PropVariantInit(&one);
  HRESULT hr = props->ReadMultiple(1, &named, &one);
  // A refusal and a "not found" both pass; what matters is that the name crosses and the value
  // stays empty.
  EXPECT_TRUE(FAILED(hr) || hr == S_FALSE) << std::hex << hr;
  EXPECT_EQ(one.vt, VT_EMPTY);

  // A value of a type that cannot travel is refused by the proxy.
  PROPVARIANT odd;
  PropVariantInit(&odd);
  odd.vt = VT_DISPATCH;
  const PROPSPEC comments = PropertyId(PIDSI_COMMENTS);
  EXPECT_TRUE(FAILED(props->WriteMultiple(1, &comments, &odd, PID_FIRST_USABLE)));
  // A count of one without specifiers is refused as a null pointer.
  EXPECT_EQ(props->WriteMultiple(1, nullptr, values, PID_FIRST_USABLE), E_POINTER);
}

// A persistent object of a "server" saves into, and loads from, a stream
// and a storage of its "client"; every call between them goes through
// proxies, the object's calls on the client's stream included.
TEST_F(StorageProxyTest, AnObjectSavesIntoAndLoadsFromItsCallersStream) {
  auto server = MakeComObject<testing::StyleRecord>();
  server->data = {'s', 't', 0, 'y', 0xFF, 'e'};
  // The proxy is made from the object's identity, while the test keeps direct access to its data
  // to compare afterwards.
  auto persist = Proxy<IPersistStream>(server->Identity());
  ASSERT_TRUE(persist);

  CLSID clsid{};
  ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, testing::kStyleRecordClass);
  ULARGE_INTEGER size{};
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  // Four bytes of length and the six data bytes make 10, which matches the layout checked after
  // the save.
  EXPECT_EQ(size.QuadPart, 10u);

  ComPtr<IStream> mine;
  ASSERT_EQ(CreateMemoryStream(mine.GetAddressOf()), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  // TRUE tells the object to treat itself as saved, so the dirty check changes from S_OK to
  // S_FALSE.
  ASSERT_EQ(persist->Save(mine.Get(), TRUE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  std::vector<BYTE> bytes;
  ASSERT_EQ(ReadStreamBytes(mine.Get(), &bytes), S_OK);
  EXPECT_EQ(bytes, (std::vector<BYTE>{6, 0, 0, 0, 's', 't', 0, 'y', 0xFF, 'e'}));

  auto fresh = MakeComObject<testing::StyleRecord>();
  auto loader = Proxy<IPersistStream>(fresh->Identity());
  LARGE_INTEGER start{};
  // Load reads from the current position, so the stream has to be wound back first.
  ASSERT_EQ(mine->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(loader->Load(mine.Get()), S_OK);
  EXPECT_EQ(fresh->data, server->data);
  // The first load consumed the whole record and left the position at its end, so a second finds
  // no length to read.
  EXPECT_EQ(loader->Load(mine.Get()), STG_E_READFAULT) << "nothing left to read";
  EXPECT_EQ(loader->Save(nullptr, FALSE), E_POINTER);

  // The same through a storage: the object creates its stream in ours.
  ComPtr<IStorage> storage;
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, storage.GetAddressOf()), S_OK);
  auto persist_storage = Proxy<IPersistStorage>(server->Identity());
  ASSERT_EQ(persist_storage->Save(storage.Get(), FALSE), S_OK);
  // The stream made inside the storage holds the same bytes as the one saved directly.
  EXPECT_EQ(GetStream(storage.Get(), u"Style"), bytes);
  ComPtr<IPropertySetStorage> sets;
  ASSERT_EQ(storage.As(&sets), S_OK);
  ComPtr<IPropertyStorage> summary;
  ASSERT_EQ(sets->Open(FMTID_SummaryInformation, kRead, summary.GetAddressOf()), S_OK);
  const PROPSPEC title = PropertyId(PIDSI_TITLE);
  PROPVARIANT value;
  ASSERT_EQ(summary->ReadMultiple(1, &title, &value), S_OK);
  ASSERT_EQ(value.vt, VT_LPWSTR);
  // The object also wrote its title into the caller's summary set, so property calls made by the
  // object reach the storage as well.
  EXPECT_EQ(std::u16string(value.pwszVal), testing::kStyleRecordTitle);
  PropVariantClear(&value);
  STATSTG stat{};
  ASSERT_EQ(storage->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.clsid, testing::kStyleRecordClass);
  // Emptied so that the comparison below cannot pass on data left from the stream load.
  fresh->data.clear();
  ASSERT_EQ(Proxy<IPersistStorage>(fresh->Identity())->Load(storage.Get()), S_OK);
  EXPECT_EQ(fresh->data, server->data);
}

// A peer that sends malformed frames gets an error from the stub's checks
// (or from unpacking), never a read past what it sent.
TEST_F(StorageProxyTest, StubsRefuseMalformedFrames) {
  ComPtr<IStorage> file;
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, file.GetAddressOf()), S_OK);
  ComPtr<IPropertySetStorage> sets;
  ASSERT_EQ(file.As(&sets), S_OK);
  ComPtr<IPropertyStorage> props;
  ASSERT_EQ(sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_DEFAULT, kCreate,
                         props.GetAddressOf()),
            S_OK);

  // WriteMultiple(cpspec, rgpspec, rgpropvar, propidNameFirst)
  const InterfaceDescriptor& itf = DescriptorOf<IPropertyStorage>();
  // Members are counted without the three of IUnknown, so 0 is ReadMultiple and 1 is
  // WriteMultiple.
  const MemberDescriptor& write = itf.members[1];
  auto good_key = [](VARIANT& slot) { records::Pack(PropertyId(PIDSI_PAGECOUNT), slot); };
  auto good_value = [](VARIANT& slot) {
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 7;
    records::Pack(v, slot);
  };
  // Makes the slot a vector of n elements and fills each with the same function, so the real
  // length can be chosen apart from the count sent in slot 0.
  auto vector_of = [](VARIANT& slot, ULONG n, const std::function<void(VARIANT&)>& fill) {
    VARIANT* e = PrepareVector(slot, n);
    for (ULONG k = 0; k < n; ++k) fill(e[k]);
  };
  // The first row proves that the frame is otherwise right; each later row spoils one thing, so
  // its error can be put down to that. The second row, for example, counts 2 but sends one
  // specifier, and the stub stops at the index that is not there.
  const struct {
    const char* what;
    ULONG count;
    std::function<void(VARIANT&)> keys;
    std::function<void(VARIANT&)> values;
    HRESULT want;
  } cases[] = {
      {"well formed", 1, [&](VARIANT& s) { vector_of(s, 1, good_key); },
       [&](VARIANT& s) { vector_of(s, 1, good_value); }, S_OK},
      {"fewer specifiers than counted", 2, [&](VARIANT& s) { vector_of(s, 1, good_key); },
       [&](VARIANT& s) { vector_of(s, 2, good_value); }, DISP_E_BADINDEX},
      {"a specifier that is not a record", 1,
       [&](VARIANT& s) {
         vector_of(s, 1, [](VARIANT& e) {
           e.vt = VT_I4;
           e.lVal = 2;
         });
       },
       [&](VARIANT& s) { vector_of(s, 1, good_value); }, DISP_E_TYPEMISMATCH},
      {"no list where one is required", 1, [](VARIANT& s) { s.vt = VT_NULL; },
       [&](VARIANT& s) { vector_of(s, 1, good_value); }, DISP_E_TYPEMISMATCH},
      {"a string value holding a number", 1, [&](VARIANT& s) { vector_of(s, 1, good_key); },
       [&](VARIANT& s) {
         vector_of(s, 1, [](VARIANT& e) {
           // A value travels as a record of its type and its content. Here the type promises a
           // wide string and the content is the number 1234, which must be refused and not used as
           // a string.
           VARIANT* f = PrepareRecord(e, 2);
           f[0].vt = VT_UI2;
           f[0].uiVal = VT_LPWSTR;
           f[1].vt = VT_I4;
           f[1].lVal = 1234;
         });
       },
       E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new frame for each case keeps one row's slots from leaking into the next.
    CallFrame f(itf, write);
    f.Slot(0).vt = VT_UI4;
    f.Slot(0).ulVal = c.count;
    c.keys(f.Slot(1));
    c.values(f.Slot(2));
    f.Slot(3).vt = VT_UI4;
    f.Slot(3).ulVal = PID_FIRST_USABLE;
    EXPECT_EQ(InvokeStub(props.Get(), f), c.want);
  }

  // SetElementTimes takes null times; OpenStorage's name list must hold names.
  const InterfaceDescriptor& storage = DescriptorOf<IStorage>();
  // Counting from CreateStream as 0, member 11 is SetElementTimes and member 3, used below, is
  // OpenStorage. Reordering the descriptor would silently aim these frames at other methods.
  CallFrame times(storage, storage.members[11]);
  PutWideString(times.Slot(0), u"Nothing");
  for (int k = 1; k <= 3; ++k) times.Slot(k).vt = VT_NULL;
  // No element has this name, so the call itself may fail. The check is just that null times are
  // not taken for a wrong type.
  EXPECT_NE(InvokeStub(file.Get(), times), DISP_E_TYPEMISMATCH);
  CallFrame open(storage, storage.members[3]);
  PutWideString(open.Slot(0), u"Sub");
  open.Slot(2).vt = VT_UI4;
  // The list has the right shape but holds a number where a name belongs, so the stub has to check
  // the elements and not just the vector.
  vector_of(open.Slot(3), 1, [](VARIANT& e) {
    e.vt = VT_I4;
    e.lVal = 0;
  });
  open.Slot(4).vt = VT_UI4;
  EXPECT_EQ(InvokeStub(file.Get(), open), DISP_E_TYPEMISMATCH);
}

}  // namespace
}  // namespace pellam
