/*
 * Stores one fixed set of document properties in compound files, reads it back through the same
 * interfaces and through Python's olefile, and feeds damaged bytes to the set parser. The table
 * behind Summary is the shared source of truth: WriteSummary stores its rows, and the tests
 * compare what they read against the same rows or their count. The PropertyStorageTest cases go
 * from a docfile to IPropertySetStorage and then to IPropertyStorage, while the PropertySetTest
 * cases work on serialized bytes without a file. Values built by the small PROPVARIANT helpers are
 * borrowed, whereas strings that come back from ReadMultiple have to be cleared.
 */
#include "platform/storage/property_storage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/com/co_task_mem.h"
#include "platform/com/com_ptr.h"
#include "platform/storage/property_set.h"
#include "platform/storage/storage_error.h"
#include "platform/storage/storage_file.h"
#include "platform/storage/tests/cfb_fixture.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using testing::kCreate;
using testing::kRead;
using testing::PropertyId;

// The two halves differ and neither is zero, so a lost or swapped half shows up in ExpectSame.
constexpr FILETIME kCreated{0x12345678, 0x01D9ABCD};
// FILETIME counts units of 100 ns: 600000000 / 10000000 = 60, the number olefile is expected to
// print.
constexpr FILETIME kEditTime{600000000, 0};  // one minute

// A PROPVARIANT that owns nothing (strings point at literals).
PROPVARIANT Text(const char* utf8) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_LPSTR;
  // The cast only fits the field's type. PropVariantClear on such a value would pass a literal to
  // the task allocator's free, so the tests clear just what ReadMultiple returned.
  v.pszVal = const_cast<char*>(utf8);
  return v;
}
PROPVARIANT WideText(const char16_t* text) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_LPWSTR;
  v.pwszVal = const_cast<char16_t*>(text);
  return v;
}
PROPVARIANT Long(LONG n) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}
PROPVARIANT Time(FILETIME t) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_FILETIME;
  v.filetime = t;
  return v;
}

struct Expected {
  PROPID id;
  PROPVARIANT value;
};

const Expected& Summary(std::size_t i);
// This also sizes the array in Summary. A row too many fails to compile, but a row too few leaves
// a zeroed entry at the end, so change the number and the rows together.
constexpr std::size_t kSummaryCount = 14;
// The table is built on the first call, because PropVariantInit runs at run time, and then lives
// until the program ends, so the returned references stay valid. The index is not checked; callers
// stay below kSummaryCount.
const Expected& Summary(std::size_t i) {
  static const Expected all[kSummaryCount] = {
      {PIDSI_TITLE, Text("Workspace 7")},
      {PIDSI_SUBJECT, Text("技術文書の翻訳")},
      {PIDSI_AUTHOR, WideText(u"山田 太郎")},
      {PIDSI_KEYWORDS, Text("patent; chemistry")},
      {PIDSI_COMMENTS, Text("")},
      {PIDSI_TEMPLATE, Text("Normal")},
      {PIDSI_LASTAUTHOR, Text("batch")},
      {PIDSI_REVNUMBER, Text("3")},
      {PIDSI_APPNAME, Text("Pellam")},
      {PIDSI_CREATE_DTM, Time(kCreated)},
      {PIDSI_EDITTIME, Time(kEditTime)},
      {PIDSI_PAGECOUNT, Long(12)},
      {PIDSI_WORDCOUNT, Long(3456)},
      {PIDSI_CHARCOUNT, Long(98765)},
  };
  return all[i];
}

// The type is compared first because it decides which union member may be read. The fatal
// assertion leaves this helper alone, so the calling loop goes on to the next property. A type
// without a case here is compared by its tag only.
void ExpectSame(const PROPVARIANT& want, const PROPVARIANT& got, PROPID id) {
  SCOPED_TRACE(id);
  ASSERT_EQ(got.vt, want.vt);
  switch (want.vt) {
    case VT_LPSTR:
      EXPECT_STREQ(got.pszVal, want.pszVal);
      break;
    case VT_LPWSTR:
      // EXPECT_STREQ has no char16_t form; comparing the bare pointers would test addresses, not
      // text.
      EXPECT_EQ(std::u16string(got.pwszVal), std::u16string(want.pwszVal));
      break;
    case VT_I4:
      EXPECT_EQ(got.lVal, want.lVal);
      break;
    case VT_FILETIME:
      EXPECT_EQ(got.filetime.dwLowDateTime, want.filetime.dwLowDateTime);
      EXPECT_EQ(got.filetime.dwHighDateTime, want.filetime.dwHighDateTime);
      break;
  }
}

// A failed assertion returns from this helper but not from the test that called it. The set is
// committed here, while the root storage is left to the caller, who must commit or release it
// before the file is read elsewhere.
void WriteSummary(IStorage* storage) {
  ComPtr<IPropertySetStorage> sets;
  ASSERT_EQ(storage->QueryInterface(IID_IPropertySetStorage,
                                    reinterpret_cast<void**>(sets.GetAddressOf())),
            S_OK);
  ComPtr<IPropertyStorage> props;
  ASSERT_EQ(sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_DEFAULT, kCreate,
                         props.GetAddressOf()),
            S_OK);
  std::vector<PROPSPEC> keys;
  std::vector<PROPVARIANT> values;
  for (std::size_t i = 0; i < kSummaryCount; ++i) {
    keys.push_back(PropertyId(Summary(i).id));
    // This is a plain structure copy, so the string pointers still belong to the table and the
    // vector needs no clearing.
    values.push_back(Summary(i).value);
  }
  // The 2 is the first id that could be given to properties written by name; these keys are all
  // ids, so it has no effect here.
  ASSERT_EQ(props->WriteMultiple(static_cast<ULONG>(keys.size()), keys.data(), values.data(), 2),
            S_OK);
  // The committed values are the state that a later Revert returns to, which the delete-and-revert
  // test relies on.
  ASSERT_EQ(props->Commit(STGC_DEFAULT), S_OK);
}

// The script travels in an environment variable, so its quotes and line breaks need no shell
// escaping: the shell does not parse again what it expands inside double quotes. The file path
// stands between single quotes and must not contain one.
std::string RunPython(const std::string& script, const std::filesystem::path& file) {
  setenv("PELLAM_PY", script.c_str(), 1);
  // Error output is merged in, so a Python traceback appears in the failed comparison instead of
  // getting lost.
  std::string command = "/usr/bin/python3 -c \"$PELLAM_PY\" '" + file.string() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
  return out;
}

// olefile is expected to find 1200, the UTF-16 code page, as property 1, although the table has no
// such row: the set adds it itself. That is also why its narrow strings come with NUL bytes.
TEST(PropertyStorageTest, SummaryInformationRoundTripsAndOlefileReadsIt) {
  auto path = testing::TempDir() / "summary.cfb";
  auto name = ToUtf16(path.string());
  {
    // This scope ends before the file is opened again, so the reader sees what was saved and not
    // the writer's memory.
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(name.c_str(), kCreate, 0, root.GetAddressOf()), S_OK);
    WriteSummary(root.Get());
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }

  ComPtr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(name.c_str(), nullptr, kRead, nullptr, 0, root.GetAddressOf()), S_OK);
  ComPtr<IPropertySetStorage> sets;
  ASSERT_EQ(root.As(&sets), S_OK);
  ComPtr<IPropertyStorage> props;
  ASSERT_EQ(sets->Open(FMTID_SummaryInformation, kRead, props.GetAddressOf()), S_OK);
  for (std::size_t i = 0; i < kSummaryCount; ++i) {
    PROPSPEC key = PropertyId(Summary(i).id);
    PROPVARIANT got;
    ASSERT_EQ(props->ReadMultiple(1, &key, &got), S_OK);
    ExpectSame(Summary(i).value, got, Summary(i).id);
    PropVariantClear(&got);
  }
  PROPSPEC absent = PropertyId(PIDSI_LASTPRINTED);
  PROPVARIANT got;
  // Asking for an id the set lacks is not an error: the call succeeds with S_FALSE and marks the
  // value empty.
  EXPECT_EQ(props->ReadMultiple(1, &absent, &got), S_FALSE);
  EXPECT_EQ(got.vt, VT_EMPTY);

  // olefile reads 8-bit strings by dropping NUL bytes, which is right for the
  // ASCII ones; UTF-16 strings and numbers it decodes fully, and times it
  // gives in whole seconds.
  EXPECT_EQ(
      RunPython(R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
p = ole.getproperties('\x05SummaryInformation', convert_time=False)
print(p[1], p[2].decode(), p[4].rstrip('\x00'), p[9].decode(), p[18].decode(), p[12], p[10], p[14], p[15], p[16])
)",
                path),
      "1200 Workspace 7 山田 太郎 3 Pellam " +
          std::to_string((kCreated.dwLowDateTime | std::uint64_t{kCreated.dwHighDateTime} << 32) /
                         10000000) +
          " 60 12 3456 98765\n");
}

TEST(PropertyStorageTest, EnumeratesDeletesAndReverts) {
  ComPtr<IStorage> root;
  auto name = ToUtf16((testing::TempDir() / "edit.cfb").string());
  ASSERT_EQ(StgCreateDocfile(name.c_str(), kCreate, 0, root.GetAddressOf()), S_OK);
  WriteSummary(root.Get());
  ComPtr<IPropertySetStorage> sets;
  ASSERT_EQ(root.As(&sets), S_OK);

  ComPtr<IPropertyStorage> props;
  // The mode has no STGM_CREATE, so an existing set is refused instead of replaced.
  EXPECT_EQ(sets->Create(FMTID_SummaryInformation, nullptr, 0,
                         STGM_READWRITE | STGM_SHARE_EXCLUSIVE, props.GetAddressOf()),
            STG_E_FILEALREADYEXISTS);
  ASSERT_EQ(sets->Open(FMTID_SummaryInformation, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                       props.GetAddressOf()),
            S_OK);
  ComPtr<IEnumSTATPROPSTG> e;
  ASSERT_EQ(props->Enum(e.GetAddressOf()), S_OK);
  STATPROPSTG items[32];
  ULONG fetched = 0;
  // Asking for 32 when 14 exist gives S_FALSE with the real count. The code page that olefile sees
  // as property 1 is not among them.
  EXPECT_EQ(e->Next(32, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, kSummaryCount);
  EXPECT_EQ(items[0].propid, PIDSI_TITLE);
  EXPECT_EQ(items[0].vt, VT_LPSTR);

  PROPSPEC title = PropertyId(PIDSI_TITLE);
  ASSERT_EQ(props->DeleteMultiple(1, &title), S_OK);
  PROPVARIANT got;
  // The deletion is visible at once, before any commit, and Revert below undoes it.
  EXPECT_EQ(props->ReadMultiple(1, &title, &got), S_FALSE);
  ASSERT_EQ(props->Revert(), S_OK);
  EXPECT_EQ(props->ReadMultiple(1, &title, &got), S_OK);
  EXPECT_STREQ(got.pszVal, "Workspace 7");
  PropVariantClear(&got);

  ComPtr<IEnumSTATPROPSETSTG> set_enum;
  ASSERT_EQ(sets->Enum(set_enum.GetAddressOf()), S_OK);
  STATPROPSETSTG set_stat;
  EXPECT_EQ(set_enum->Next(1, &set_stat, nullptr), S_OK);
  EXPECT_EQ(set_stat.fmtid, FMTID_SummaryInformation);

  // Letting go of the set before deleting it also leaves the pointer empty for the Open that
  // follows.
  props.reset();
  ASSERT_EQ(sets->Delete(FMTID_SummaryInformation), S_OK);
  EXPECT_EQ(sets->Open(FMTID_SummaryInformation, kRead, props.GetAddressOf()), STG_E_FILENOTFOUND);
}

TEST(PropertyStorageTest, RefusesWhatItCannotStore) {
  ComPtr<IStorage> root;
  auto name = ToUtf16((testing::TempDir() / "bad.cfb").string());
  ASSERT_EQ(StgCreateDocfile(name.c_str(), kCreate, 0, root.GetAddressOf()), S_OK);
  ComPtr<IPropertySetStorage> sets;
  ASSERT_EQ(root.As(&sets), S_OK);
  ComPtr<IPropertyStorage> props;
  constexpr FMTID kOther = MakeGuid("{D5CDD502-2E9C-101B-9397-08002B2CF9AE}");
  EXPECT_EQ(sets->Create(kOther, nullptr, 0, kCreate, props.GetAddressOf()),
            STG_E_UNIMPLEMENTEDFUNCTION);
  ASSERT_EQ(sets->Create(FMTID_SummaryInformation, nullptr, 0, kCreate, props.GetAddressOf()),
            S_OK);

  // 0xFF cannot occur in UTF-8, so this text has no UTF-16 form to store.
  PROPVARIANT bad_utf8 = Text("\xFF\xFE");
  PROPVARIANT good = Long(1);
  PROPSPEC keys[] = {PropertyId(PIDSI_PAGECOUNT), PropertyId(PIDSI_TITLE)};
  // The valid value comes first on purpose: a write that applied values one by one would leave the
  // page count behind, and the read below would find it.
  PROPVARIANT values[] = {good, bad_utf8};
  EXPECT_EQ(props->WriteMultiple(2, keys, values, 2), STG_E_INVALIDPARAMETER);
  PROPVARIANT got;
  EXPECT_EQ(props->ReadMultiple(1, &keys[0], &got), S_FALSE) << "nothing of a refused write stays";

  PROPVARIANT code_page;
  PropVariantInit(&code_page);
  code_page.vt = VT_I2;
  // The set manages its own code page, so even a well-formed value for it is refused.
  code_page.iVal = 932;
  PROPSPEC cp = PropertyId(PID_CODEPAGE);
  EXPECT_EQ(props->WriteMultiple(1, &cp, &code_page, 2), STG_E_INVALIDPARAMETER);
  PROPSPEC by_name;
  by_name.ulKind = PRSPEC_LPWSTR;
  by_name.lpwstr = const_cast<char16_t*>(u"Custom");
  EXPECT_EQ(props->WriteMultiple(1, &by_name, &good, 2), STG_E_INVALIDPARAMETER);
}

TEST(PropertySetTest, KeepsPropertiesOfOtherTypesByteForByte) {
  PropertySet set{FMTID_SummaryInformation, GUID_NULL, {}};
  // The raw bytes are a little-endian length of 3, three data bytes and one byte of padding,
  // making 4 + 3 + 1 = 8, a multiple of four.
  set.properties[PIDSI_THUMBNAIL] = {VT_BLOB, 0, {}, {3, 0, 0, 0, 'a', 'b', 'c', 0}};
  set.properties[PIDSI_TITLE] = {VT_LPSTR, 0, u"タイトル", {}};
  auto back = ParsePropertySet(SerializePropertySet(set), FMTID_SummaryInformation);
  ASSERT_EQ(back.properties.size(), 2u);
  EXPECT_EQ(back.properties[PIDSI_THUMBNAIL].raw, set.properties[PIDSI_THUMBNAIL].raw);
  EXPECT_EQ(back.properties[PIDSI_TITLE].text, u"タイトル");
}

TEST(PropertySetTest, DamagedSetsGiveErrors) {
  PropertySet set{FMTID_SummaryInformation, GUID_NULL, {}};
  set.properties[PIDSI_TITLE] = {VT_LPSTR, 0, u"title", {}};
  set.properties[PIDSI_PAGECOUNT] = {VT_I4, 7, {}, {}};
  const auto good = SerializePropertySet(set);
  EXPECT_NO_THROW(ParsePropertySet(good, FMTID_SummaryInformation));

  std::size_t refused = 0;
  // The cut runs from 0 to one byte short of the whole, so the number of refusals must equal the
  // full size.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    try {
      ParsePropertySet(std::span(good).first(cut), FMTID_SummaryInformation);
    } catch (const StorageError&) {
      ++refused;
    }
  }
  EXPECT_EQ(refused, good.size()) << "every truncation is refused";
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (BYTE value : {BYTE{0}, BYTE{0xFF}}) {
      // Starting from a fresh copy keeps the damage to one byte at a time. Either outcome is
      // accepted, a parsed set or a StorageError; another kind of exception would fail the test.
      auto bad = good;
      bad[at] = value;
      try {
        ParsePropertySet(bad, FMTID_SummaryInformation);
      } catch (const StorageError&) {
      }
    }
  }
  try {
    ParsePropertySet(good, MakeGuid("{D5CDD502-2E9C-101B-9397-08002B2CF9AE}"));
    // Reached only if the parser accepts a set under a format id it does not hold.
    ADD_FAILURE();
  } catch (const StorageError& e) {
    EXPECT_EQ(e.hr(), STG_E_FILENOTFOUND);
  }
}

}  // namespace
}  // namespace pellam
