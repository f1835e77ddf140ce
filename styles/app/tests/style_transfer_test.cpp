// Style export and import against the stand-in English-Japanese engines:
// a table of styles (no files, each kind, all kinds) exported and imported
// on a user without the files gives the same record and the same bytes,
// read back with python3-olefile too; crafted export files are refused with
// nothing written; a new name given to a clashing dictionary takes its
// companions along; and the window's commands, their choosers, the clash
// question and the name prompt driven from timers, with the 20-styles limit.
// PELLAM_SCREENSHOT_DIR=<folder> saves each dialog.
#include <fstream>
#include <map>

#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>

#include "framework/styles/style_name_converter.h"
#include "platform/fs/atomic_file.h"
#include "styles/app/tests/dialog_driver.h"
#include "styles/app/tests/style_fixture.h"
#include "styles/transfer/style_export_file.h"
#include "styles/transfer/style_exporter.h"
#include "styles/transfer/style_importer.h"
#include "styles/transfer/user_data_kind.h"

namespace pellam::styles {
namespace {

namespace fs = std::filesystem;
using testing::Click;
using testing::Control;
using testing::kEJ;
using testing::kJE;
using testing::LoopUntil;
using testing::OnDialog;
using Choice = StyleTransferOwner::ClashAnswer::Choice;

// Answers the transfer's questions from a script and records its alerts.
class ScriptedOwner final : public StyleTransferOwner {
 public:
  std::vector<ClashAnswer> answers;   // taken in order; cancel when none left
  std::vector<std::u16string> asked;  // display names of the clashes asked
  std::vector<std::u16string> alerts;

  // The choosers pick nothing, because tests with this owner pass their paths straight to
  // WriteStyleFile and ReadStyleFile.
  std::optional<fs::path> ChooseExportFile(std::string_view, std::u16string_view) override {
    return std::nullopt;
  }
  std::optional<fs::path> ChooseImportFile(std::string_view) override { return std::nullopt; }
  ClashAnswer AskClash(LONG, const fs::path&, std::u16string_view display_name,
                       NewNameRules*) override {
    // Recorded before the answer is looked up, so a cancelled question counts too. Tests use the
    // size of this list to prove that no question, or just one, was put.
    asked.emplace_back(display_name);
    if (answers.empty()) return {};
    ClashAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void ShowTransferAlert(int, std::u16string_view text) override { alerts.emplace_back(text); }
  std::u16string DisplayName(IDispatch*, std::u16string_view reference) override {
    // The reference itself serves as display name, so no engine is needed to look one up.
    return std::u16string(reference);
  }
  int ui_index() const override { return 0; }
};

// A pair's user-data folder, and what it holds: relative path -> bytes.
fs::path DataFolder(const char* pair) {
  const std::optional<fs::path> folder = StyleImporter::DataFolderOf(pair);
  EXPECT_TRUE(folder) << pair;
  // A missing folder is reported above, and the test goes on with an empty path.
  return folder.value_or(fs::path());
}

using Files = std::map<std::string, std::string>;

// Lists regular files only, keyed by path relative to the folder, so left-over empty directories
// make no difference when two snapshots are compared. A folder that does not exist yet reads as
// empty, since the error code takes the failure.
Files ReadFolder(const fs::path& folder) {
  Files files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().lexically_relative(folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

void WriteFiles(const fs::path& folder, const Files& files) {
  for (const auto& [name, bytes] : files) {
    // Names may hold subfolders such as "LEARNING/Study", which must exist before the file is
    // written.
    fs::create_directories((folder / name).parent_path());
    WriteFileAtomically(folder / name, bytes);
  }
}

// Removes by name and ignores the bytes. Folders stay, and a file already gone is no error.
void RemoveFiles(const fs::path& folder, const Files& files) {
  for (const auto& [name, bytes] : files) fs::remove(folder / name);
}

// The engine's default preferences with `values` set (lists end at "").
ComPtr<IDispatch> MakeStyle(const char* pair,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  ComPtr<ITranslationEngine3> engine;
  EXPECT_EQ(framework::FindEngineForLanguagePair(pair).GetRemoteTranslationEngine()->QueryInterface(
                ITranslationEngine3::kIid, reinterpret_cast<void**>(engine.GetAddressOf())),
            S_OK);
  ComPtr<IDispatch> prefs;
  EXPECT_EQ(engine->GetDefaultPreferences(prefs.GetAddressOf()), S_OK);
  PreferencesAccessor style(prefs.Get());
  // The accessor works on the same object that is returned. Values are set in the order given,
  // over the engine's defaults, so whatever a case doesn't name keeps its default.
  for (const auto& [name, value] : values) style.SetPreferenceA(name, value);
  return prefs;
}

ComPtr<IDispatch> DefaultStyle(const char* pair) {
  return MakeStyle(pair, {});
}

class StyleTransferTest : public testing::WindowFixture {
 protected:
  // And an engine of the suite's own, which keeps no file information.
  static void SetUpTestSuite() {
    WindowFixture::SetUpTestSuite();
    testing::RunProgram(std::string(PELLAM_BIN_DIR) + "/P21JCtTranslationEngine -RegServer");
  }
  void TearDown() override {
    // Watches still waiting for a dialog are dropped before the base class cleans up, so none
    // carries over into the next test.
    testing::StopDialogWatches();
    WindowFixture::TearDown();
  }
  // Creates the folder on first use and needs HOME to be set. The same name gives the same path
  // again, so loops that reuse a name overwrite the previous case's file.
  fs::path ExportPath(const std::string& name) {
    const fs::path folder = fs::path(std::getenv("HOME")) / "exports";
    fs::create_directories(folder);
    return folder / name;
  }
};

struct RoundTripCase {
  const char* what;
  const char* pair;
  // Dictionary cases close their list with an empty entry. "Dictionary_1" set to "" cuts off
  // further dictionaries that the default style may list, which would otherwise be exported too.
  std::vector<std::pair<std::string, std::string>> values;
  Files files;  // below the pair's user-data folder
};

// Makes repeatable content: byte i is the seed's character at i modulo its length, plus i.
// Bytes("w1", 300) starts 'w', '2', 'y'. The seed must not be empty, or the modulo divides by
// zero.
std::string Bytes(const std::string& seed, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed[i % seed.size()] + i);
  return bytes;
}

// "all kinds" must stay last, because the olefile test takes back() and expects its exact streams
// and sizes. File sizes run from 0 bytes to 1 MiB, so they fall on both sides of the 4096 bytes
// below which a compound file normally keeps a stream in its mini stream.
const std::vector<RoundTripCase>& RoundTripCases() {
  static const std::vector<RoundTripCase> cases = {
      {"no files",
       kEJ,
       {{"Dictionary_0", "builtin://Halvorn E to J Dictionary.sdej"}, {"Dictionary_1", ""}},
       {}},
      {"user dictionary",
       kEJ,
       {{"Dictionary_0", "file:///Mine.zduej"}, {"Dictionary_1", ""}},
       {{"USER/Mine.zduej", Bytes("user", 10001)}}},
      {"example-sentence file",
       kEJ,
       {{"Dictionary_0", "file:///Mine.zdmej"}, {"Dictionary_1", ""}},
       {{"TMA/Mine.zdmej", Bytes("tma", 10000)}}},
      {"learning folder",
       kEJ,
       {{"Dictionary_0", "builtin://Halvorn E to J Dictionary.sdej"},
        {"Dictionary_1", ""},
        {"UseLearning", "1"},
        {"LearningDirectory", "file:///Study.lrnej"}},
       {{"LEARNING/Study/Halvorn E to J Dictionary- Weights.xml", Bytes("w1", 300)},
        {"LEARNING/Study/Halvorn E to J Proper Noun- Weights.xml", ""}}},
      {"user dictionary with companions",
       kJE,
       {{"Dictionary_0", "file:///MINE.zduje"}, {"Dictionary_1", ""}},
       {{"USER/MINE.zduje", Bytes("je", 5000)},
        {"USER/MINE.pri", Bytes("pri", 10)},
        {"USER/MINE.tem", Bytes("tem", 20)}}},
      {"example-sentence file with companions",
       kJE,
       {{"Dictionary_0", "file:///MINE.zdmje"}, {"Dictionary_1", ""}},
       {{"TMA/MINE.zdmje", Bytes("t", 70)},
        {"TMA/MINE.zdmje2", Bytes("2", 2)},
        {"TMA/MINE.zdmje3", Bytes("3", 3)},
        {"TMA/MINE.zdmje4", Bytes("4", 4)}}},
      {"learning dictionary",
       kJE,
       {{"Dictionary_0", "file:///STUDY_.zduje"}, {"Dictionary_1", ""}},
       {{"USER/STUDY_.zduje", Bytes("s", 40)}, {"USER/STUDY_.pri", Bytes("p", 4)}}},
      {"all kinds",
       kEJ,
       {{"Dictionary_0", "file:///Mine.zduej"},
        {"Dictionary_1", "file:///Mine.zdmej"},
        {"Dictionary_2", "builtin://Halvorn E to J Dictionary.sdej"},
        {"Dictionary_3", ""},
        {"UseLearning", "1"},
        {"LearningDirectory", "file:///Study.lrnej"},
        {"PreferencesAuthor", "Ａｕｔｈｏｒ"},
        {"PreferencesComments", "Comments\r\nover lines"}},
       {{"USER/Mine.zduej", Bytes("u", 1 << 20)},
        {"TMA/Mine.zdmej", ""},
        {"LEARNING/Study/Halvorn E to J Dictionary- Weights.xml", Bytes("w", 9)},
        {"LEARNING/Study/Halvorn E to J Proper Noun- Weights.xml", Bytes("n", 9)}}},
  };
  return cases;
}

TEST_F(StyleTransferTest, ExportThenImportGivesTheSameRecordAndFiles) {
  for (const RoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(c.what);
    const fs::path folder = DataFolder(c.pair);
    WriteFiles(folder, c.files);
    const ComPtr<IDispatch> style = MakeStyle(c.pair, c.values);
    const fs::path file = ExportPath(std::string(c.what) + ".hnx");
    ScriptedOwner owner;
    StyleExporter(Engine(c.pair).Get(), c.pair, "Work", style.Get(), owner).WriteStyleFile(file);

    // A user without the files.
    const Files others = ReadFolder(folder);
    RemoveFiles(folder, c.files);
    // Starts from the defaults, so the record can match the exported one only if the import
    // carries over every value that differs.
    const ComPtr<IDispatch> imported = DefaultStyle(c.pair);
    StyleImporter importer(Engine(c.pair).Get(), c.pair, owner);
    std::u16string name;
    // Reading comes first: it fills the preferences and the name from the export file. ImportFiles
    // then uses those preferences to decide which files to write.
    ASSERT_TRUE(importer.ReadStyleFile(file, imported.Get(), name));
    EXPECT_EQ(name, u"Work");
    ASSERT_TRUE(importer.ImportFiles(imported.Get()));
    EXPECT_TRUE(owner.asked.empty()) << "nothing clashed";
    EXPECT_TRUE(owner.alerts.empty());
    // Comparing the saved records covers the whole style, including dictionary references,
    // learning settings, author and comments, without naming each value.
    EXPECT_EQ(framework::SaveStyleRecord(imported.Get()), framework::SaveStyleRecord(style.Get()));
    EXPECT_EQ(ReadFolder(folder), others) << "every file back, byte for byte";
    // Later cases use some of the same names, such as USER/Mine.zduej, and files left behind would
    // show up in their snapshots.
    RemoveFiles(folder, c.files);
  }
}

// The export file read by an independent reader.
TEST_F(StyleTransferTest, ExportFileReadsBackWithOlefile) {
  const RoundTripCase& c = RoundTripCases().back();
  WriteFiles(DataFolder(c.pair), c.files);
  const ComPtr<IDispatch> style = MakeStyle(c.pair, c.values);
  const fs::path file = ExportPath("olefile.HNXEJ");
  ScriptedOwner owner;
  StyleExporter(Engine(c.pair).Get(), c.pair, "", style.Get(), owner).WriteStyleFile(file);
  const fs::path script = ExportPath("read.py");
  // The script prints the sorted stream names, the style name's bytes in hex and the author. For
  // each dictionary stream it then prints the little-endian length held in the first four bytes,
  // and the number of bytes that really follow.
  std::ofstream(script) << R"(import olefile, struct, sys
ole = olefile.OleFileIO(sys.argv[1])
names = sorted('/'.join(e) for e in ole.listdir(streams=True))
print(' '.join(names))
print(ole.openstream('StyleName').read().hex())
meta = ole.get_metadata()
author = meta.author.decode('utf-8') if isinstance(meta.author, bytes) else meta.author
print(author.rstrip('\x00'))
for n in range(4):
    data = ole.openstream('Dictionaries_%d' % n).read()
    print(n, struct.unpack('<I', data[:4])[0], len(data) - 4)
)";
  const fs::path out = ExportPath("read.txt");
  testing::RunProgram("/usr/bin/python3 " + script.string() + " '" + file.string() + "' > " +
                      out.string());
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // In each numbered line the stored length and the real one must agree. Stream 0 is the 1 MiB
  // user dictionary (1 << 20 = 1048576), stream 1 the empty example file, and streams 2 and 3 the
  // two 9-byte learning files. If the script fails, its output is missing and the comparison fails
  // as well.
  EXPECT_EQ(text,
            "\x05SummaryInformation Dictionaries_0 Dictionaries_1 Dictionaries_2 Dictionaries_3 "
            "FileManifest Preferences StyleName\n"
            "0000\n"
            "Ａｕｔｈｏｒ\n"
            "0 1048576 1048576\n1 0 0\n2 9 9\n3 9 9\n");
}

// A file made by hand: the style `values`, streams of the given bytes and,
// unless null, a manifest naming `manifest`.
struct Crafted {
  const char* what;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> streams;
  // Without a manifest, the importer has only the style's own references to hold against the
  // streams.
  std::optional<std::vector<StyleFile>> manifest;
  // Has a default so that a case names a direction only when the wrong direction is its point.
  std::string manifest_direction = kEJ;
};

TEST_F(StyleTransferTest, CraftedFilesAreRefusedWithNothingWritten) {
  const fs::path folder = DataFolder(kEJ);
  // A correct entry for Mine.zduej. The manifest cases below use it as it is or in a copy with one
  // field changed, so each refusal has a single cause.
  const StyleFile user{folder / "USER/Mine.zduej", kUserDictionaries, u"file:///Mine.zduej",
                       kUserDictionaries};
  StyleFile outside = user;
  // User dictionaries live in USER below the pair's folder. From there the three ".." lead through
  // the pair's folder and its parent to the folder above that, which is where the last check of
  // the loop looks for outside.zduej.
  outside.reference = u"file:///../../../outside.zduej";
  StyleFile other_kind = user;
  other_kind.kind = kTmaFiles;
  const std::vector<std::pair<std::string, std::string>> one = {
      {"Dictionary_0", "file:///Mine.zduej"}, {"Dictionary_1", ""}};
  // Each case breaks one agreement between the style's references, the streams and the manifest.
  // In the last one, for example, the manifest lists two files while the export holds one stream.
  const std::vector<Crafted> cases = {
      {"a traversing reference",
       {{"Dictionary_0", "file:///../../../outside.zduej"}},
       {"evil"},
       std::vector<StyleFile>{outside}},
      {"a reference with a backslash",
       {{"Dictionary_0", "file:///..\\..\\outside.zduej"}},
       {"evil"},
       std::nullopt},
      {"more streams than files, no manifest", one, {"a", "b"}, std::nullopt},
      {"fewer streams than files, no manifest",
       {{"Dictionary_0", "file:///Mine.zduej"},
        {"Dictionary_1", "file:///Mine.zdmej"},
        {"Dictionary_2", ""}},
       {"a"},
       std::nullopt},
      {"a manifest naming another kind", one, {"a"}, std::vector<StyleFile>{other_kind}},
      {"a manifest of another direction", one, {"a"}, std::vector<StyleFile>{user}, kJE},
      {"a manifest counting other streams", one, {"a"}, std::vector<StyleFile>{user, user}},
  };
  // The snapshot starts one level above the pair's folder, so a file written beside that folder
  // would be noticed too.
  const Files before = ReadFolder(folder.parent_path());
  for (const Crafted& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = ExportPath("crafted.HNXEJ");
    {
      // The inner scope ends the writer and its style before the importer opens the same path.
      const ComPtr<IDispatch> style = MakeStyle(kEJ, c.values);
      StyleExportFile file = StyleExportFile::Create(path);
      file.WriteStyleName(u"Crafted");
      file.WritePreferences(style.Get());
      file.WriteSummaryInformation(style.Get());
      const fs::path source = ExportPath("source");
      for (std::size_t i = 0; i < c.streams.size(); ++i) {
        // One scratch file is overwritten for each stream. It lies in the exports folder, away
        // from the names the importer would write.
        WriteFileAtomically(source, c.streams[i]);
        file.WriteFileStream(i, source);
      }
      if (c.manifest) file.WriteManifest(c.manifest_direction, *c.manifest);
      // Comes after the last stream and the manifest, so the finished file holds them all.
      file.Commit();
    }
    ScriptedOwner owner;
    const ComPtr<IDispatch> imported = DefaultStyle(kEJ);
    StyleImporter importer(Engine(kEJ).Get(), kEJ, owner);
    std::u16string name;
    // Reading must succeed, since the container and the preferences are well formed. The refusal
    // belongs to ImportFiles, where references, manifest and streams are brought together.
    ASSERT_TRUE(importer.ReadStyleFile(path, imported.Get(), name));
    EXPECT_FALSE(importer.ImportFiles(imported.Get()));
    EXPECT_EQ(owner.alerts.size(), 1u) << "the refusal is shown";
    EXPECT_TRUE(owner.asked.empty()) << "refused before any question";
    EXPECT_EQ(ReadFolder(folder.parent_path()), before);
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "outside.zduej"));
  }
}

// Damaged files are refused as they are read.
TEST_F(StyleTransferTest, DamagedFilesAreRefusedAsTheyAreRead) {
  const fs::path folder = DataFolder(kEJ);
  WriteFiles(folder, {{"USER/Mine.zduej", Bytes("m", 5000)}});
  const ComPtr<IDispatch> style =
      MakeStyle(kEJ, {{"Dictionary_0", "file:///Mine.zduej"}, {"Dictionary_1", ""}});
  const fs::path good = ExportPath("good.HNXEJ");
  ScriptedOwner exporter_owner;
  StyleExporter(Engine(kEJ).Get(), kEJ, "Work", style.Get(), exporter_owner).WriteStyleFile(good);
  const std::vector<BYTE> bytes = ReadWholeFile(good);
  // Mine.zduej stays in place here. An import that got as far as a clash would be cancelled by the
  // owner's empty script.
  const Files before = ReadFolder(folder);
  struct Damage {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // One case keeps the header but loses the second half of the data, one loses the first 512
  // bytes, which hold a compound file's header, and one has no bytes at all.
  std::vector<Damage> cases = {
      {"cut in half", {bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)}},
      {"no header", std::vector<BYTE>(bytes.begin() + 512, bytes.end())},
      {"empty", {}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = ExportPath("damaged.HNXEJ");
    WriteFileAtomically(path, c.bytes);
    ScriptedOwner owner;
    const ComPtr<IDispatch> imported = DefaultStyle(kEJ);
    StyleImporter importer(Engine(kEJ).Get(), kEJ, owner);
    std::u16string name;
    const bool read = importer.ReadStyleFile(path, imported.Get(), name);
    // Either step may refuse, depending on where the damage lies. The short circuit keeps
    // ImportFiles from running after a failed read.
    EXPECT_FALSE(read && importer.ImportFiles(imported.Get()));
    // Exactly one alert, whichever step refuses. This also tells a refusal from a cancelled clash,
    // which shows none.
    EXPECT_EQ(owner.alerts.size(), 1u);
    EXPECT_EQ(ReadFolder(folder), before);
  }
}

// A new name for a clashing dictionary takes its companion files along and
// rewrites the style's reference; the existing files stay as they were.
TEST_F(StyleTransferTest, NewNameTakesTheCompanionsAlong) {
  const fs::path folder = DataFolder(kJE);
  const Files exported = {{"USER/MINE.zduje", Bytes("e", 50)},
                          {"USER/MINE.pri", Bytes("p", 5)},
                          {"USER/MINE.tem", Bytes("t", 6)}};
  WriteFiles(folder, exported);
  const ComPtr<IDispatch> style =
      MakeStyle(kJE, {{"Dictionary_0", "file:///MINE.zduje"}, {"Dictionary_1", ""}});
  const fs::path file = ExportPath("rename.HNXJE");
  ScriptedOwner owner;
  StyleExporter(Engine(kJE).Get(), kJE, "Work", style.Get(), owner).WriteStyleFile(file);
  // This machine has its own MINE with only its ".pri".
  RemoveFiles(folder, exported);
  const Files mine = {{"USER/MINE.zduje", "mine"}, {"USER/MINE.pri", "mine.pri"}};
  WriteFiles(folder, mine);

  // The answer is a bare name without extension. OTHER becomes OTHER.zduje for the dictionary and
  // gives OTHER.pri and OTHER.tem for its companions.
  owner.answers = {{Choice::kNewName, u"OTHER"}};
  const ComPtr<IDispatch> imported = DefaultStyle(kJE);
  StyleImporter importer(Engine(kJE).Get(), kJE, owner);
  std::u16string name;
  ASSERT_TRUE(importer.ReadStyleFile(file, imported.Get(), name));
  ASSERT_TRUE(importer.ImportFiles(imported.Get()));
  EXPECT_EQ(owner.asked.size(), 1u) << "one question for the dictionary and its companions";
  const Files after = ReadFolder(folder);
  EXPECT_EQ(after.at("USER/MINE.zduje"), "mine");
  EXPECT_EQ(after.at("USER/MINE.pri"), "mine.pri");
  // MINE.tem was free on this machine, so a file-by-file check for clashes would have written it
  // under the old name and parted it from its dictionary.
  EXPECT_EQ(after.count("USER/MINE.tem"), 0u) << "the companion went with the new name";
  EXPECT_EQ(after.at("USER/OTHER.zduje"), exported.at("USER/MINE.zduje"));
  EXPECT_EQ(after.at("USER/OTHER.pri"), exported.at("USER/MINE.pri"));
  EXPECT_EQ(after.at("USER/OTHER.tem"), exported.at("USER/MINE.tem"));
  // The import changes the reference in the preferences passed to it, so a caller has to save the
  // style after ImportFiles, not before.
  EXPECT_EQ(PreferencesAccessor(imported.Get()).GetDictionaryList()[0], u"file:///OTHER.zduje");

  // A name the engine cannot turn into a file is refused, visibly, with
  // nothing written; so is cancelling, silently.
  for (const auto& [answer, alerts] :
       {std::pair{StyleTransferOwner::ClashAnswer{Choice::kNewName, u"a/b"}, 1u},
        std::pair{StyleTransferOwner::ClashAnswer{Choice::kCancel, {}}, 0u}}) {
    ScriptedOwner again;
    again.answers = {answer};
    const ComPtr<IDispatch> base = DefaultStyle(kJE);
    StyleImporter refused(Engine(kJE).Get(), kJE, again);
    ASSERT_TRUE(refused.ReadStyleFile(file, base.Get(), name));
    EXPECT_FALSE(refused.ImportFiles(base.Get()));
    EXPECT_EQ(again.alerts.size(), alerts);
    // Compared with the state after the successful rename, so neither MINE nor OTHER may have been
    // touched.
    EXPECT_EQ(ReadFolder(folder), after);
  }
}

// The commands from the window, their dialogs driven from timers.
TEST_F(StyleTransferTest, WindowExportsAndImportsAStyle) {
  // The same steps run in both interface languages. Dialogs and controls are found by object name,
  // not by their text, so nothing below depends on the language.
  for (int ui : {0, 1}) {
    SCOPED_TRACE(ui);
    // Set before the window is opened, so the window is built in this language.
    framework::GetUiLanguageSetting().SetIndex(ui);
    const fs::path folder = DataFolder(kEJ);
    const Files files = {{"USER/Mine.zduej", Bytes("w", 777)}};
    WriteFiles(folder, files);
    SaveStyle(kEJ, "Work", [](PreferencesAccessor& s) {
      s.SetPreferenceA("Politeness", "Da");
      s.SetPreferenceA("Dictionary_0", "file:///Mine.zduej");
      s.SetPreferenceA("Dictionary_1", "");
    });
    MainWindow& window = Open(kEJ, "Work");
    // The export works on the selected style, so the command has to wait until the view has
    // selected "Work".
    ASSERT_TRUE(LoopUntil([&] { return window.view()->SelectedStyle() == "Work"; }));
    const fs::path file = ExportPath("window" + std::to_string(ui) + ".HNXEJ");
    // A file left from an earlier run would satisfy the exists check after the export.
    fs::remove(file);
    bool chose = false;
    // The watch has to be set before the command runs: the chooser is modal, and RunCommand does
    // not return until something closes it.
    OnDialog(
        "exportChooser",
        [&](QDialog* dialog) {
          auto* chooser = static_cast<QFileDialog*>(dialog);
          EXPECT_TRUE(chooser->selectedFiles().value(0).section('/', -1).startsWith("Work"))
              << "the style's name offered";
          chooser->selectFile(QString::fromStdString(file.string()));
          // QFileDialog's own accept is protected, so the call goes through QDialog, where the
          // virtual function is public.
          static_cast<QDialog*>(chooser)->accept();
        },
        &chose);
    ASSERT_TRUE(window.RunCommand(StyleTransferCommands::kExportStyle));
    EXPECT_TRUE(chose);
    ASSERT_TRUE(fs::exists(file));

    // Another user: without the file and the style.
    std::string title;
    // Fills in the engine's title, under which its styles are stored. The record checks and the
    // clean-up below need it.
    Engine(kEJ, &title);
    RemoveFiles(folder, files);
    // The same name with other bytes makes the import ask about the clash instead of simply
    // writing the file.
    WriteFiles(folder, {{"USER/Mine.zduej", "someone else's"}});
    // A user who never named a style: the imported one is named all the same.
    RegDeleteTree(
        HKEY_CURRENT_USER,
        ToUtf16(framework::StyleNameConverter::EngineKeyForDirection(kEJ) + "\\Name").c_str());
    bool opened = false, named = false, clashed = false;
    OnDialog(
        "importChooser",
        [&](QDialog* dialog) {
          auto* chooser = static_cast<QFileDialog*>(dialog);
          chooser->selectFile(QString::fromStdString(file.string()));
          static_cast<QDialog*>(chooser)->accept();
        },
        &opened);
    // The prompt for the style's name. "Imported" differs from the "Work" already saved, so the
    // record found later can only come from this import.
    OnDialog(
        "102",
        [&](QDialog* dialog) {
          auto* edit = dialog->findChild<QLineEdit*>();
          ASSERT_TRUE(edit);
          edit->setText("Imported");
          Click(dialog, "1");
        },
        &named);
    OnDialog(
        "103",
        [&](QDialog* dialog) {
          // Choosing the new-name button is what enables the name field, so the click must come
          // before the text is set.
          Control<QRadioButton>(dialog, "1010")->click();
          auto* name = Control<QLineEdit>(dialog, "1008");
          ASSERT_TRUE(name->isEnabled());
          name->setText("Theirs");
          Click(dialog, "1");
        },
        &clashed);
    // All three watches are ready by now. The command returns once the chooser, the name prompt
    // and the clash question have been answered.
    ASSERT_TRUE(window.RunCommand(StyleTransferCommands::kImportStyle));
    EXPECT_TRUE(opened && named && clashed);
    EXPECT_TRUE(window.isEnabled());
    const auto stored =
        framework::ReadStyleRecord(TranslationEnginePrefsFile().key(), title, "Imported");
    ASSERT_TRUE(stored);
    // The name table was deleted above, so this entry must have been written by the import itself.
    EXPECT_EQ(framework::StyleNameConverter().GetStyleName(kEJ, "Imported"), "Imported");
    // The imported bytes sit under the new name, while the file that was already there keeps its
    // own.
    EXPECT_EQ(ReadFolder(folder).at("USER/Theirs.zduej"), files.at("USER/Mine.zduej"));
    EXPECT_EQ(ReadFolder(folder).at("USER/Mine.zduej"), "someone else's");
    // Loading over a fresh default style shows that the renamed dictionary and the "Da" politeness
    // were really stored, not merely held by the open window.
    const ComPtr<IDispatch> loaded = DefaultStyle(kEJ);
    framework::LoadEnginePrefs(loaded.Get(), TranslationEnginePrefsFile().key(), title, "Imported");
    EXPECT_EQ(PreferencesAccessor(loaded.Get()).GetDictionaryList()[0], u"file:///Theirs.zduej");
    EXPECT_EQ(PreferencesAccessor(loaded.Get()).GetPreferenceA("Politeness"), "Da");
    // The window goes before its style and files are removed, and before the next round changes
    // the language.
    window_.reset();
    testing::StopDialogWatches();
    // Only the names matter to RemoveFiles, so the bytes are left empty.
    RemoveFiles(folder, {{"USER/Theirs.zduej", ""}, {"USER/Mine.zduej", ""}});
    // Record and name are both deleted, so the second round again imports "Imported" as a new
    // style.
    ASSERT_EQ(framework::DeleteEnginePrefs(TranslationEnginePrefsFile().key(), title, "Imported"),
              S_OK);
    EXPECT_TRUE(framework::StyleNameConverter().DeleteStyleName(kEJ, "Imported"));
  }
}

TEST_F(StyleTransferTest, ImportRefusedAtTwentyStyles) {
  // i runs from 3 to 19 and adds 17 styles, which with the fixture's three makes 20.
  for (int i = 3; i < 20; ++i) SaveStyle(kEJ, "S" + std::to_string(i));  // 20 with the fixture's
  MainWindow& window = Open(kEJ, "Work");
  // The import checks the limit when the command runs, so the window must have loaded all 20
  // styles first.
  ASSERT_TRUE(LoopUntil([&] { return window.styles().count() == 20; }));
  bool alerted = false;
  // Only the alert is watched. No chooser is expected, so none is answered here.
  OnDialog(
      "alert", [](QDialog* alert) { Click(alert, "1"); }, &alerted);
  // The command still counts as run: reaching the limit is reported by the alert, not by the
  // return value.
  ASSERT_TRUE(window.RunCommand(StyleTransferCommands::kImportStyle));
  EXPECT_TRUE(alerted);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no chooser after the alert";
  for (int id : {StyleTransferCommands::kImportVersion3Styles,
                 StyleTransferCommands::kImportVersion4UserData}) {
    EXPECT_FALSE(window.IsCommandEnabled(id)) << "older versions wait for their work";
  }
}

}  // namespace
}  // namespace pellam::styles
