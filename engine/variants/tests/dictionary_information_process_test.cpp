// The user-data services of the English and Japanese engine servers through
// the bus: every member and kind, names that try to leave the pair's folder,
// and refused calls that leave the files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/testing/engine_client.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/fs/suite_paths.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;
using namespace engine_client;

// The kinds the server accepts; the tests pass 64 as one it refuses.
constexpr long kKinds[] = {2, 4, 8, 16, 32, 128};

struct KindFiles {
  long kind;
  std::string_view folder;
  std::string_view suffix;  // before the pair suffix; none for learning folders
};
// Tests pick rows by index: 0 is USER, 1 is TMA and 5 is LEARNING, so the order must stay.
constexpr KindFiles kKindFiles[] = {
    {2, "USER", ".zdu"}, {4, "TMA", ".zdm"},   {8, "SEF", ".sef"},
    {16, "PRE", ".pre"}, {32, "POST", ".pst"}, {128, "LEARNING", ""},
};

// Every file and folder under `root` with its contents.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  // With an error argument, a root that does not exist gives an empty map instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    std::string bytes;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A folder is entered with empty contents, so one that appears or vanishes changes the map as
    // a file would.
    files[entry.path().lexically_relative(root).string()] = bytes;
  }
  return files;
}

// Runs each test against a server process of one pair, reached through COM. SetUp registers the
// program, connects and empties the pair's data folder; TearDown lets the engine go and expects
// the process to end. Most helpers check that the call itself succeeded and return the result code
// from its out parameter, because the interface reports a refused name or kind there and not in
// the HRESULT.
class DictionaryInformationProcessTest : public ::testing::TestWithParam<EnginePair> {
 protected:
  void SetUp() override {
    RegisterEngineInterfaces();
    const std::string server = ServerOf(pair().program);
    ASSERT_EQ(RunServer(server, "-RegServer"), 0);
    // The process that did the registering has to be gone, so that the activation below starts a
    // new one.
    ASSERT_TRUE(ServerEnds(30s, server));
    // A static, so the test process joins the apartment once and later tests look at the same
    // result.
    static const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(joined));
    // A fatal failure inside Connect leaves only Connect; this wrapper makes SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(Connect());
    root_ = ShellFolderPath(ShellFolder::kPersonal) / pair().user_data_folder;
    // Done after connecting, because a starting server prepares its standard files. Removing them
    // here lets the tests begin with nothing to list.
    fs::remove_all(root_);
  }
  // Starts the server when none runs and takes its engine.
  void Connect() {
    CLSID clsid{};
    // Works only after the registration in SetUp, which supplies the program's identifier.
    ASSERT_EQ(CLSIDFromProgID(ToUtf16(EngineProgId(pair())).c_str(), &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IHNDictionaryInformation::kIid,
                               reinterpret_cast<void**>(info_.GetAddressOf())),
              S_OK);
  }
  void TearDown() override {
    // The reference has to go first, since the server ends when its client has let go.
    info_.reset();
    EXPECT_TRUE(ServerEnds(30s, ServerOf(pair().program)));
  }

  const EnginePair& pair() const { return GetParam(); }
  // With the pair suffix "je", kind 2 gives ".zduje"; a learning folder has no suffix on disk.
  std::string Suffix(const KindFiles& k) const {
    return k.kind == 128 ? "" : std::string(k.suffix) + std::string(pair().pair_suffix);
  }
  fs::path PathOf(const KindFiles& k, const std::string& base) const {
    return root_ / k.folder / (base + Suffix(k));
  }

  int Create(long kind, std::u16string_view name) {
    Bstr bstr(name);
    // Starts at a value that is no result code, so a call that leaves it unset shows up in the
    // comparison.
    INT code = -1;
    EXPECT_EQ(info_->CreateDictionary(kind, bstr.Get(), &code), S_OK);
    return code;
  }
  int Delete(long kind, std::u16string_view name) {
    Bstr bstr(name);
    INT code = -1;
    EXPECT_EQ(info_->DeleteDictionary(kind, bstr.Get(), &code), S_OK);
    return code;
  }
  // Takes the new name before the old one, in the order of the interface's own parameters.
  int Rename(long kind, std::u16string_view to, std::u16string_view from) {
    Bstr new_name(to);
    Bstr old_name(from);
    INT code = -1;
    EXPECT_EQ(info_->RenameDictionary(kind, new_name.Get(), old_name.Get(), &code), S_OK);
    return code;
  }
  int Validate(long kind, std::u16string_view name) {
    Bstr bstr(name);
    INT code = -1;
    EXPECT_EQ(info_->IsValidNewFileName(kind, bstr.Get(), &code), S_OK);
    return code;
  }
  std::string FilePath(long kind, std::u16string_view name) {
    Bstr bstr(name);
    Bstr path;
    EXPECT_EQ(info_->GetDictionaryFilePath(kind, bstr.Get(), path.Receive()), S_OK);
    return ToUtf8(BstrView(path.Get()));
  }
  // Hands back the HRESULT unchecked, since a refused name fails the call itself here.
  HRESULT Mangled(long kind, std::u16string_view name, std::string* out) {
    Bstr bstr(name);
    Bstr mangled;
    const HRESULT hr = info_->GetDictionaryMangledName(kind, bstr.Get(), mangled.Receive());
    *out = ToUtf8(BstrView(mangled.Get()));
    return hr;
  }
  std::vector<std::string> Available(long kind) {
    Variant names;
    INT code = -1;
    EXPECT_EQ(info_->GetAvailableDictionaries(kind, names.Receive(), &code), S_OK);
    EXPECT_EQ(code, 0);
    std::vector<std::string> out;
    // Anything but an array of variants counts as an empty list.
    if (names.vt() != (VT_ARRAY | VT_VARIANT)) return out;
    // Keeps the array's data accessible while the loop reads it.
    SafeArrayDataLock data(names->parray);
    for (const VARIANT& element : data.Elements<VARIANT>()) {
      out.push_back(ToUtf8(BstrView(element.bstrVal)));
    }
    return out;
  }

  // Holds the server in use; a test that needs a restart resets it and connects again.
  ComPtr<IHNDictionaryInformation> info_;
  fs::path root_;
};

TEST_P(DictionaryInformationProcessTest, EachKindIsCreatedListedRenamedAndDeleted) {
  for (const KindFiles& k : kKindFiles) {
    SCOPED_TRACE(k.kind);
    // The other kinds can be created, renamed and deleted, but their listing stays empty.
    const bool listed = k.kind == 2 || k.kind == 4;
    ASSERT_EQ(Create(k.kind, u"Memo"), 0);
    const fs::path memo = PathOf(k, "Memo");
    EXPECT_EQ(FilePath(k.kind, u"Memo"), memo.string());
    EXPECT_TRUE(k.kind == 128 ? fs::is_directory(memo) : fs::is_regular_file(memo));
    // The reference of a learning folder carries ".lrn" and the pair suffix, although its path has
    // neither.
    const std::string reference =
        "file:///Memo" + (k.kind == 128 ? ".lrn" + std::string(pair().pair_suffix) : Suffix(k));
    EXPECT_EQ(Available(k.kind),
              listed ? std::vector<std::string>{reference} : std::vector<std::string>{});
    // The path of the reference is the file's too.
    EXPECT_EQ(FilePath(k.kind, ToUtf16(reference)), memo.string());
    EXPECT_EQ(Create(k.kind, u"Memo"), 4) << "never over an existing item";

    ASSERT_EQ(Rename(k.kind, u"Notes", u"Memo"), 0);
    EXPECT_FALSE(fs::exists(memo));
    EXPECT_TRUE(fs::exists(PathOf(k, "Notes")));
    // The old name is gone after the first rename, so a second one finds no item: code 5.
    EXPECT_EQ(Rename(k.kind, u"Other", u"Memo"), 5);

    EXPECT_EQ(Delete(k.kind, u"Notes"), 0);
    EXPECT_FALSE(fs::exists(PathOf(k, "Notes")));
    EXPECT_EQ(Delete(k.kind, u"Notes"), 5);
    EXPECT_EQ(Available(k.kind), std::vector<std::string>{});
  }
}

TEST_P(DictionaryInformationProcessTest, RenameNeverReplacesAndKeepsTheBytes) {
  ASSERT_EQ(Create(2, u"First"), 0);
  ASSERT_EQ(Create(2, u"Second"), 0);
  const fs::path first = PathOf(kKindFiles[0], "First");
  // Written straight to disk, so that the two files differ and a mix-up would show.
  std::ofstream(first, std::ios::binary) << "words of the first";
  EXPECT_EQ(Rename(2, u"Second", u"First"), 4);
  EXPECT_EQ(Rename(2, u"Third", u"First"), 0);
  std::ifstream in(PathOf(kKindFiles[0], "Third"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "words of the first");
  std::ifstream second(PathOf(kKindFiles[0], "Second"), std::ios::binary);
  // The text a newly created file holds; finding it here proves that the refused rename did not
  // overwrite the target.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "# Pellam user data\n");
}

TEST_P(DictionaryInformationProcessTest, MangledNamesAndTheLengthLimit) {
  // Holds the suffix of whichever pair is being tested, not only "ej".
  const std::string ej = std::string(pair().pair_suffix);
  const struct {
    long kind;
    std::u16string name;
    std::string reference;
  } cases[] = {
      {2, u"Memo", "file:///Memo.zdu" + ej},
      {2, u"Memo.ZDU" + ToUtf16(ej), "file:///Memo.zdu" + ej},
      {4, u"file:///Memo.zdm" + ToUtf16(ej), "file:///Memo.zdm" + ej},
      {8, u"日本語", "file:///日本語.sef" + ej},
      {16, u"Memo", "file:///Memo.pre" + ej},
      {32, u"Memo", "file:///Memo.pst" + ej},
      {128, u"Mine", "file:///Mine.lrn" + ej},
  };
  for (const auto& c : cases) {
    std::string reference;
    EXPECT_EQ(Mangled(c.kind, c.name, &reference), S_OK) << ToUtf8(c.name);
    EXPECT_EQ(reference, c.reference);
  }
  std::string ignored;
  // A name that climbs out of the folder and an unknown kind are both reported by the HRESULT.
  EXPECT_EQ(Mangled(2, u"../Memo", &ignored), E_INVALIDARG);
  EXPECT_EQ(Mangled(64, u"Memo", &ignored), E_INVALIDARG);
  for (long kind : kKinds) {
    INT limit = 0;
    EXPECT_EQ(info_->LimitNewFileName(kind, &limit), S_OK);
    EXPECT_EQ(limit, 40);
  }
}

TEST_P(DictionaryInformationProcessTest, ValidityCodesWithMessagesInBothLanguages) {
  ASSERT_EQ(Create(4, u"Taken"), 0);
  // Exactly the limit, so it passes with code 0; one more letter makes 41 and gives code 2.
  const std::u16string forty(40, u'a');
  // Rows with empty texts check the code alone: the message depends only on the code, and another
  // row with the same code has its wording.
  const struct {
    std::u16string name;
    int code;
    std::string_view english;
    std::string_view japanese;
  } cases[] = {
      {u"Fresh", 0, "The operation succeeded.", "正常に終了しました。"},
      {forty, 0, "The operation succeeded.", "正常に終了しました。"},
      {u"", 1, "The name is empty.", "名前が空です。"},
      {forty + u"a", 2, "The name is too long.", "名前が長すぎます。"},
      {u"a/b", 3, "The name contains characters that cannot be used.",
       "名前に使用できない文字が含まれています。"},
      {u"a\\b", 3, "", ""},
      {u"..", 3, "", ""},
      {u".", 3, "", ""},
      {u"/etc/passwd", 3, "", ""},
      {u"a:b", 3, "", ""},
      {u"a?b", 3, "", ""},
      {std::u16string(u"a\0b", 3), 3, "", ""},
      {u"Taken", 4, "A file with the same name already exists.",
       "同じ名前のファイルは既に存在します。"},
      {u"Taken.ZDM" + ToUtf16(pair().pair_suffix), 4, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    EXPECT_EQ(Validate(4, c.name), c.code);
    if (c.english.empty()) continue;
    for (const auto& [language, text] :
         {std::pair{u"English", c.english}, std::pair{u"Japanese", c.japanese}}) {
      Bstr bstr(language);
      Bstr message;
      ASSERT_EQ(info_->GetErrorMessage(c.code, bstr.Get(), message.Receive()), S_OK);
      EXPECT_EQ(ToUtf8(BstrView(message.Get())), text);
    }
  }
  // The kind is refused although the name would be valid: code 6.
  EXPECT_EQ(Validate(64, u"Fresh"), 6);
  Bstr message;
  EXPECT_EQ(info_->GetErrorMessage(999, Bstr(u"English").Get(), message.Receive()), E_INVALIDARG);
}

TEST_P(DictionaryInformationProcessTest, RefusedCallsTouchNothing) {
  ASSERT_EQ(Create(2, u"Kept"), 0);
  std::ofstream(PathOf(kKindFiles[0], "Kept"), std::ios::binary) << "kept words";
  ASSERT_EQ(Create(128, u"Learned"), 0);
  // Taken one level above the pair's folder, so that a file written beside it by "../Escape" would
  // be noticed.
  const auto before = Snapshot(root_.parent_path());
  // The name with a NUL is six units long. Cut off at the NUL it would read "Kept" and reach the
  // existing file, so the refusal shows that the whole length is looked at.
  const std::u16string escapes[] = {
      u"../Escape",        u"..", u"/tmp/Escape", u"a\\..\\..\\b", std::u16string(u"Kept\0x", 6),
      u"file:///../Escape"};
  for (const auto& name : escapes) {
    SCOPED_TRACE(ToUtf8(name));
    EXPECT_EQ(Create(2, name), 3);
    EXPECT_EQ(Delete(2, name), 3);
    // A bad name is tried on either side of the rename, once as the target and once as the source.
    EXPECT_EQ(Rename(2, name, u"Kept"), 3);
    EXPECT_EQ(Rename(2, u"Other", name), 3);
    EXPECT_EQ(Create(128, name), 3);
    Bstr path;
    // This call has no result code, so the refusal is the HRESULT.
    EXPECT_EQ(info_->GetDictionaryFilePath(2, Bstr(name).Get(), path.Receive()), E_INVALIDARG);
  }
  EXPECT_EQ(Create(2, u"Kept"), 4);
  EXPECT_EQ(Create(128, u"Learned"), 4);
  EXPECT_EQ(Create(64, u"Fresh"), 6);
  EXPECT_EQ(Snapshot(root_.parent_path()), before);
}

// The files that belong to an item without being named move with it.
TEST_P(DictionaryInformationProcessTest, CompanionFilesAreMadeMovedAndDeletedWithTheirItem) {
  // The directions differ in what they keep beside an item: this one has companions for kinds 2
  // and 4, the other for learning folders.
  const bool je = pair().pair_suffix == "je";
  const struct {
    long kind;
    std::vector<std::string> companions;  // of "Memo", relative to the pair's folder
  } cases[] = {
      {2, je ? std::vector<std::string>{"USER/Memo.pri", "USER/Memo.tem"}
             : std::vector<std::string>{}},
      {4, je ? std::vector<std::string>{"TMA/Memo.zdmje2", "TMA/Memo.zdmje3", "TMA/Memo.zdmje4"}
             : std::vector<std::string>{}},
      {128, je ? std::vector<std::string>{}
               : std::vector<std::string>{"LEARNING/Memo/Halvorn E to J Dictionary- Weights.xml",
                                          "LEARNING/Memo/Halvorn E to J Proper Noun- Weights.xml"}},
  };
  // Replaces the first "Memo" only. In a learning folder that is the folder's name, so the files
  // inside keep theirs.
  auto renamed = [](std::string path) { return path.replace(path.find("Memo"), 4, "Note"); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(Create(c.kind, u"Memo"), 0);
    for (const auto& companion : c.companions) EXPECT_TRUE(fs::is_regular_file(root_ / companion));
    // Learning folders are left out because their companions lie inside the folder, and a stray
    // file could not be written into a "Note" that does not exist.
    if (!c.companions.empty() && c.kind != 128) {
      // A companion of the new name already there: the rename is refused whole.
      const fs::path stray = root_ / renamed(c.companions.back());
      std::ofstream(stray) << "stray";
      const auto before = Snapshot(root_);
      EXPECT_EQ(Rename(c.kind, u"Note", u"Memo"), 4);
      EXPECT_EQ(Snapshot(root_), before);
      // Cleared away so that the same rename can succeed below.
      fs::remove(stray);
    }
    ASSERT_EQ(Rename(c.kind, u"Note", u"Memo"), 0);
    for (const auto& companion : c.companions) {
      EXPECT_FALSE(fs::exists(root_ / companion));
      EXPECT_TRUE(fs::is_regular_file(root_ / renamed(companion)));
    }
    ASSERT_EQ(Delete(c.kind, u"Note"), 0);
    for (const auto& companion : c.companions) EXPECT_FALSE(fs::exists(root_ / renamed(companion)));
  }
}

TEST_P(DictionaryInformationProcessTest, FeaturesSayUserDataCanBeCreated) {
  ComPtr<IFeaturesSupported> features;
  // Asked of the same object, so the answers come from the server that holds the user data.
  ASSERT_EQ(info_->QueryInterface(IFeaturesSupported::kIid,
                                  reinterpret_cast<void**>(features.GetAddressOf())),
            S_OK);
  const struct {
    std::u16string_view feature;
    LONG supported;
  } cases[] = {{u"UDs", 1}, {u"TMAs", 1}, {u"CantCreateUDs", 0}, {u"CantCreateTMAs", 0}};
  for (const auto& c : cases) {
    LONG supported = -1;
    EXPECT_EQ(features->FeatureSupported(Bstr(c.feature).Get(), &supported), S_OK);
    // Compared as truth values: any non-zero answer counts as supported.
    EXPECT_EQ(supported != 0, c.supported != 0) << ToUtf8(c.feature);
  }
}

// The first start makes the standard files the default style names, and
// keeps the ones there.
TEST_P(DictionaryInformationProcessTest, FirstStartPreparesTheStandardFilesKeepingExistingOnes) {
  // SetUp emptied the folder under a running server. That server has to end first, or Connect
  // would reach it again and no start would prepare the files.
  info_.reset();
  ASSERT_TRUE(ServerEnds(30s, ServerOf(pair().program)));
  const fs::path user = PathOf(kKindFiles[0], "_PellamUser");
  fs::create_directories(user.parent_path());
  // Put in place before the start, with contents that the server would not write itself.
  std::ofstream(user, std::ios::binary) << "the user's own words";
  ASSERT_NO_FATAL_FAILURE(Connect());
  // The two standard items that were absent are made, a file of kind 4 and a learning folder.
  EXPECT_TRUE(fs::is_regular_file(PathOf(kKindFiles[1], "_PellamUser")));
  EXPECT_TRUE(fs::is_directory(PathOf(kKindFiles[5], "_PellamUser")));
  std::ifstream in(user, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own words");
  // The server too sees the name as taken, not just the disk.
  EXPECT_EQ(Validate(2, u"_PellamUser"), 4);
}

}  // namespace

// GoogleTest looks for a function of this name to print a parameter when a test fails.
void PrintTo(const EnginePair& pair, std::ostream* out);

// Runs every test once for each outside pair. The program name becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OutsideEngines, DictionaryInformationProcessTest,
                         ::testing::ValuesIn(kOutsideEnginePairs),
                         [](const ::testing::TestParamInfo<EnginePair>& info) {
                           return std::string(info.param.program);
                         });

}  // namespace pellam
