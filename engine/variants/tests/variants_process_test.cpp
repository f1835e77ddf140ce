// Every engine server program from outside: "-RegServer" writes exactly the
// keys of its row of the build table and "-UnregServer" removes them, a
// client reaches the engine by ProgID over the bus, pellam-script
// translates a sentence with it, and no character of a text is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/testing/engine_client.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/sys/mutex.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using namespace engine_client;

// Parent key of the listed engines. ListingKey appends one build's entry to it, and the
// registration test exports it whole to look for an unlisted build.
constexpr char kListing[] =
    "HKEY_LOCAL_MACHINE\\Software\\Halvorn_Corp\\PellamV21\\TranslationEngines";

// The export of a key, or "" when it is missing.
std::string Export(const std::string& key) {
  // A missing key becomes an empty string so that several exports can simply be joined. An
  // exception of another type still ends the test.
  try {
    return ExportRegText(ToUtf16(key));
  } catch (const RegTextError&) {
    return "";
  }
}

// The text is used directly as a key name under CLSID and as the value of a ProgID's CLSID subkey.
// No braces are added here or by the callers.
std::string Clsid(const EnginePair& pair) {
  return ToUtf8(GuidToU16String(pair.engine_clsid));
}

// The version-independent name, such as P21JCtTranslationEngine.TranslationEngine. Where the
// versioned name is meant, the callers append ".1" themselves.
std::string ProgId(const EnginePair& pair) {
  return std::string(pair.program) + ".TranslationEngine";
}

// The last part of this key has the form "Pellam2020 <short_tag> Translation Engine <version>",
// the same text the engine must report as FullName in ScriptTranslatesASentence.
std::string ListingKey(const EnginePair& pair) {
  return std::string(kListing) + "\\Pellam2020 " + std::string(pair.short_tag) +
         " Translation Engine " + std::string(pair.version);
}

// Joins four exports into one text, so the order here has to match the order in which Expected
// builds its blocks. A missing key adds nothing: an unlisted build gives three blocks, an
// unregistered one an empty string.
std::string Registration(const EnginePair& pair) {
  return Export("HKEY_CLASSES_ROOT\\" + ProgId(pair) + ".1") +
         Export("HKEY_CLASSES_ROOT\\" + ProgId(pair)) +
         Export("HKEY_CLASSES_ROOT\\CLSID\\" + Clsid(pair)) + Export(ListingKey(pair));
}

// What registration writes for the row, as the registry exports it.
std::string Expected(const EnginePair& pair) {
  const std::string clsid = Clsid(pair);
  const std::string progid = ProgId(pair);
  // The default value shared by three keys: both ProgID keys and the CLSID key.
  const std::string title =
      "@=\"Pellam2020 " + std::string(pair.short_tag) + " TranslationEngine Class\"\n";
  // Builds one complete export, header line included, because Registration exports each ProgID key
  // separately. It runs once for the name with ".1" and once for the name without; both must point
  // to the same CLSID.
  auto progid_key = [&](const std::string& name) {
    return "Pellam Registry 1\n[HKEY_CLASSES_ROOT\\" + name + "]\n" + title +
           "[HKEY_CLASSES_ROOT\\" + name + "\\CLSID]\n@=\"" + clsid + "\"\n";
  };
  // The bracket is left open on purpose: each use below appends either "]" for the key itself or a
  // subkey path and then "]".
  const std::string c = "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid;
  // The comparison is of whole text, so the subkeys must stand in the order in which the export
  // lists them. The two category keys carry no values. ProgID holds the versioned name and
  // VersionIndependentProgID the plain one; exchanging them would fail the test.
  std::string expected = progid_key(progid + ".1") + progid_key(progid) + "Pellam Registry 1\n" +
                         c + "]\n" + title + c + "\\Implemented Categories]\n" + c +
                         "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}]\n" + c +
                         "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}]\n" + c +
                         "\\LocalServer32]\n@=\"" + ServerOf(pair.program) + "\"\n" + c +
                         "\\ProgID]\n@=\"" + progid + ".1\"\n" + c +
                         "\\VersionIndependentProgID]\n@=\"" + progid + "\"\n";
  // Registration exports the listing key for an unlisted build too, so stopping here also checks
  // that no such entry was written: its text would be surplus in the comparison.
  if (!pair.listed) return expected;
  // TranslationEngine and PreferencesEditor get ".1" appended here, while the user dictionary and
  // TMA editors are taken from the row as they stand. The last four values are expected to exist
  // and be empty, which differs from being absent.
  return expected + "Pellam Registry 1\n[" + ListingKey(pair) + "]\n" + "\"SourceLanguage\"=\"" +
         std::string(pair.source_language) + "\"\n" + "\"TranslationLanguage\"=\"" +
         std::string(pair.target_language) + "\"\n" + "\"TranslationEngine\"=\"" + progid +
         ".1\"\n" +
         "\"PreferencesEditor\"=\"" + std::string(pair.preferences_editor) + ".1\"\n" +
         "\"DictionaryBrowser\"=\"P21DictionaryBrowserLight.Application\"\n" +
         "\"UDEditor\"=\"" + std::string(pair.user_dictionary_editor) + "\"\n" +
         "\"TMAEditor\"=\"" + std::string(pair.tma_editor) + "\"\n" +
         "\"FuzzyEditor\"=\"\"\n"
         "\"USEFEditor\"=\"\"\n"
         "\"PreEditor\"=\"\"\n"
         "\"PostEditor\"=\"\"\n";
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which does not see into an unnamed
// namespace. That is why the unnamed namespace is closed before it and opened again after it.
// Without it a failing test would show the row as raw bytes instead of the program name.
void PrintTo(const EnginePair& pair, std::ostream* out) {
  *out << pair.program;
}

namespace {

// Each TEST_P of this fixture runs once per row of the two tables named at the end. The tests
// register the server themselves, so none depends on another having run first.
class VariantsProcessTest : public ::testing::TestWithParam<EnginePair> {
 protected:
  const EnginePair& pair() const { return GetParam(); }
  std::string server() const { return ServerOf(pair().program); }

  // Registers the build and creates its engine over the bus.
  void CreateBuildEngine(ComPtr<ITranslationEngine3>& engine) {
    // The ASSERT macros return from the enclosing function, so this helper must be void and hands
    // the engine out by reference. A failure ends only the helper; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    RegisterEngineInterfaces();
    ASSERT_EQ(RunServer(server(), "-RegServer"), 0);
    // The registering process has to be gone before the engine is created, since a server that is
    // still ending would refuse the activation.
    ASSERT_TRUE(ServerEnds(30s, server()));
    // Static, so COM is joined once per test process and later tests look at the same stored
    // result.
    static const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(joined));
    // CLSCTX_LOCAL_SERVER accepts only an engine in a process of its own, so the calls made
    // through this pointer cross the process boundary.
    ASSERT_EQ(CoCreateInstance(pair().engine_clsid, nullptr, CLSCTX_LOCAL_SERVER,
                               ITranslationEngine3::kIid,
                               reinterpret_cast<void**>(engine.GetAddressOf())),
              S_OK);
  }
};

TEST_P(VariantsProcessTest, RegistrationWritesItsRowAndUnregistrationRemovesIt) {
  ASSERT_EQ(RunServer(server(), "-RegServer"), 0);
  EXPECT_EQ(Registration(pair()), Expected(pair()));
  // The type library is kept out of Registration because only its presence and later absence are
  // checked, not its text.
  const std::string type_library =
      "HKEY_CLASSES_ROOT\\TypeLib\\" + ToUtf8(GuidToU16String(pair().libid));
  EXPECT_NE(Export(type_library), "");
  // Expected already rules out an entry under the build's own key name. This looks through the
  // whole listing for the tag, so an entry under another name is found too. A missing listing
  // exports as an empty string and passes.
  if (!pair().listed) {
    EXPECT_EQ(Export(kListing).find(std::string(pair().short_tag)), std::string::npos)
        << "an unlisted build has no entry among the listed engines";
  }
  ASSERT_EQ(RunServer(server(), "-UnregServer"), 0);
  // One comparison covers all four keys: a single key left behind would add at least its header
  // line to the text.
  EXPECT_EQ(Registration(pair()), "");
  EXPECT_EQ(Export(type_library), "");
}

// The sentence each build is given and what it answers.
struct Sentence {
  std::string_view program;
  std::string_view source;
  std::string_view translation;
};

// Searched by program name, so a build added to either table needs a row here or two of the
// parameterised tests stop at their null check. Answers are compared exactly, including the space
// that ends the P21CsETranslationEngine row.
constexpr Sentence kSentences[] = {
    {"P21JCtTranslationEngine", "私は学生です。", "我是學生。"},
    {"P21CtJTranslationEngine", "我們喜歡貓。", "私たち好き猫。"},
    {"P21CsJTranslationEngine", "我是学生。", "私です学生。"},
    {"P21JCsTranslationEngine", "私は学生です。", "我是学生。"},
    {"P21CsETranslationEngine", "你好。", "nǐ hǎo。 "},
    {"P21CsCtTranslationEngine", "软件和鼠标", "軟體和滑鼠"},
    {"P21CtCsTranslationEngine", "軟體和滑鼠", "软件和鼠标"},
    {"P21EJTranslationEngine", "I like my cat.", "私好き私の猫."},
    {"P21JETranslationEngine", "私は学生です。", "I am student."},
};

// Runs `lines` after creating the build's engine as "engine" in
// pellam-script; its output, with the exit status checked (0, or not 0 when
// the script is to fail).
std::string RunScript(const EnginePair& pair, const std::string& lines, bool fails = false) {
  // TMPDIR must be set in the environment. The file is named after the program, so a later script
  // for the same build overwrites the earlier one.
  const std::string path =
      std::string(std::getenv("TMPDIR")) + "/" + std::string(pair.program) + ".vbs";
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // pellam-script opens the file. The lines go in unchanged, so a quotation mark inside a script
  // string must already be doubled by the caller.
  std::ofstream(path) << "Set engine = CreateObject(\"" << ProgId(pair) << "\")\n" << lines;
  // Error output is merged into the pipe, so that a test of a failing script can search for the
  // error text and a failed check can show it.
  FILE* pipe = ::popen((kBin + "/pellam-script " + path + " 2>&1").c_str(), "r");
  std::string output;
  // A line longer than 255 bytes arrives in several pieces, which the loop joins again without
  // loss.
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // pclose waits for the script to end and yields its status. Only zero and non-zero are told
  // apart, and a mismatch is recorded without stopping, so the caller still gets the output to
  // compare.
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)) != 0, fails) << output;
  return output;
}

TEST_P(VariantsProcessTest, ScriptTranslatesASentence) {
  const Sentence* sentence = nullptr;
  for (const Sentence& s : kSentences) {
    if (s.program == pair().program) sentence = &s;
  }
  ASSERT_NE(sentence, nullptr);
  ASSERT_EQ(RunServer(server(), "-RegServer"), 0);
  ASSERT_TRUE(ServerEnds(30s, server())) << "a server still ending would refuse the activation";
  // Four Print statements give four lines, compared below as one text. The third joins both
  // languages with "|", so a pair X and Y must read "X to Y" on one line and "X|Y" on the next.
  const std::string output =
      RunScript(pair(),
                "Set engine_info = engine.TranslationEngineSpecification\n"
                "Print engine_info.FullName\n"
                "Print engine_info.LanguagePair\n"
                "Print engine_info.SourceLanguage & \"|\" & engine_info.TargetLanguage\n"
                "Print engine.Translate(\"" +
                    std::string(sentence->source) + "\")\n");
  EXPECT_EQ(output, "Pellam2020 " + std::string(pair().short_tag) + " Translation Engine " +
                        std::string(pair().version) + "\n" + std::string(pair().source_language) +
                        " to " + std::string(pair().target_language) + "\n" +
                        std::string(pair().source_language) + "|" +
                        std::string(pair().target_language) + "\n" +
                        std::string(sentence->translation) + "\n");
  EXPECT_TRUE(ServerEnds(30s, server()));
}

// A fresh installation of each build with example sentences copies its
// shipped file at start and answers a sentence of it from there.
TEST(ExampleSentencesProcessTest, EachBuildAnswersFromItsShippedExamples) {
  namespace fs = std::filesystem;
  ASSERT_EQ(std::system((kBin + "/P21MultiTMASearch -RegServer").c_str()), 0);
  // The rows mirror each other: the source of P21JCtTranslationEngine is the answer of
  // P21CtJTranslationEngine and the reverse, and likewise for the two Simplified builds.
  const struct {
    std::string_view program;
    std::string_view folder;
    std::string_view source;
    std::string_view translation;
  } cases[] = {
      {"P21JCtTranslationEngine", "JCtTranslation", "今日はいい天気ですね。", "今天天氣真好啊。"},
      {"P21JCsTranslationEngine", "JCsTranslation", "今日はいい天気ですね。", "今天天气真好啊。"},
      {"P21CtJTranslationEngine", "CtJTranslation", "今天天氣真好啊。", "今日はいい天気ですね。"},
      {"P21CsJTranslationEngine", "CsJTranslation", "今天天气真好啊。", "今日はいい天気ですね。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // The result is dereferenced at once, so each program named in the cases must have a row in
    // the build tables.
    const EnginePair& pair = *FindEnginePair(c.program);
    const fs::path folder = ShellFolderPath(ShellFolder::kPersonal) / c.folder / "TMA";
    // Makes the installation fresh: a file left by an earlier run would let the existence check
    // below pass without any copying. Whatever the folder held is deleted; a folder that does not
    // exist is no error.
    fs::remove_all(folder);
    ASSERT_EQ(RunServer(ServerOf(c.program), "-RegServer"), 0);
    ASSERT_TRUE(ServerEnds(30s, ServerOf(c.program)));
    EXPECT_EQ(RunScript(pair, "Print engine.Translate(\"" + std::string(c.source) + "\")\n"),
              std::string(c.translation) + "\n");
    EXPECT_TRUE(fs::exists(folder / ("_PELLAMUSER.zdm" + std::string(pair.pair_suffix))));
    EXPECT_TRUE(ServerEnds(30s, ServerOf(c.program)));
  }
}

// The default styles of the English and Japanese engines name the standard
// user files and carry the learning setting and the engines' options.
TEST(OutsideEngineStyleProcessTest, DefaultStylesNameTheStandardFilesAndOptions) {
  // Eight values joined by "|", in the order in which the loop below asks for them: three
  // dictionaries, the learning file, then four options of the engine. No value may itself contain
  // "|".
  const struct {
    std::string_view program;
    std::string_view values;
  } cases[] = {
      {"P21EJTranslationEngine",
       "file:///_PellamUser.zdmej|file:///_PellamUser.zduej|builtin://Halvorn E to J "
       "Dictionary.sdej|file:///_PellamUser.lrnej|Desu|Japanese|Unchanged|0"},
      {"P21JETranslationEngine",
       "file:///_PellamUser.zdmje|file:///_PellamUser.zduje|builtin://Halvorn J to E "
       "Dictionary.sdje|file:///_PellamUser.lrnje|declarative|human|Default|no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const EnginePair& pair = *FindEnginePair(c.program);
    ASSERT_EQ(RunServer(ServerOf(c.program), "-RegServer"), 0);
    ASSERT_TRUE(ServerEnds(30s, ServerOf(c.program)));
    const bool ej = pair.pair_suffix == "ej";
    std::string lines = "Set style = engine.Preferences\n";
    // The first four names are common, the rest depend on the engine. For "ej", Politeness pairs
    // with Desu, ProperNouns with Japanese, DigitTranslation with Unchanged and tech10 with 0;
    // otherwise GENE_LIST pairs with declarative, and so on.
    for (std::string_view name :
         {"Dictionary_0", "Dictionary_1", "Dictionary_2", "UseLearningFolder",
          ej ? "Politeness" : "GENE_LIST", ej ? "ProperNouns" : "TRAN_NO_SUBJ",
          ej ? "DigitTranslation" : "GENE_ARTCL", ej ? "tech10" : "TRAN_ABBR"}) {
      lines += "Print style.Preference(\"" + std::string(name) + "\")\n";
    }
    std::string expected(c.values);
    // Seven separators become line ends, and the one appended in the comparison closes the eighth
    // line, matching one Print per value.
    std::replace(expected.begin(), expected.end(), '|', '\n');
    EXPECT_EQ(RunScript(pair, lines), expected + "\n");
    EXPECT_TRUE(ServerEnds(30s, ServerOf(c.program)));
  }
}

// The script builds replace phrases unless the engine's style says not to.
TEST(ScriptBuildProcessTest, NotReplacePhraseTurnsPhraseReplacementOff) {
  // The two answers differ where a phrase has its own word: 软件 becomes 軟體 as a phrase but 軟件
  // character by character, and 鼠标 becomes 滑鼠 or 鼠標.
  const struct {
    std::string_view program;
    std::string_view source;
    std::string_view with_phrases;
    std::string_view without_phrases;
  } cases[] = {
      {"P21CsCtTranslationEngine", "软件和鼠标", "軟體和滑鼠", "軟件和鼠標"},
      {"P21CtCsTranslationEngine", "軟體和滑鼠", "软件和鼠标", "软体和滑鼠"},
  };
  for (const auto& c : cases) {
    const EnginePair& pair = *FindEnginePair(c.program);
    ASSERT_EQ(RunServer(ServerOf(c.program), "-RegServer"), 0);
    ASSERT_TRUE(ServerEnds(30s, ServerOf(c.program)));
    const std::string translate = "Print engine.Translate(\"" + std::string(c.source) + "\")\n";
    // One engine and one style serve all three translations. The first shows the default, the
    // second that a change to the style acts without handing it back to the engine, and the third
    // that "0" restores phrase replacement.
    EXPECT_EQ(RunScript(pair, "Set style = engine.Preferences\n" + translate +
                                  "style.Preference(\"NotReplacePhrase\") = \"1\"\n" + translate +
                                  "style.Preference(\"NotReplacePhrase\") = \"0\"\n" + translate),
              std::string(c.with_phrases) + "\n" + std::string(c.without_phrases) + "\n" +
                  std::string(c.with_phrases) + "\n");
    EXPECT_TRUE(ServerEnds(30s, ServerOf(c.program)));
  }
}

// Under an HTML style each build reads the markup by its own built-in scheme:
// with the copy rules B is left out of the copied markup and the no-break
// space stays a reference; without them B is copied and the reference is
// read as its character.
TEST(MarkupVariantProcessTest, EachBuildReadsMarkupByItsScheme) {
  const struct {
    std::string_view program;
    std::string_view source;
    bool copy_rules;
  } cases[] = {
      {"P21JCtTranslationEngine", "<P><B>软件</B>&nbsp;私は学生です。</P>", true},
      {"P21JCsTranslationEngine", "<P><B>软件</B>&nbsp;私は学生です。</P>", true},
      {"P21CtJTranslationEngine", "<P><B>學生</B>&nbsp;你好。</P>", false},
      {"P21CsJTranslationEngine", "<P><B>学生</B>&nbsp;你好。</P>", false},
      {"P21CsETranslationEngine", "<P><B>学生</B>&nbsp;你好。</P>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const EnginePair& pair = *FindEnginePair(c.program);
    ASSERT_EQ(RunServer(ServerOf(c.program), "-RegServer"), 0);
    ASSERT_TRUE(ServerEnds(30s, ServerOf(c.program)));
    const std::string output = RunScript(pair,
                                         "Set style = engine.Preferences\n"
                                         "style.Preference(\"HTML\") = \"1\"\n"
                                         "Print engine.Translate(\"" +
                                             std::string(c.source) + "\")\n");
    EXPECT_TRUE(output.starts_with("<P>") && output.ends_with("</P>\n")) << output;
    // Both checks compare a found-or-not result with copy_rules, in opposite senses. With true,
    // "<B>" must be absent and "&nbsp;" present; with false, "<B>" must be present and "&nbsp;"
    // absent. The translated words themselves are not compared.
    EXPECT_EQ(output.find("<B>") == std::string::npos, c.copy_rules) << output;
    EXPECT_EQ(output.find("&nbsp;") != std::string::npos, c.copy_rules) << output;
    EXPECT_TRUE(ServerEnds(30s, ServerOf(c.program)));
  }
}

// Inline markup stays around its words in the romanising build and around
// the Chinese a Chinese to Japanese engine passes through in another script.
TEST(MarkupVariantProcessTest, InlineMarkupStaysAroundItsWords) {
  const struct {
    std::string_view program;
    std::string_view source;
    // The doubled quotation marks in the second source are script escapes: the engine receives
    // href="m", which is also what it must return. In the first answer à is expected as a
    // reference, while ǒ, ě and ī stay characters.
    std::string_view translation;
  } cases[] = {
      {"P21CsETranslationEngine", "<p>我们<i>在</i>北京。</p>",
       "<p>wǒ men <i>z&agrave;i </i>běi jīng。 </p>"},
      {"P21CtJTranslationEngine", "<p>請看<a href=\"\"m\"\">鏡像站點</a>。</p>",
       "<p>请見る<a href=\"m\">镜像站点</a>。</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const EnginePair& pair = *FindEnginePair(c.program);
    ASSERT_EQ(RunServer(ServerOf(c.program), "-RegServer"), 0);
    ASSERT_TRUE(ServerEnds(30s, ServerOf(c.program)));
    EXPECT_EQ(RunScript(pair,
                        "Set style = engine.Preferences\n"
                        "style.Preference(\"HTML\") = \"1\"\n"
                        "Print engine.Translate(\"" +
                            std::string(c.source) + "\")\n"),
              std::string(c.translation) + "\n");
    EXPECT_TRUE(ServerEnds(30s, ServerOf(c.program)));
  }
}

// The script builds carry no markup scheme: an HTML request fails with the
// loader's error and writes nothing, unless the user's SGML catalog names a
// scheme for the style's document type; then every text stays in its
// element.
TEST(MarkupVariantProcessTest, ScriptBuildsTranslateMarkupWithASchemeFoundElsewhere) {
  const struct {
    std::string_view program;
    std::string_view source;
    std::string_view translation;
  } cases[] = {
      {"P21CsCtTranslationEngine", "<p>第一句。第二句。</p>", "<p>第一句。第二句。</p>"},
      {"P21CsCtTranslationEngine", "<p>用<em>鼠标</em>和软件。</p>", "<p>用<em>滑鼠</em>和軟體。</p>"},
      {"P21CtCsTranslationEngine", "<p>用<em>滑鼠</em>。</p>", "<p>用<em>鼠标</em>。</p>"},
  };
  constexpr char16_t kCatalog[] = u"Software\\Halvorn_Corp\\PellamV21\\SGMLCatalog";
  const std::filesystem::path scheme =
      std::filesystem::path(std::getenv("TMPDIR")) / "html-test.scheme";
  // Written in full and closed by the end of this statement. P is marked breaking and EM is not,
  // matching the cases, where P encloses whole sentences and EM a word within one.
  std::ofstream(scheme, std::ios::binary) << "<TAG name=P breaking>\n<TAG name=EM>\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + std::string(c.source));
    const EnginePair& pair = *FindEnginePair(c.program);
    ASSERT_EQ(RunServer(ServerOf(c.program), "-RegServer"), 0);
    ASSERT_TRUE(ServerEnds(30s, ServerOf(c.program)));
    // The same script runs twice, so the catalog entry written in between is what turns failure
    // into success. The failing run must come first.
    const std::string script =
        "Set style = engine.Preferences\n"
        "style.Preference(\"HTML\") = \"1\"\n"
        "style.Preference(\"SGMLPublicDocTypeID\") = \"-//Pellam//DTD Test HTML//EN\"\n"
        "Print engine.Translate(\"" +
        std::string(c.source) + "\")\n";
    // No scheme: the request fails and prints nothing.
    const std::string output = RunScript(pair, script, true);
    EXPECT_NE(output.find("0x80070002: Cannot find the markup scheme file 'HTMLMarkup'"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("<p>"), std::string::npos) << output;
    // The catalog names a scheme for the style's document type.
    auto catalog = RegKey::Create(HKEY_CURRENT_USER, kCatalog);
    ASSERT_TRUE(catalog);
    // The shared ending 0 ties the document type to its file. The type must equal the
    // SGMLPublicDocTypeID the script sets on the style.
    ASSERT_EQ(catalog->WriteString(u"DocTypes0", u"-//Pellam//DTD Test HTML//EN"), ERROR_SUCCESS);
    ASSERT_EQ(catalog->WriteString(u"FilePath0", scheme.u16string()), ERROR_SUCCESS);
    EXPECT_EQ(RunScript(pair, script), std::string(c.translation) + "\n");
    // Removes the entry so that the next case again starts without a scheme; otherwise its first
    // run would not fail as expected.
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp\\PellamV21\\SGMLCatalog");
    EXPECT_TRUE(ServerEnds(30s, ServerOf(c.program)));
  }
}

// The libraries take NUL-terminated text: a NUL, another control character
// or a lone surrogate inside a text comes back where it stood, with the
// sentences around it translated; text no dictionary knows comes back
// whole, also in sentences of 600 and 601 units, the longest the engine
// takes and the first it passes through.
TEST_P(VariantsProcessTest, NoCharacterOfATextIsLostSilently) {
  ComPtr<ITranslationEngine3> engine;
  ASSERT_NO_FATAL_FAILURE(CreateBuildEngine(engine));
  const Sentence* sentence = nullptr;
  for (const Sentence& s : kSentences) {
    if (s.program == pair().program) sentence = &s;
  }
  ASSERT_NE(sentence, nullptr);
  const std::u16string source = ToUtf16(sentence->source);
  const std::u16string translation = ToUtf16(sentence->translation);
  // Text goes in and comes back with its length, so a NUL inside it does not cut the comparison
  // short. The lambda returns a value and therefore uses EXPECT, as ASSERT would need a void
  // function.
  const auto translate = [&](const std::u16string& text) {
    Bstr out;
    EXPECT_EQ(engine->Translate(Bstr(text).Get(), out.Receive()), S_OK);
    return std::u16string(out.view());
  };

  // The surrogates stay lone in both positions, because no source or translation begins or ends
  // with the other half of a pair. The trace shows the unit as a number, since it may not be
  // printable.
  for (const char16_t unit : {u'\0', u'\x01', u'\x7F', u'\xD800', u'\xDC00'}) {
    SCOPED_TRACE(static_cast<int>(unit));
    EXPECT_EQ(translate(source + unit + source), translation + unit + translation);
    EXPECT_EQ(translate(source + unit), translation + unit);
  }
  // x is in no dictionary; the English output may make it a capital.
  const auto xs = [](std::u16string_view text) {
    return std::count_if(text.begin(), text.end(),
                         [](char16_t c) { return c == u'x' || c == u'X'; });
  };
  // Only the letters are counted, so spacing or punctuation an engine adds does not matter, but a
  // dropped or doubled x does.
  for (const std::size_t length : {600, 601}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(xs(translate(std::u16string(length, u'x'))), static_cast<std::ptrdiff_t>(length));
  }
  // No sentence or answer in the table contains an x, so exactly 200 + 200 must return. The
  // longest source has 14 units, which keeps the whole text at 414 or fewer, below the 600 limit.
  const std::u16string padding(200, u'x');
  EXPECT_EQ(xs(translate(padding + source + padding)), 400);
  // The reference must go before the wait, because the server is expected to end only once its
  // client has let go.
  engine.reset();
  EXPECT_TRUE(ServerEnds(30s, server()));
}

TEST_P(VariantsProcessTest, ServesUnderItsNameAndAnswersDictionaryInterfacesOnlyWhereItHasThem) {
  ComPtr<ITranslationEngine3> engine;
  ASSERT_NO_FATAL_FAILURE(CreateBuildEngine(engine));
  // Checked while the engine reference is held, so the server is certainly running at this point.
  EXPECT_TRUE(IsNamedMutexHeldElsewhere(ToUtf16(pair().program)))
      << "a serving process holds the mutex of its own name";
  // Two of the interfaces depend on this flag, and a build without them must answer exactly
  // E_NOINTERFACE. IHNDictionaryInformation is expected from every build.
  const bool script_build = !pair().dictionary_interfaces;
  ComPtr<IAlternateWord3> alternates;
  EXPECT_EQ(engine.As(&alternates), script_build ? E_NOINTERFACE : S_OK);
  ComPtr<IDictionaryBrowsingFinder> browsing;
  EXPECT_EQ(engine.As(&browsing), script_build ? E_NOINTERFACE : S_OK);
  ComPtr<IHNDictionaryInformation> information;
  EXPECT_EQ(engine.As(&information), S_OK);
  // Each successful As took a further reference to the engine, so all of them are released before
  // waiting for the server to end. Resetting a pointer that stayed empty does nothing.
  alternates.reset();
  browsing.reset();
  information.reset();
  engine.reset();
  EXPECT_TRUE(ServerEnds(30s, server()));
}

// The last argument makes test names end in the program name instead of a row number. GoogleTest
// requires such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, VariantsProcessTest, ::testing::ValuesIn(kEnginePairs),
                         [](const ::testing::TestParamInfo<EnginePair>& info) {
                           return std::string(info.param.program);
                         });
// Runs the same tests over the second table, so its rows must meet the same expectations for
// registration, sentences and interfaces.
INSTANTIATE_TEST_SUITE_P(OutsideEngines, VariantsProcessTest,
                         ::testing::ValuesIn(kOutsideEnginePairs),
                         [](const ::testing::TestParamInfo<EnginePair>& info) {
                           return std::string(info.param.program);
                         });

}  // namespace
}  // namespace pellam
