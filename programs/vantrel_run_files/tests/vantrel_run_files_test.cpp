// The batch job queue from outside, through vantrel_run_files against the
// registered engine servers: outputs compared line by line with a bare
// client's translation, failures with their states and log lines, a stop
// (SIGINT) mid-file with and without partial outputs, and an engine
// server killed mid-file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/documents/html_text.h"
#include "batch/documents/vantrel_pref_file.h"
#include "framework/codes/code_pages.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/testing/iconv_encode.h"
#include "platform/testing/program_run.h"
#include "platform/text/utf.h"

extern char** environ;

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
constexpr auto kWait = std::chrono::seconds(120);  // only bounds a failing test
constexpr char kJct[] = "Japanese to ChineseT";

const std::string kBin = PELLAM_BIN_DIR;

// One run of the tool with its standard output read line by line; standard
// error is left to the test's. The destructor ends a process still running.
class Tool {
 public:
  // `launcher`: a program (and its arguments) that runs the tool.
  explicit Tool(std::vector<std::string> args, std::vector<std::string> launcher = {}) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    args.insert(args.begin(), kBin + "/vantrel_run_files");
    args.insert(args.begin(), launcher.begin(), launcher.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;
  ~Tool() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  // Reads lines until one starts with `prefix`; false when the output ends.
  bool WaitForLineStartingWith(const std::string& prefix) {
    return WaitForLine([&](const std::string& line) { return line.starts_with(prefix); });
  }
  bool WaitForLine(const std::function<bool(const std::string&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    for (;;) {
      for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        lines_.push_back(line);
        if (wanted(line)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Reads lines until the progress reaches a whole request (more than one
  // loaded window of the long files here).
  bool WaitForARequest() {
    return WaitForLine([](const std::string& line) {
      return line.starts_with("progress ") && std::stoll(line.substr(9)) >= 40000;
    });
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // The exit status once every line is read; nullopt when it does not end.
  std::optional<int> Finish() {
    while (WaitForLineStartingWith("\x01")) {
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  // The lines read that start with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : lines_)
      if (line.starts_with(prefix)) found.push_back(line);
    return found;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
  std::optional<int> status_;
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The lines of a text with its line ends made LF, the last empty one dropped.
std::vector<std::u16string> Lines(std::u16string text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n' || text[i] == u'\r') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The one output file in `folder`, decoded (a byte-order mark decides).
std::u16string OnlyOutput(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  EXPECT_EQ(files.size(), 1U);
  if (files.size() != 1) return {};
  return framework::DecodeText(ReadBytes(files[0]), 65001);
}

// The sentence ends a Japanese or Chinese text holds.
std::size_t SentenceEnds(std::u16string_view text) {
  std::size_t count = 0;
  for (char16_t c : text) count += (c == u'。' || c == u'！' || c == u'？') ? 1 : 0;
  return count;
}

// The translation a bare client gets from the engine of `prog_id`.
std::u16string BareTranslation(const char16_t* prog_id, std::u16string_view text, bool html) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(prog_id, &clsid), S_OK);
  ComPtr<ITranslationEngine3> engine;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationEngine3,
                             reinterpret_cast<void**>(engine.GetAddressOf())),
            S_OK);
  if (!engine) return {};
  ComPtr<IDispatch> style;
  EXPECT_EQ(engine->GetDefaultPreferences(style.GetAddressOf()), S_OK);
  ComPtr<ITranslationPreferences2> preferences;
  EXPECT_EQ(style.As(&preferences), S_OK);
  EXPECT_EQ(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(html ? u"1" : u"0").Get()), S_OK);
  EXPECT_EQ(engine->put_Preferences(style.Get()), S_OK);
  Bstr translated;
  EXPECT_EQ(engine->Translate(Bstr(text).Get(), translated.Receive()), S_OK);
  return std::u16string(BstrView(translated.Get()));
}

constexpr char kJapanese[] =
    "私は学生です。今日は天気がいいです。\n"
    "日本語を勉強します。友達と映画を見ました！\n"
    "今日はいい天気ですね。\n";
constexpr char kHtml[] =
    "<HTML><HEAD><TITLE>学校</TITLE></HEAD>\n"
    "<BODY><P>私たちの<EM>学校</EM>。</P>\n<P>日本語を勉強します。<CODE>x &lt; y</CODE></P>\n"
    "<IMG src=\"school.png\" alt=\"私たちの学校\"></BODY></HTML>\n";

// A text long enough that a run of it takes many requests.
std::string LongJapanese(int lines) {
  const char* sentences[] = {"私は学生です。", "今日は天気がいいです。", "日本語を勉強します。",
                             "友達と映画を見ました！", "今日はいい天気ですね。"};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    for (int j = 0; j < 3; ++j) text += sentences[(i + j) % 5];
    text += "\n";
  }
  return text;
}

class RunFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterEngineInterfaces();
    for (const char* program :
         {"P21TranslationEngineLocator", "P21FilterLanguages", "P21JCtTranslationEngine",
          "P21MultiTMASearch", "P21CsJTranslationEngine", "P21CompoTransEngine"}) {
      ASSERT_EQ(std::system((kBin + "/" + program + " -RegServer").c_str()), 0) << program;
    }
  }

  void SetUp() override {
    root_ = fs::path(std::getenv("TMPDIR")) /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(root_ / "in");
    fs::create_directories(root_ / "out");
  }

  fs::path In(const std::string& name) const { return root_ / "in" / name; }
  fs::path Out() const { return root_ / "out"; }

  std::vector<std::string> Args(std::string output, std::vector<fs::path> files,
                                std::string pair = kJct) const {
    std::vector<std::string> args = {"--pair",          std::move(pair), "--output",
                                     std::move(output), "--out-dir",     Out().string()};
    for (const fs::path& file : files) args.push_back(file.string());
    return args;
  }

  fs::path root_;
};

TEST_F(RunFilesTest, OutputsMatchABareClientLineByLine) {
  struct Case {
    const char* name;
    std::string bytes;  // the source file
    const char* output;
    bool html;               // the bare client reads markup
    bool body_text = false;  // the bare client gets the text the page's body shows
    UINT code_page = 65001;  // of the source file
  };
  const Case cases[] = {
      {"plain.txt", kJapanese, "same", false},
      {"plain-as-text.txt", kJapanese, "text", false},
      {"with-bom.txt", std::string("\xEF\xBB\xBF") + kJapanese, "same", false},
      {"crlf.txt", "私は学生です。\r\n今日は天気がいいです。\r\n", "same", false},
      {"page.html", kHtml, "same", true},
      {"page-as-text.html", kHtml, "text", false, true},
      {"page-as-text-sjis.htm",
       "<html><head><meta charset=\"Shift_JIS\"></head><body><pre>" +
           testing::IconvEncode("CP932", ToUtf16(kJapanese)) + "</pre><table><tr><td>" +
           testing::IconvEncode("CP932", u"私は学生です。</td><td>&lt;今日&gt;") +
           "</table></body></html>",
       "text", false, true, 932},
      {"long.txt", LongJapanese(1500), "text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Out());
    fs::create_directories(Out());
    WriteBytes(In(c.name), c.bytes);
    Tool tool(Args(c.output, {In(c.name)}));
    EXPECT_EQ(tool.Finish(), 0);
    EXPECT_EQ(tool.Lines("item "),
              std::vector<std::string>{"item 0 translated " + In(c.name).string()});
    EXPECT_TRUE(tool.Lines("log: ").empty());
    std::u16string source = framework::DecodeText(c.bytes, c.code_page);
    if (c.body_text) source = HtmlBodyText(source);
    const std::vector<std::u16string> expected =
        Lines(BareTranslation(u"P21JCtTranslationEngine.TranslationEngine", source, c.html));
    const std::vector<std::u16string> got = Lines(OnlyOutput(Out()));
    EXPECT_EQ(got.size(), Lines(source).size());
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(ToUtf8(got[i]), ToUtf8(expected[i])) << "line " << i;
  }
}

TEST_F(RunFilesTest, EachItemEndsInItsOwnStateWithItsLogLines) {
  WriteBytes(In("good.txt"), kJapanese);
  Tool tool(Args("same", {In("good.txt"), In("missing.txt"), In("good.txt")}));
  EXPECT_EQ(tool.Finish(), 1);
  EXPECT_EQ(tool.Lines("item "),
            (std::vector<std::string>{"item 0 translated " + In("good.txt").string(),
                                      "item 1 failed " + In("missing.txt").string(),
                                      "item 2 translated " + In("good.txt").string()}));
  EXPECT_EQ(tool.Lines("log: "),
            (std::vector<std::string>{
                "log: Could not open input file because it is missing or in use by another "
                "application.",
                "log: Error during translation.  "}));
  // The failed item left nothing; the two good ones an output each.
  EXPECT_EQ(std::distance(fs::directory_iterator(Out()), fs::directory_iterator()), 2);
}

TEST_F(RunFilesTest, AWriteErrorFailsTheItemAndLeavesNoOutput) {
  WriteBytes(In("long.txt"), LongJapanese(3000));
  WriteBytes(In("short.txt"), kJapanese);
  // The pair chosen once, so that the limited run writes only its output.
  EXPECT_EQ(Tool(Args("text", {In("short.txt")})).Finish(), 0);
  fs::remove_all(Out());
  fs::create_directories(Out());
  // Files of the tool may not grow beyond 64 KiB: a write of the output fails
  // (EFBIG; the signal it would raise is ignored, and stays so in the tool).
  ::signal(SIGXFSZ, SIG_IGN);
  Tool tool(Args("text", {In("long.txt")}), {"/usr/bin/prlimit", "--fsize=65536", "--"});
  EXPECT_EQ(tool.Finish(), 1);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(tool.Lines("item "),
            std::vector<std::string>{"item 0 failed " + In("long.txt").string()});
  EXPECT_EQ(tool.Lines("log: "), std::vector<std::string>{"log: Error writing output file.  "});
  EXPECT_TRUE(fs::is_empty(Out()));
}

TEST_F(RunFilesTest, AStopMidFileCancelsAndKeepsAPartialOutputOnlyWhenAskedFor) {
  WriteBytes(In("long.txt"), LongJapanese(6000));
  for (const bool partial : {true, false}) {
    SCOPED_TRACE(partial);
    fs::remove_all(Out());
    fs::create_directories(Out());
    ASSERT_EQ(
        VantrelPrefFile().SetDWORD(vantrel_pref::kCreatePartialOutputOnErrors, partial ? 1 : 0),
        ERROR_SUCCESS);
    std::vector<std::string> args = Args("text", {In("long.txt")});
    args.push_back("--progress");
    Tool tool(args);
    // Stopped once a whole request (at most one loaded window) has come in.
    ASSERT_TRUE(tool.WaitForARequest());
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Finish(), 1);
    EXPECT_EQ(tool.Lines("item "),
              std::vector<std::string>{"item 0 canceled " + In("long.txt").string()});
    if (partial) {
      const std::vector<std::u16string> got = Lines(OnlyOutput(Out()));
      EXPECT_GT(got.size(), 0U);
      EXPECT_LT(got.size(), 6000U);
    } else {
      EXPECT_TRUE(fs::is_empty(Out()));
    }
  }
}

// A translation memory's text reaches its name only when the run closes
// it: a tool killed midway leaves the empty reservation, never a truncated
// document (the text lies in a hidden file beside it).
TEST_F(RunFilesTest, AToolKilledMidFileLeavesNoTruncatedTranslationMemory) {
  WriteBytes(In("long.txt"), LongJapanese(6000));
  std::vector<std::string> args = Args("tmx", {In("long.txt")});
  args.push_back("--progress");
  Tool tool(args);
  // Killed once a whole request has come in (its units are written).
  ASSERT_TRUE(tool.WaitForARequest());
  tool.Signal(SIGKILL);
  EXPECT_EQ(tool.Finish(), 128 + SIGKILL);
  std::size_t memories = 0;
  for (const auto& entry : fs::directory_iterator(Out())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) continue;  // the killed run's hidden text
    ++memories;
    EXPECT_EQ(entry.path().extension(), ".tmx") << name;
    EXPECT_EQ(fs::file_size(entry.path()), 0U) << name;
  }
  EXPECT_EQ(memories, 1U);
}

TEST_F(RunFilesTest, AnEngineServerKilledMidFileFailsItsItemAndTheNextJobGetsANewOne) {
  WriteBytes(In("long.txt"), LongJapanese(6000));
  WriteBytes(In("short.txt"), kJapanese);
  std::vector<std::string> args = Args("text", {In("long.txt"), In("short.txt")});
  args.push_back("--progress");
  Tool tool(args);
  ASSERT_TRUE(tool.WaitForLineStartingWith("progress "));
  const std::string pid =
      testing::BusNameOwnerPid(BusNameForProgram(kBin + "/P21JCtTranslationEngine"));
  ASSERT_FALSE(pid.empty());
  ::kill(std::stoi(pid), SIGKILL);
  EXPECT_EQ(tool.Finish(), 1);
  EXPECT_EQ(tool.Lines("item "),
            (std::vector<std::string>{"item 0 failed " + In("long.txt").string(),
                                      "item 1 translated " + In("short.txt").string()}));
  EXPECT_EQ(tool.Lines("log: "),
            (std::vector<std::string>{"log: The translation engine ended unexpectedly.  ",
                                      "log: Error during translation.  "}));
}

// Deferred lists through the whole run: a good one is translated from its
// body behind an escaped link; hostile ones fail their item and write
// nothing anywhere.
TEST_F(RunFilesTest, DeferredListsAreAppliedOrRefused) {
  WriteBytes(In("good.txt"),
             ";HNEJ VNT 1.0\nAVS=fastest\nURL1=http://example.org/?a=1&b=\"<2>\"\n\n" +
                 std::string(kJapanese));
  WriteBytes(In("outside.txt"),
             ";HNEJ VNT 1.0\nNumberOfDictionaries=1\nDictionary1=../../x.zdujct\n\n" +
                 std::string(kJapanese));
  WriteBytes(In("lying.txt"), ";HNEJ VNT 1.0\nNumberOfDictionaries=99999999\n\n" +
                                  std::string(kJapanese));
  Tool tool(Args("same", {In("good.txt"), In("outside.txt"), In("lying.txt")}));
  EXPECT_EQ(tool.Finish(), 1);
  EXPECT_EQ(tool.Lines("item "),
            (std::vector<std::string>{"item 0 translated " + In("good.txt").string(),
                                      "item 1 failed " + In("outside.txt").string(),
                                      "item 2 failed " + In("lying.txt").string()}));
  EXPECT_EQ(tool.Lines("log: "),
            (std::vector<std::string>{"log: Invalid input file.  ", "log: Error during translation.  ",
                                      "log: Invalid input file.  ", "log: Error during translation.  "}));
  const std::vector<std::u16string> got = Lines(OnlyOutput(Out()));
  const std::vector<std::u16string> expected = Lines(
      BareTranslation(u"P21JCtTranslationEngine.TranslationEngine", ToUtf16(kJapanese), false));
  ASSERT_EQ(got.size(), expected.size() + 1);
  EXPECT_EQ(ToUtf8(got[0]),
            "<CENTER><A  HREF=\"http://example.org/?a=1&amp;b=&quot;&lt;2&gt;&quot;\">"
            "http://example.org/?a=1&amp;b=&quot;&lt;2&gt;&quot;</A></CENTER><HR>");
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i - 1]);
  // Nothing but the three lists beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "in"), fs::directory_iterator()), 3);
}

// Files nobody here wrote: the Japanese tutor of an editor in EUC-JP and
// Shift_JIS and pages of the Debian reference, each translated without a
// sentence lost.
TEST_F(RunFilesTest, RealFilesLoseNoSentence) {
  struct Case {
    const char* path;
    const char* pair;
    UINT code_page;  // of the source, for counting
  };
  const Case cases[] = {
      {"/usr/share/vim/vim90/tutor/tutor.ja.euc", kJct, 51932},
      {"/usr/share/vim/vim90/tutor/tutor.ja.sjis", kJct, 932},
      {"/usr/share/doc/debian-reference-ja/docs/ch04.ja.html", kJct, 65001},
      {"/usr/share/doc/debian-reference-ja/docs/ch08.ja.html", kJct, 65001},
      {"/usr/share/doc/debian-reference-zh-cn/docs/ch04.zh-cn.html", "ChineseS to Japanese", 65001},
      {"/usr/share/doc/debian-reference-zh-cn/docs/apa.zh-cn.html", "ChineseS to Japanese", 65001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(fs::exists(c.path)) << "installed by scripts/install-deps";
    fs::remove_all(Out());
    fs::create_directories(Out());
    const fs::path input = In(fs::path(c.path).filename().string());
    fs::copy_file(c.path, input, fs::copy_options::overwrite_existing);
    Tool tool(Args("same", {input}, c.pair));
    EXPECT_EQ(tool.Finish(), 0);
    EXPECT_EQ(tool.Lines("item "), std::vector<std::string>{"item 0 translated " + input.string()});
    const std::u16string text = framework::DecodeText(ReadBytes(c.path), c.code_page);
    const std::u16string output = OnlyOutput(Out());
    EXPECT_GT(SentenceEnds(text), 10U);
    EXPECT_EQ(SentenceEnds(output), SentenceEnds(text));
  }
}

// Only the composite engine serves ChineseS to ChineseT: two engine
// servers chained through Japanese. A page comes out with its markup as the
// two engines give it one after the other.
TEST_F(RunFilesTest, AnHtmlPageThroughTheCompositeKeepsItsMarkup) {
  const std::string page =
      "<HTML><HEAD><TITLE>学校</TITLE></HEAD>\n"
      "<BODY><P>我们的<EM>学校</EM>。</P>\n<P>我学习日语。<CODE>x &lt; y</CODE></P>\n"
      "<IMG src=\"school.png\" alt=\"我们的学校\"></BODY></HTML>\n";
  WriteBytes(In("page.html"), page);
  Tool tool(Args("same", {In("page.html")}, "ChineseS to ChineseT"));
  EXPECT_EQ(tool.Finish(), 0);
  EXPECT_EQ(tool.Lines("item "),
            std::vector<std::string>{"item 0 translated " + In("page.html").string()});
  const std::u16string japanese =
      BareTranslation(u"P21CsJTranslationEngine.TranslationEngine", ToUtf16(page), true);
  const std::u16string expected =
      BareTranslation(u"P21JCtTranslationEngine.TranslationEngine", japanese, true);
  const std::vector<std::u16string> got = Lines(OnlyOutput(Out()));
  EXPECT_EQ(got.size(), 4U);
  ASSERT_EQ(got.size(), Lines(expected).size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(ToUtf8(got[i]), ToUtf8(Lines(expected)[i])) << "line " << i;
  EXPECT_NE(ToUtf8(got[1]).find("<EM>"), std::string::npos);
}

}  // namespace
}  // namespace pellam::batch
