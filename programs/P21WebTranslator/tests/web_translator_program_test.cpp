// The program as a browser's user meets it: started with -Startup it
// serves pages through its proxy until a client switches it off, then ends;
// connections that send nothing neither run it out of descriptors nor turn
// its own user away; pages in any charset, plain, chunked or one byte at a
// time, come back translated by the registered engine servers, whole and
// headings-and-anchors only, the pair last used kept across a restart; an
// engine server that dies mid-page ends that page at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <iconv.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "common/prefs/product_key.h"
#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/styles/style_store.h"
#include "interfaces/engine_pairs.h"
#include "interfaces/info_store.h"
#include "interfaces/translation_engine.h"
#include "interfaces/web_translator.h"
#include "platform/com/bstr.h"
#include "platform/com/transport/class_registration.h"
#include "platform/storage/storage.h"
#include "platform/testing/iconv_encode.h"
#include "platform/text/utf.h"
#include "platform/base/unique_fd.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/net/http_client.h"
#include "platform/net/tcp_listener.h"
#include "platform/net/socket_io.h"
#include "platform/net/net_exception.h"
#include "platform/registry/reg_key.h"
#include "platform/fs/suite_paths.h"
#include "platform/sys/process.h"
#include "platform/testing/program_run.h"
#include "web/command_url.h"
#include "web/engine_owner.h"
#include "web/http_connection.h"
#include "web/toolbar_page.h"
#include "standins/web_options/web_options_window.h"
#include "web/testing/test_origin.h"

namespace pellam {
namespace {

// The application object of a program started with -Startup. The program
// registers it once its proxy listens; it may be slow to start on a busy
// machine, so this only gives up when the program has ended.
void FindApplication(Process& program, ComPtr<IHTTPProxyTranslationApp2>& app) {
  ComPtr<IUnknown> found;
  while (FAILED(GetActiveObject(CLSID_WebTranslatorApp, nullptr, found.GetAddressOf()))) {
    ASSERT_FALSE(program.Wait(10)) << "the program ended before it registered";
  }
  ASSERT_EQ(found->QueryInterface(IID_IHTTPProxyTranslationApp2,
                                  reinterpret_cast<void**>(app.GetAddressOf())),
            S_OK);
}

// Switches the proxy off and lets the object go: the program then ends.
void SwitchOff(Process& program, ComPtr<IHTTPProxyTranslationApp2>& app) {
  ASSERT_EQ(app->put_Running(0), S_OK);
  app.reset();
  EXPECT_EQ(program.Wait(60000), 0u);
}

TEST(WebTranslatorProgramTest, StartupServesUntilSwitchedOff) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RegisterWebTranslatorIdl();
  web::testing::TestOrigin origin([](const std::string&, const std::string&) {
    return web::testing::OriginAction{
        web::testing::TestOrigin::Response("image/gif", "GIF89a\x01")};
  });
  Process program = Process::Start(std::string(PELLAM_BIN_DIR) + "/P21WebTranslator", {"-Startup"});
  ComPtr<IHTTPProxyTranslationApp2> app;
  ASSERT_NO_FATAL_FAILURE(FindApplication(program, app));
  LONG running = 0;
  ASSERT_EQ(app->get_Running(&running), S_OK);
  EXPECT_EQ(running, 1);
  INT port = -1;
  ASSERT_EQ(app->get_ServerPort(&port), S_OK);
  ASSERT_GT(port, 0);
  const HttpResponse image =
      HttpClient("127.0.0.1:" + std::to_string(port)).Get(origin.Url("/logo.gif"));
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, std::string("GIF89a\x01"));

  SwitchOff(program, app);
  CoUninitialize();
}

TEST(WebTranslatorProgramTest, AFirstStartFollowsTheLocaleAndWritesNothing) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RegisterWebTranslatorIdl();
  std::uint16_t closed;
  {
    TcpListener gone(0, 1);
    closed = gone.port();
  }
  struct Case {
    const char* locale;
    const char* title;  // of the error page for an origin that cannot be reached
  } cases[] = {
      {"en_US.UTF-8", "<title>Connection Timed Out</title>"},
      {"ja_JP.UTF-8", "<title>接続タイムアウト</title>"},
      {"es_ES.UTF-8", "<title>Agotado el tiempo de conexión</title>"},
      {"C", "<title>Connection Timed Out</title>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // A fresh home of its own; LC_ALL decides the locale.
    const std::filesystem::path home =
        std::filesystem::path(::testing::TempDir()) / (std::string("home-") + c.locale);
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    Process program = Process::Start(
        "/usr/bin/env", {"PELLAM_HOME=" + home.string(), std::string("LC_ALL=") + c.locale,
                         std::string(PELLAM_BIN_DIR) + "/P21WebTranslator", "-Startup"});
    ComPtr<IHTTPProxyTranslationApp2> app;
    ASSERT_NO_FATAL_FAILURE(FindApplication(program, app));
    INT port = -1;
    ASSERT_EQ(app->get_ServerPort(&port), S_OK);
    const HttpResponse page = HttpClient("127.0.0.1:" + std::to_string(port))
                                  .Get("http://127.0.0.1:" + std::to_string(closed) + "/");
    EXPECT_EQ(page.status, 502);
    EXPECT_NE(page.body.find(c.title), std::string::npos) << page.body.substr(0, 300);
    SwitchOff(program, app);
    // No value anywhere in the user's registry (keys are "[...]" lines).
    const std::string exported =
        pellam::testing::RunProgram("PELLAM_HOME=" + home.string() + " " +
                                    std::string(PELLAM_BIN_DIR) + "/pellam-reg export HKCU -")
            .out;
    ASSERT_NE(exported.find("[HKEY_CURRENT_USER]"), std::string::npos) << exported;
    EXPECT_EQ(exported.find('='), std::string::npos) << exported;
  }
  CoUninitialize();
}

// The program started with -Startup, its application object and its port.
struct RunningProxy {
  Process program;
  ComPtr<IHTTPProxyTranslationApp2> app;
  int port = -1;

  // Starts the program with `soft_limit` as its soft limit of open
  // descriptors (the hard limit stays).
  explicit RunningProxy(rlim_t soft_limit) : program(StartWithLimit(soft_limit)) {
    FindApplication(program, app);
    INT p = -1;
    if (app) app->get_ServerPort(&p);
    port = p;
  }
  ~RunningProxy() {
    if (app) app->put_Running(0);
    app.reset();
    if (!program.Wait(60000)) program.Kill();
  }
  static Process StartWithLimit(rlim_t soft_limit) {
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    rlimit child = own;
    child.rlim_cur = std::min(soft_limit, own.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &child);
    Process started =
        Process::Start(std::string(PELLAM_BIN_DIR) + "/P21WebTranslator", {"-Startup"});
    ::setrlimit(RLIMIT_NOFILE, &own);
    return started;
  }

  // The sockets the program holds.
  std::size_t Sockets() const {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             "/proc/" + std::to_string(program.pid()) + "/fd", error)) {
      const auto target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target.string().starts_with("socket:")) ++count;
    }
    return count;
  }
};

constexpr std::u16string_view kWebTranslatorKey =
    u"Software\\" PELLAM_PRODUCT_PATH "\\Web Translator";

// A connection that sends nothing.
UniqueFd SilentConnection(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

class SilentConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test itself holds the silent connections.
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    own.rlim_cur = own.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max < 4096) GTEST_SKIP() << "the hard limit of open files is too low";
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterWebTranslatorIdl();
  }
  void TearDown() override {
    RegDeleteTree(HKEY_CURRENT_USER, kWebTranslatorKey.data());
    CoUninitialize();
  }

  // Waits until the program holds at least `sockets` sockets, or until they
  // stop growing for a while (it cannot take more).
  static void WaitForSockets(const RunningProxy& proxy, std::size_t sockets) {
    std::size_t last = 0;
    auto grew = std::chrono::steady_clock::now();
    for (;;) {
      const std::size_t now = proxy.Sockets();
      if (now >= sockets) return;
      if (now > last) {
        last = now;
        grew = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - grew > std::chrono::seconds(5)) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

TEST_F(SilentConnectionsTest, NineHundredAtTheUsualLimitLeaveTheUserServed) {
  web::testing::TestOrigin origin([](const std::string&, const std::string&) {
    return web::testing::OriginAction{web::testing::TestOrigin::Response("text/plain", "fine")};
  });
  RunningProxy proxy(1024);
  ASSERT_GT(proxy.port, 0);
  std::vector<UniqueFd> silent;
  for (int i = 0; i < 900; ++i) {
    silent.push_back(SilentConnection(proxy.port));
    ASSERT_TRUE(silent.back()) << i;
  }
  WaitForSockets(proxy, 900);
  const HttpResponse page =
      HttpClient("127.0.0.1:" + std::to_string(proxy.port)).Get(origin.Url("/page.txt"));
  EXPECT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.body, "fine");
}

TEST_F(SilentConnectionsTest, BeyondTheSetCapTheAnswerIs503AtOnce) {
  web::testing::TestOrigin origin([](const std::string&, const std::string&) {
    return web::testing::OriginAction{web::testing::TestOrigin::Response("text/plain", "fine")};
  });
  {
    auto prefs = RegKey::Create(HKEY_CURRENT_USER,
                                std::u16string(kWebTranslatorKey) + u"\\Proxy Server Preferences");
    ASSERT_TRUE(prefs);
    ASSERT_EQ(prefs->WriteDword(u"ProxyPrefs_MaxConnections", 20), ERROR_SUCCESS);
  }
  RunningProxy proxy(1024);
  ASSERT_GT(proxy.port, 0);
  const std::size_t idle = proxy.Sockets();
  std::vector<UniqueFd> silent;
  for (int i = 0; i < 20; ++i) silent.push_back(SilentConnection(proxy.port));
  WaitForSockets(proxy, idle + 20);
  // Well within the 30 s the proxy gives a request head.
  HttpClient client("127.0.0.1:" + std::to_string(proxy.port), std::chrono::seconds(20));
  const HttpResponse refused = client.Get(origin.Url("/page.txt"));
  EXPECT_EQ(refused.status, 503) << refused.body;
  silent.clear();
  // Once they are gone the user is served again.
  HttpResponse page;
  for (int attempt = 0; attempt < 600; ++attempt) {
    page = client.Get(origin.Url("/page.txt"));
    if (page.status != 503) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(page.status, 200) << page.body;
}

// --- Translated pages through real engine servers ---

const std::string kBin = PELLAM_BIN_DIR;

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// A body in chunks of 1000 bytes with a trailer.
std::string Chunked(const std::string& body) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += 1000) {
    const std::string piece = body.substr(at, 1000);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    out += std::string(size) + "\r\n" + piece + "\r\n";
  }
  return out + "0\r\nX-Trailer: yes\r\n\r\n";
}

// The pages the origin serves: "/<name>" with a Content-Length, "/<name>/c"
// chunked, "/<name>/t" one byte at a time.
class PageOrigin {
 public:
  PageOrigin()
      : origin_([this](const std::string& head, const std::string&) {
          const std::size_t start = head.find(' ') + 1;
          std::string path = head.substr(start, head.find(' ', start) - start);
          web::testing::OriginAction action;
          const bool chunked = path.ends_with("/c");
          action.trickle = path.ends_with("/t");
          if (chunked || action.trickle) path.resize(path.size() - 2);
          std::lock_guard lock(mutex_);
          const auto page = pages_.find(path);
          if (page == pages_.end()) {
            action.bytes = web::testing::TestOrigin::Response("text/plain", "none", "404 Not Found");
            return action;
          }
          action.bytes = "HTTP/1.1 200 OK\r\nContent-Type: " + page->second.first + "\r\n" +
                         (chunked ? "Transfer-Encoding: chunked\r\n\r\n" + Chunked(page->second.second)
                                  : "Content-Length: " + std::to_string(page->second.second.size()) +
                                        "\r\n\r\n" + page->second.second);
          return action;
        }) {}

  void Add(const std::string& path, const std::string& type, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    pages_[path] = {type, bytes};
  }
  std::string Target(const std::string& path) const {
    return "127.0.0.1:" + std::to_string(origin_.port()) + path;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;
  web::testing::TestOrigin origin_;
};

// A page through the proxy: `command` ("English_to_Japanese|TranslatePage|")
// before the origin's host, in the proxy's web-server form.
HttpResponse ThroughProxy(int port, const std::string& command, const std::string& target) {
  HttpClient client("127.0.0.1:" + std::to_string(port), std::chrono::seconds(120));
  return client.Get("http://127.0.0.1:" + std::to_string(port) + "/" + command + target);
}

// The same text translated by a client of the engine server itself, with
// markup handling on.
std::u16string BareTranslation(const char16_t* prog_id, std::u16string_view text) {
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
  for (const char16_t* name : {u"HTML", u"SGML"}) {
    EXPECT_EQ(preferences->put_Preference(Bstr(name).Get(), Bstr(u"1").Get()), S_OK);
  }
  EXPECT_EQ(engine->put_Preferences(style.Get()), S_OK);
  Bstr translated;
  EXPECT_EQ(engine->Translate(Bstr(text).Get(), translated.Receive()), S_OK);
  return std::u16string(BstrView(translated.Get()));
}

// `text` without what the proxy adds to a page: the BASE element and the
// command URL in front of in-page anchors.
std::string WithoutProxyLinks(std::string text, const std::string& target,
                              const std::string& command_url) {
  const std::string base = "\n<BASE href=\"http://" + target + "\">\n";
  if (const std::size_t at = text.find(base); at != std::string::npos) text.erase(at, base.size());
  for (std::size_t at; !command_url.empty() && (at = text.find(command_url + "#")) != std::string::npos;) {
    text.erase(at, command_url.size());
  }
  return text;
}

// `bytes` in `charset` as UTF-16, by iconv; empty when it fails.
std::u16string IconvDecode(const char* charset, const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-16LE", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(bytes.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* to = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(converter, &in, &in_left, &to, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return {};
  std::u16string text((out.size() - out_left) / 2, u'\0');
  std::memcpy(text.data(), out.data(), text.size() * 2);
  return text;
}

// `text` with every character that one of `charsets` lacks, or reads back
// as another (CP932's wave dash), replaced by "?".
std::u16string FitCharsets(std::u16string_view text, const std::vector<const char*>& charsets) {
  std::u16string fitted;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = IsHighSurrogate(text[at]) && at + 1 < text.size() ? 2 : 1;
    const std::u16string_view one = text.substr(at, length);
    bool fits = true;
    for (const char* charset : charsets) {
      try {
        fits = fits && IconvDecode(charset, pellam::testing::IconvEncode(charset, one)) == one;
      } catch (const std::runtime_error&) {
        fits = false;
      }
    }
    fitted += fits ? std::u16string(one) : u"?";
    at += length;
  }
  return fitted;
}

// Where two texts part, with some text around it.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "at " + std::to_string(at) + ":\n" + a.substr(from, 200) + "\n---\n" + b.substr(from, 200);
}

class TranslatedPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterWebTranslatorIdl();
    RegisterEngineInterfaces();
    RegisterInfoStoreIdl();
    RegisterStorageIdl();
    for (const char* program :
         {"P21TranslationEngineLocator", "P21FilterLanguages", "P21EJTranslationEngine",
          "P21JETranslationEngine", "P21CsJTranslationEngine", "P21JCtTranslationEngine",
          "P21CtJTranslationEngine", "P21CompoTransEngine", "P21IEInfoStore"}) {
      ASSERT_EQ(std::system((kBin + "/" + program + " -RegServer").c_str()), 0) << program;
    }
  }
  static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_F(TranslatedPagesTest, PagesInEveryCharsetComeBackTranslatedWholeAndHeadingsOnly) {
  PageOrigin origin;
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  const std::string docs = "/usr/share/doc/debian-reference-";
  struct Variant {
    const char* charset;  // as the page names it; nullptr: the page's own UTF-8
    const char* iconv;
    bool in_header = false;  // named in the Content-Type header instead of META
  };
  const struct {
    std::string file;
    const char* direction;
    std::vector<std::u16string> prog_ids;  // the engines the pair goes through
    std::vector<Variant> variants;
  } cases[] = {
      {docs + "en/docs/apa.en.html", "English_to_Japanese",
       {u"P21EJTranslationEngine.TranslationEngine"}, {{nullptr, nullptr}}},
      {docs + "ja/docs/apa.ja.html", "Japanese_to_English",
       {u"P21JETranslationEngine.TranslationEngine"},
       {{nullptr, nullptr}, {"Shift_JIS", "CP932"}, {"EUC-JP", "EUC-JP"},
        {"Shift_JIS", "CP932", true}}},
      {docs + "zh-cn/docs/apa.zh-cn.html", "ChineseS_to_ChineseT",
       {u"P21CsJTranslationEngine.TranslationEngine", u"P21JCtTranslationEngine.TranslationEngine"},
       {{nullptr, nullptr}, {"GBK", "CP936"}}},
      {docs + "zh-tw/docs/apa.zh-tw.html", "ChineseT_to_Japanese",
       {u"P21CtJTranslationEngine.TranslationEngine"}, {{nullptr, nullptr}, {"Big5", "BIG5"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<const char*> charsets;
    for (const Variant& v : c.variants)
      if (v.iconv) charsets.push_back(v.iconv);
    const std::u16string text = FitCharsets(ToUtf16(ReadFileBytes(c.file)), charsets);
    ASSERT_FALSE(text.empty());
    const std::string page = ToUtf8(text);
    const std::string name = "/" + std::filesystem::path(c.file).filename().string();
    std::map<std::string, std::string> reference;  // by command
    for (const Variant& v : c.variants) {
      std::string bytes = page;
      std::string type = "text/html";
      if (v.charset) {
        std::u16string declared = text;
        const std::u16string utf8 = u"charset=UTF-8";
        const std::size_t at = declared.find(utf8);
        ASSERT_NE(at, std::u16string::npos);
        if (v.in_header) {
          declared.replace(at, utf8.size(), u"charset=");  // the META names nothing
          type += "; charset=" + std::string(v.charset);
        } else {
          declared.replace(at, utf8.size(), u"charset=" + ToUtf16(v.charset));
        }
        bytes = pellam::testing::IconvEncode(v.iconv, declared);
      }
      const std::string path = name + "." + (v.charset ? v.charset : "utf8") + (v.in_header ? "h" : "");
      origin.Add(path, type, bytes);
      for (const char* command : {"TranslatePage|", "TranslatePageHAndA|"}) {
        // One byte at a time for the last charset only: it is slow.
        for (const char* delivery : {"", "/c", "/t"}) {
          if (delivery == std::string("/t") && &v != &c.variants.back()) continue;
          SCOPED_TRACE(path + delivery + " " + command);
          const std::string prefix = std::string(c.direction) + "|" + command;
          const HttpResponse got = ThroughProxy(proxy.port, prefix, origin.Target(path + delivery));
          ASSERT_EQ(got.status, 200) << got.body.substr(0, 500);
          EXPECT_EQ(got.Header("Content-Type"), "text/html; charset=UTF-8");
          EXPECT_FALSE(got.Header("Content-Length"));
          EXPECT_FALSE(got.Header("Transfer-Encoding"));
          EXPECT_TRUE(Utf8ToUtf16(got.body, BadUnits::kRefuse).has_value());
          // The same page in every charset and delivery gives the same answer,
          // once its own address is set aside.
          std::string body = got.body;
          const std::string asked = path + delivery;
          for (std::size_t at; (at = body.find(asked)) != std::string::npos;) {
            body.replace(at, asked.size(), name);
          }
          if (reference.emplace(command, body).second) {
            EXPECT_NE(body.find("<BASE href=\"http://" + origin.Target(name)), std::string::npos);
            if (command == std::string("TranslatePageHAndA|")) {
              EXPECT_NE(body.find("<FONT COLOR=\"#803030\"> "), std::string::npos);
            }
          } else {
            EXPECT_EQ(body, reference[command]) << FirstDifference(body, reference[command]);
          }
        }
      }
    }
    // The whole page is the engine servers' own translation of it.
    std::u16string expected = text;
    for (const std::u16string& prog_id : c.prog_ids) expected = BareTranslation(prog_id.c_str(), expected);
    const std::string target = origin.Target(name);
    const std::string command_url =
        "http://127.0.0.1:" + std::to_string(proxy.port) + "/" +
        web::EscapePageUrl(std::string(c.direction) + "|TranslatePage|" + target);
    const std::string whole = WithoutProxyLinks(reference["TranslatePage|"], target, command_url);
    EXPECT_EQ(whole, ToUtf8(expected)) << FirstDifference(whole, ToUtf8(expected));
  }
}

TEST_F(TranslatedPagesTest, AUrlWithoutDirectionTakesThePairLastUsedAlsoAfterARestart) {
  PageOrigin origin;
  const std::string page = "<html><head><title>私は学生です。</title></head><body>"
                           "<p>今日は天気がいいです。</p></body></html>";
  origin.Add("/p.html", "text/html; charset=UTF-8", page);
  const std::string expected = ToUtf8(
      BareTranslation(u"P21JETranslationEngine.TranslationEngine", ToUtf16(page)));
  auto body = [&](int port, const std::string& command) {
    const HttpResponse got = ThroughProxy(port, command, origin.Target("/p.html"));
    EXPECT_EQ(got.status, 200) << got.body;
    return WithoutProxyLinks(got.body, origin.Target("/p.html"), "");
  };
  {
    Process program = Process::Start(kBin + "/P21WebTranslator", {"-Startup"});
    ComPtr<IHTTPProxyTranslationApp2> app;
    ASSERT_NO_FATAL_FAILURE(FindApplication(program, app));
    INT port = -1;
    ASSERT_EQ(app->get_ServerPort(&port), S_OK);
    EXPECT_EQ(body(port, "Japanese_to_English|TranslatePage|"), expected);
    EXPECT_EQ(body(port, "TranslatePage|"), expected);
    // Switched off after translating, it still ends cleanly.
    SwitchOff(program, app);
  }
  RunningProxy again(4096);
  ASSERT_GT(again.port, 0);
  EXPECT_EQ(body(again.port, "TranslatePage|"), expected);
  // Plain text is translated as it is, without a BASE element.
  origin.Add("/p.txt", "text/plain", "私は学生です。");
  const HttpResponse text = ThroughProxy(again.port, "TranslatePage|", origin.Target("/p.txt"));
  EXPECT_EQ(text.Header("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(text.body, ToUtf8(BareTranslation(u"P21JETranslationEngine.TranslationEngine",
                                              u"私は学生です。")));
  std::u16string stored;
  auto key = RegKey::Open(HKEY_CURRENT_USER,
                          std::u16string(kWebTranslatorKey) + u"\\Translation Engine Preferences",
                          KEY_READ);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString(u"CurrentLanguagePair"), u"Japanese to English");
  RegDeleteTree(HKEY_CURRENT_USER, kWebTranslatorKey.data());
}

TEST_F(TranslatedPagesTest, AnEngineServerThatDiesMidPageEndsThatPageAtOnce) {
  PageOrigin origin;
  std::string page = "<html><head><title>t</title></head><body>";
  for (int i = 0; i < 4000; ++i) page += "<p>今日は天気がいいです。</p>\n";
  page += "</body></html>";
  origin.Add("/long.html", "text/html; charset=UTF-8", page);
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  // One byte at a time, the page takes the engine a while to read.
  UniqueFd browser = SilentConnection(proxy.port);
  ASSERT_TRUE(browser);
  const std::string request = "GET http://127.0.0.1:" + std::to_string(proxy.port) +
                              "/Japanese_to_English|TranslatePage|" +
                              origin.Target("/long.html/t") + " HTTP/1.0\r\n\r\n";
  ASSERT_EQ(::send(browser.get(), request.data(), request.size(), 0),
            static_cast<ssize_t>(request.size()));
  std::string got;
  char block[4096];
  while (got.find("</title>") == std::string::npos) {
    const ssize_t n = ::recv(browser.get(), block, sizeof block, 0);
    ASSERT_GT(n, 0) << got;
    got.append(block, static_cast<std::size_t>(n));
  }
  const std::string pid =
      testing::BusNameOwnerPid(BusNameForProgram(kBin + "/P21JETranslationEngine"));
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0);
  // The proxy ends the page and the connection; the origin would take far
  // longer to send it all.
  const auto killed = std::chrono::steady_clock::now();
  for (ssize_t n; (n = ::recv(browser.get(), block, sizeof block, 0)) > 0;) {
    got.append(block, static_cast<std::size_t>(n));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(20));
  EXPECT_EQ(got.find("</html>"), std::string::npos) << "the whole page came";
  // The next page starts a new engine server.
  origin.Add("/short.html", "text/html", "<p>私は学生です。</p>");
  const HttpResponse next =
      ThroughProxy(proxy.port, "Japanese_to_English|TranslatePage|", origin.Target("/short.html"));
  EXPECT_EQ(next.status, 200);
  EXPECT_NE(next.body.find("student"), std::string::npos) << next.body;
}

// A browser whose proxy is ours loads a translated page (optional in CI:
// skipped without Chromium).
TEST_F(TranslatedPagesTest, ChromiumShowsATranslatedPage) {
  const char* browser = nullptr;
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(name, X_OK) == 0) browser = name;
  }
  if (!browser) GTEST_SKIP() << "no Chromium on this machine";
  PageOrigin origin;
  const std::string page =
      "<html><head><title>School</title></head><body><p>I am a student.</p></body></html>";
  origin.Add("/school.html", "text/html", page);
  const std::string translated =
      ToUtf8(BareTranslation(u"P21EJTranslationEngine.TranslationEngine", ToUtf16(page)));
  const std::size_t start = translated.find("<p>") + 3;
  const std::string paragraph = translated.substr(start, translated.find("</p>") - start);
  ASSERT_FALSE(paragraph.empty());
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  const std::string proxy_address = "127.0.0.1:" + std::to_string(proxy.port);
  const std::string profile = ::testing::TempDir() + "/chromium-translated";
  const std::string command =
      std::string("timeout 120 ") + browser +
      " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" + profile +
      " --proxy-server=http://" + proxy_address + " '--proxy-bypass-list=<-loopback>'" +
      " --dump-dom 'http://" + proxy_address + "/English_to_Japanese|TranslatePage|" +
      origin.Target("/school.html") + "' 2>/dev/null";
  std::string dom;
  if (FILE* out = ::popen(command.c_str(), "r")) {
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;) dom.append(block, n);
    ::pclose(out);
  }
  EXPECT_NE(dom.find("<p>" + paragraph + "</p>"), std::string::npos) << paragraph << "\n" << dom;
}

// Saves `prefs` as the style `style` of `engine` in the common store.
HRESULT SaveStyle(ITranslationEngine3* engine, IDispatch* prefs, std::string_view style) {
  ComPtr<IDispatch> specification_object;
  HRESULT hr = engine->get_TranslationEngineSpecification(specification_object.GetAddressOf());
  ComPtr<ITranslationEngineSpecification> specification;
  if (SUCCEEDED(hr)) hr = specification_object.As(&specification);
  Bstr title;
  if (SUCCEEDED(hr)) hr = specification->get_FullName(title.Receive());
  if (FAILED(hr)) return hr;
  auto store = RegKey::Create(HKEY_CURRENT_USER, kTranslationEnginePrefsKey);
  if (!store) return E_FAIL;
  return framework::SaveEnginePrefs(prefs, store->get(), ToUtf8(title.view()), style, true);
}

// Two browser windows (cookies) chose two styles for one pair in the
// information server: the same page comes back translated two ways, and a
// change to a style reaches the next page of its window.
TEST_F(TranslatedPagesTest, TwoCookiesWithTwoStylesTranslateAPageTwoWays) {
  ComPtr<ITranslationEngine3> engine;
  ASSERT_EQ(CoCreateInstance(FindEnginePair("P21EJTranslationEngine")->engine_clsid, nullptr,
                             CLSCTX_LOCAL_SERVER, ITranslationEngine3::kIid,
                             reinterpret_cast<void**>(engine.GetAddressOf())),
            S_OK);
  // A user dictionary that says "student" otherwise than the system one.
  ComPtr<IHNDictionaryInformation> dictionaries;
  ASSERT_EQ(engine.As(&dictionaries), S_OK);
  INT error = -1;
  ASSERT_EQ(dictionaries->CreateDictionary(0x02, Bstr(u"Mine").Get(), &error), S_OK);
  Bstr file, reference;
  ASSERT_EQ(dictionaries->GetDictionaryFilePath(0x02, Bstr(u"Mine").Get(), file.Receive()), S_OK);
  ASSERT_EQ(dictionaries->GetDictionaryMangledName(0x02, Bstr(u"Mine").Get(), reference.Receive()),
            S_OK);
  std::ofstream(ToUtf8(file.view()), std::ios::app) << "student\t\tNoun\t生徒さん\n";
  // The style "Mine" lists it; the default style does not.
  ComPtr<IDispatch> style;
  ASSERT_EQ(engine->GetDefaultPreferences(style.GetAddressOf()), S_OK);
  ComPtr<ITranslationPreferences2> preferences;
  ASSERT_EQ(style.As(&preferences), S_OK);
  ASSERT_EQ(preferences->put_Preference(Bstr(u"Dictionary_0").Get(), reference.Get()), S_OK);
  ASSERT_EQ(SaveStyle(engine.Get(), style.Get(), "Mine"), S_OK);
  CLSID info_class{};
  ASSERT_EQ(CLSIDFromProgID(u"P21InfoStore.IEInfoServer", &info_class), S_OK);
  ComPtr<IIEInfoServer3> info;
  ASSERT_EQ(CoCreateInstance(info_class, nullptr, CLSCTX_LOCAL_SERVER, IIEInfoServer3::kIid,
                             reinterpret_cast<void**>(info.GetAddressOf())),
            S_OK);
  ASSERT_EQ(info->put_CurrentStyleName(1, Bstr(u"English to Japanese").Get(), Bstr(u"Mine").Get()),
            S_OK);
  ASSERT_EQ(info->put_CurrentStyleName(2, Bstr(u"English to Japanese").Get(), Bstr(u"").Get()),
            S_OK);

  PageOrigin origin;
  origin.Add("/s.html", "text/html", "<p>I am a student.</p>");
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  const HttpResponse before =
      ThroughProxy(proxy.port, "English_to_Japanese-2|TranslatePage|", origin.Target("/s.html"));
  const HttpResponse first =
      ThroughProxy(proxy.port, "English_to_Japanese-1|TranslatePage|", origin.Target("/s.html"));
  const HttpResponse second =
      ThroughProxy(proxy.port, "English_to_Japanese-2|TranslatePage|", origin.Target("/s.html"));
  EXPECT_EQ(before.body, second.body);
  EXPECT_NE(first.body.find("生徒さん"), std::string::npos) << first.body;
  EXPECT_EQ(second.body.find("生徒さん"), std::string::npos) << second.body;
  EXPECT_NE(second.body.find("学生"), std::string::npos) << second.body;
  // Its engine held for the next page translates as before.
  const HttpResponse again =
      ThroughProxy(proxy.port, "English_to_Japanese-1|TranslatePage|", origin.Target("/s.html"));
  EXPECT_EQ(again.body, first.body);
  // The user takes the dictionary out of "Mine": the next page follows.
  ComPtr<IDispatch> plain;
  ASSERT_EQ(engine->GetDefaultPreferences(plain.GetAddressOf()), S_OK);
  ASSERT_EQ(SaveStyle(engine.Get(), plain.Get(), "Mine"), S_OK);
  const HttpResponse changed =
      ThroughProxy(proxy.port, "English_to_Japanese-1|TranslatePage|", origin.Target("/s.html"));
  EXPECT_EQ(changed.body, second.body);
  info.reset();
}

// The engine owner, in this process: a page's engine goes on to the next
// page with the same inputs, never to two pages at once; a changed style
// record or a server that left gives a fresh one.
TEST_F(TranslatedPagesTest, PreparedEnginesServeTheNextPageWhileTheirInputsHold) {
  const std::string pair = "English to Japanese";
  ComPtr<IDispatch> first;
  {
    const web::EngineLease lease = web::AcquireTranslationEngine(pair, 0);
    first = lease.engine();
    const web::EngineLease meanwhile = web::AcquireTranslationEngine(pair, 0);
    EXPECT_NE(meanwhile.engine().Get(), first.Get());
  }
  ComPtr<IDispatch> engine;
  {
    const web::EngineLease lease = web::AcquireTranslationEngine(pair, 0);
    EXPECT_EQ(lease.engine().Get(), first.Get());
    engine = lease.engine();
  }
  // The default style's record is saved anew (new stamps, other bytes).
  ComPtr<ITranslationEngine3> client;
  ASSERT_EQ(engine.As(&client), S_OK);
  ComPtr<IDispatch> defaults;
  ASSERT_EQ(client->GetDefaultPreferences(defaults.GetAddressOf()), S_OK);
  ASSERT_EQ(SaveStyle(client.Get(), defaults.Get(), ""), S_OK);
  ComPtr<IDispatch> restyled;
  {
    const web::EngineLease lease = web::AcquireTranslationEngine(pair, 0);
    EXPECT_NE(lease.engine().Get(), first.Get());
    restyled = lease.engine();
  }
  client.reset();
  defaults.reset();
  // Its server leaves while no page uses it: the next page starts another.
  const std::string pid = testing::BusNameOwnerPid(BusNameForProgram(kBin + "/P21EJTranslationEngine"));
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0);
  {
    const web::EngineLease lease = web::AcquireTranslationEngine(pair, 0);
    EXPECT_NE(lease.engine().Get(), restyled.Get());
    ComPtr<IDispatch> working;
    ComPtr<ITranslationEngine3> next;
    ASSERT_EQ(lease.engine().As(&next), S_OK);
    EXPECT_EQ(next->GetDefaultPreferences(working.GetAddressOf()), S_OK);
  }
  first.reset();
  engine.reset();
  restyled.reset();
  web::ReleaseHeldEngines();
}

// --- Interlinear pages, links, the toolbar page and the options ---

// Sets a value of "Proxy Server Preferences" as the options applet does.
void SetProxyValue(std::u16string_view name, DWORD value) {
  auto key = RegKey::Create(HKEY_CURRENT_USER,
                            std::u16string(kWebTranslatorKey) + u"\\Proxy Server Preferences");
  ASSERT_TRUE(key);
  ASSERT_EQ(key->WriteDword(name, value), ERROR_SUCCESS);
}

// The text of `page` from its BODY start tag on, markup left out and every
// run of white space made one blank.
std::string BodyText(const std::string& page) {
  std::string lower = page;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t at = lower.find("<body");
  if (at == std::string::npos) at = 0;
  std::string text;
  bool in_tag = false;
  for (; at < page.size(); ++at) {
    const char c = page[at];
    if (c == '<') in_tag = true;
    if (!in_tag) {
      const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
      if (!blank) text += c;
      else if (!text.empty() && text.back() != ' ') text += ' ';
    }
    if (c == '>') in_tag = false;
  }
  return text;
}

// The interlinear page without its translations: each block's "<BR>" and
// dark-red FONT element taken out; the translations in order.
std::string WithoutTranslations(std::string page, std::vector<std::string>* translations) {
  const std::string open = "<FONT COLOR=\"#803030\">";
  for (std::size_t at; (at = page.find(open)) != std::string::npos;) {
    const std::size_t close = page.find("</FONT>", at);
    if (close == std::string::npos) break;
    if (translations) translations->push_back(page.substr(at + open.size(), close - at - open.size()));
    std::size_t from = at;
    if (from >= 4 && page.compare(from - 4, 4, "<BR>") == 0) from -= 4;
    page.erase(from, close + 7 - from);
  }
  return page;
}

// The interlinear page holds the page as it was, block by block, and its
// blocks' translations are the whole page's text (`whole`), in order.
void ExpectInterlinear(const std::string& both, const std::string& page, const std::string& whole) {
  std::vector<std::string> translations;
  const std::string original = WithoutTranslations(both, &translations);
  EXPECT_EQ(BodyText(original), BodyText(page))
      << FirstDifference(BodyText(original), BodyText(page));
  const std::string whole_text = BodyText(whole);
  ASSERT_GT(translations.size(), 20u);
  std::size_t from = 0;
  for (const std::string& translation : translations) {
    const std::string text = BodyText("<body>" + translation);
    if (text.empty() || text == " ") continue;
    const std::size_t at = whole_text.find(text.substr(text.front() == ' '), from);
    ASSERT_NE(at, std::string::npos) << text;
    from = at;
  }
}

TEST_F(TranslatedPagesTest, InterlinearPagesShowEachBlockAsItWasThenItsTranslation) {
  PageOrigin origin;
  SetProxyValue(u"ProxyEnabled", 1);
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  const std::string docs = "/usr/share/doc/debian-reference-";
  const struct {
    std::string file;
    const char* direction;
  } cases[] = {
      {docs + "en/docs/apa.en.html", "English_to_Japanese"},
      {docs + "ja/docs/apa.ja.html", "Japanese_to_English"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string page = ReadFileBytes(c.file);
    ASSERT_FALSE(page.empty());
    const std::string name = "/" + std::filesystem::path(c.file).filename().string();
    origin.Add(name, "text/html", page);
    const std::string prefix = std::string(c.direction) + "|";
    const HttpResponse both =
        ThroughProxy(proxy.port, prefix + "TranslatePageInterlinear|", origin.Target(name));
    ASSERT_EQ(both.status, 200) << both.body.substr(0, 500);
    EXPECT_EQ(both.Header("Content-Type"), "text/html; charset=UTF-8");
    const HttpResponse whole = ThroughProxy(proxy.port, prefix + "TranslatePage|", origin.Target(name));
    ASSERT_EQ(whole.status, 200);
    ExpectInterlinear(both.body, page, whole.body);
  }
  // A frame set: its frames come back through the proxy, interlinear too.
  origin.Add("/d/menu.html", "text/html", "<html><body><p>I am a student.</p></body></html>");
  origin.Add("/d/frames.html", "text/html",
             "<html><head><title>Frames</title></head><frameset cols=\"30%,70%\">"
             "<frame src=\"menu.html\"><frame src=\"/d/menu.html\"></frameset></html>");
  const HttpResponse frames = ThroughProxy(proxy.port, "English_to_Japanese|TranslatePageInterlinear|",
                                           origin.Target("/d/frames.html"));
  ASSERT_EQ(frames.status, 200);
  const std::string frame_url = "http://127.0.0.1:" + std::to_string(proxy.port) +
                                "/f|English_to_Japanese|TranslatePageInterlinear|" +
                                origin.Target("/d/menu.html");
  EXPECT_EQ(frames.body.find("src=\"menu.html\""), std::string::npos) << frames.body;
  std::size_t rewritten = 0;
  for (std::size_t at = 0; (at = frames.body.find("src=\"" + frame_url + "\"", at)) != std::string::npos; ++at) {
    ++rewritten;
  }
  EXPECT_EQ(rewritten, 2u) << frames.body;
  const HttpResponse frame = HttpClient({}, std::chrono::seconds(120)).Get(frame_url);
  ASSERT_EQ(frame.status, 200);
  EXPECT_NE(frame.body.find("I am a student.<BR><FONT COLOR=\"#803030\">"), std::string::npos)
      << frame.body;
  RegDeleteTree(HKEY_CURRENT_USER, kWebTranslatorKey.data());
}

// A page too long for one call streams through a run of the engine: the
// same translation, whole, from the first piece already read on; and
// interlinear, the page's side read again from what the engine read (after
// the part read ahead) and from the rest once it is done.
TEST_F(TranslatedPagesTest, APageTooLongForOneCallStreamsTheSameTranslation) {
  PageOrigin origin;
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  std::string page = "<html><head><title>I am a student.</title></head><body>\n";
  while (page.size() <= web::kWholePageUnits + 4096) {
    page += "<p>The weather is fine today. <b>I am</b> a student.</p>\n";
  }
  page += "</body></html>\n";
  origin.Add("/long.html", "text/html; charset=UTF-8", page);
  const std::string expected =
      ToUtf8(BareTranslation(u"P21EJTranslationEngine.TranslationEngine", ToUtf16(page)));
  for (const char* delivery : {"", "/c"}) {
    SCOPED_TRACE(delivery);
    const std::string target = origin.Target(std::string("/long.html") + delivery);
    const HttpResponse got = ThroughProxy(proxy.port, "English_to_Japanese|TranslatePage|", target);
    ASSERT_EQ(got.status, 200) << got.body.substr(0, 500);
    const std::string whole = WithoutProxyLinks(got.body, target, "");
    EXPECT_EQ(whole, expected) << FirstDifference(whole, expected);
    const HttpResponse both =
        ThroughProxy(proxy.port, "English_to_Japanese|TranslatePageInterlinear|", target);
    ASSERT_EQ(both.status, 200) << both.body.substr(0, 500);
    ExpectInterlinear(both.body, page, got.body);
  }
}

TEST_F(TranslatedPagesTest, BaseAnchorsAndFramesLeadBackThroughTheProxy) {
  PageOrigin origin;
  SetProxyValue(u"ProxyEnabled", 1);
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  const std::string own = "127.0.0.1:" + std::to_string(proxy.port);
  const std::string o = origin.Target("");
  origin.Add("/d/links.html", "text/html",
             "<html><head><title>L</title></head><body><a name=\"top\"></a><p>I am a student.</p>"
             "<a href=\"#top\">top</a><a href=\"other.html\">o</a><img src=\"pic.gif\" alt=\"\">"
             "<link rel=\"stylesheet\" href=\"s.css\"></body></html>");
  origin.Add("/d/q.html?x=1&y=2", "text/html", "<body><a href=\"#s\">s</a></body>");
  origin.Add("/d/own.html", "text/html",
             "<html><head><base href=\"http://" + o + "/else/\"></head><body><a href=\"#s\">s</a>"
             "</body></html>");
  origin.Add("/d/frames.html", "text/html",
             "<html><frameset cols=\"50%,50%\"><frame src=\"menu.html\"><frame src=\"/top.html\">"
             "<frame src=\"http://" + o + "/abs.html\"><iframe src=\"http://" + own +
             "/f|TranslatePage|" + o + "/nested.html\"></iframe></frameset></html>");
  for (const char* path : {"/d/menu.html", "/top.html", "/abs.html", "/nested.html"}) {
    origin.Add(path, "text/html", "<p>I am a student.</p>");
  }
  origin.Add("/d/pic.gif", "image/gif", "GIF89a-bytes");
  origin.Add("/d/s.css", "text/css", "p { color: green }");
  const std::string command = "http://" + own + "/English_to_Japanese%7CTranslatePage%7C" + o;
  const std::string frame = "http://" + own + "/f|English_to_Japanese|TranslatePage|" + o;
  const struct {
    std::string path;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"/d/links.html",
       {"<BASE href=\"http://" + o + "/d/links.html\">", "href=\"" + command + "/d/links.html#top\"",
        "href=\"other.html\"", "src=\"pic.gif\"", "href=\"s.css\""},
       {}},
      {"/d/q.html?x=1&y=2", {"href=\"" + command + "/d/q.html%3Fx%3D1%26y%3D2#s\""}, {}},
      {"/d/own.html", {"href=\"#s\"", "<base href=\"http://" + o + "/else/\">"}, {"<BASE href="}},
      {"/d/frames.html",
       {"src=\"" + frame + "/d/menu.html\"", "src=\"" + frame + "/top.html\"",
        "src=\"" + frame + "/abs.html\"",
        // Already a command URL of the proxy: the proxy reads the inner one.
        "src=\"" + frame.substr(0, frame.size() - o.size()) + own + "/f|TranslatePage|" + o +
            "/nested.html\""},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpResponse got = ThroughProxy(proxy.port, "English_to_Japanese|TranslatePage|", origin.Target(c.path));
    ASSERT_EQ(got.status, 200) << got.body;
    for (const std::string& text : c.present) EXPECT_NE(got.body.find(text), std::string::npos) << text << "\n" << got.body;
    for (const std::string& text : c.absent) EXPECT_EQ(got.body.find(text), std::string::npos) << text << "\n" << got.body;
  }
  // Each of those leads back through the proxy: frames translated, the
  // anchor's page again, images and style sheets by the BASE as they are.
  HttpClient direct({}, std::chrono::seconds(120));
  for (const std::string& url : {frame + "/d/menu.html", frame + "/top.html", frame + "/abs.html",
                                 "http://" + own + "/f|English_to_Japanese|TranslatePage|" + own +
                                     "/f|TranslatePage|" + o + "/nested.html",
                                 command + "/d/links.html"}) {
    SCOPED_TRACE(url);
    const HttpResponse got = direct.Get(url);
    EXPECT_EQ(got.status, 200);
    EXPECT_NE(got.body.find("学生"), std::string::npos) << got.body;
  }
  HttpClient browser(own, std::chrono::seconds(120));
  EXPECT_EQ(browser.Get("http://" + o + "/d/pic.gif").body, "GIF89a-bytes");
  EXPECT_EQ(browser.Get("http://" + o + "/d/s.css").body, "p { color: green }");
  // With "ProxyEnabled" off frames stay as the page has them (the proxy
  // reads its settings again within a second).
  SetProxyValue(u"ProxyEnabled", 0);
  HttpResponse got;
  for (int attempt = 0; attempt < 200; ++attempt) {
    got = ThroughProxy(proxy.port, "English_to_Japanese|TranslatePage|", origin.Target("/d/frames.html"));
    if (got.body.find("src=\"menu.html\"") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(got.body.find("src=\"menu.html\""), std::string::npos) << got.body;
  EXPECT_NE(got.body.find("src=\"/top.html\""), std::string::npos) << got.body;
  RegDeleteTree(HKEY_CURRENT_USER, kWebTranslatorKey.data());
}

// The applets the proxy `parent` started that still run.
std::vector<pid_t> RunningApplets(pid_t parent) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (ppid == parent && state != 'Z' && !error &&
        exe.filename() == "P21WebTranslatorOptions") {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

TEST_F(TranslatedPagesTest, TheToolbarPageItsImagesAndTheOptionsItOpens) {
  PageOrigin origin;
  origin.Add("/d/p.html", "text/html", "<p>I am a student.</p>");
  // The applet the proxy starts shows on no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  RunningProxy proxy(4096);
  unsetenv("QT_QPA_PLATFORM");
  ASSERT_GT(proxy.port, 0);
  const std::string own = "http://127.0.0.1:" + std::to_string(proxy.port) + "/";
  const std::string target = origin.Target("/d/p.html");
  HttpClient direct({}, std::chrono::seconds(120));
  const struct {
    std::string prefix;
    std::string current;  // the image without a link
    std::vector<std::string> links;
  } toolbars[] = {
      {"hncmd|TranslatePage|", "kTranslatePageDisabled.gif/\" alt=\"Translate Page\">",
       {"UnTranslated|", "TranslatePageInterlinear|", "TranslatePageHAndA|"}},
      {"hncmd|", "kShowOriginalDisabled.gif/\" alt=\"Show Untranslated\">",
       {"TranslatePage|", "TranslatePageInterlinear|", "TranslatePageHAndA|"}},
      {"hncmd|translatepagehanda|", "kTranslateHNADisabled.gif/\"",
       {"UnTranslated|", "TranslatePage|", "TranslatePageInterlinear|"}},
  };
  std::string token;
  for (const auto& t : toolbars) {
    SCOPED_TRACE(t.prefix);
    const HttpResponse page = direct.Get(own + t.prefix + target);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ(page.Header("Content-Length"), std::to_string(page.body.size()));
    EXPECT_NE(page.body.find("<IMG src=\"" + own + "prxy|" + t.current), std::string::npos) << page.body;
    for (const std::string& link : t.links) {
      EXPECT_NE(page.body.find("onClick=\"OpenURLInOpenerWindow('" + own + link + target + "')\">"),
                std::string::npos)
          << link << "\n" << page.body;
    }
    EXPECT_NE(page.body.find("top.opener.location.href = newURL"), std::string::npos);
    const std::string options = "<A href=\"" + own + "ShowOptionsDlg|";
    const std::size_t at = page.body.find(options);
    ASSERT_NE(at, std::string::npos) << page.body;
    token = page.body.substr(at + options.size(), 32);
    EXPECT_EQ(page.body.compare(at + options.size() + 32, t.prefix.size() + 1, "|" + t.prefix), 0);
  }
  // An old browser gets its commands in new windows; the target is escaped
  // for a script inside an attribute.
  {
    UniqueFd browser = SilentConnection(proxy.port);
    const std::string request = "GET " + own + "hncmd|TranslatePage|" + target +
                                "?a='b\"c<d\\e HTTP/1.0\r\nUser-Agent: Mozilla/5.0 Netscape6/6.2\r\n\r\n";
    ASSERT_EQ(::send(browser.get(), request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string page;
    char block[4096];
    for (ssize_t n; (n = ::recv(browser.get(), block, sizeof block, 0)) > 0;) page.append(block, n);
    EXPECT_NE(page.find("window.open(newURL)"), std::string::npos) << page;
    EXPECT_NE(page.find("/d/p.html?a=\\x27b\\x22c\\x3Cd\\x5Ce')\""), std::string::npos) << page;
    EXPECT_NE(page.find("/d/p.html?a=&#39;b&quot;c&lt;d\\e\">"), std::string::npos) << page;
  }
  // The images; a name without a resource gets an empty image, no name a
  // refusal.
  for (const std::string_view image : web::kToolbarImages) {
    const HttpResponse gif = direct.Get(own + "prxy|" + std::string(image) + ".gif/");
    EXPECT_EQ(gif.status, 200) << image;
    EXPECT_EQ(gif.Header("Content-Type"), "image/gif");
    EXPECT_TRUE(gif.body.starts_with("GIF89a")) << image;
  }
  const HttpResponse none = direct.Get(own + "prxy|kNoSuchImage.gif/");
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.Header("Content-Length"), "0");
  EXPECT_EQ(none.Header("Content-Type"), "image/gif");
  for (const char* bad : {"prxy|.gif/", "prxy|/"}) {
    const HttpResponse refused = direct.Get(own + bad);
    EXPECT_EQ(refused.status, 400) << bad;
    EXPECT_EQ(refused.body, "BAD PRIVATE URL\r\n");
  }
  // Without the toolbar's token no applet starts.
  for (const std::string& url : {own + "ShowOptionsDlg|hncmd|TranslatePage|" + target,
                                 own + "ShowOptionsDlg|0123|hncmd|TranslatePage|" + target}) {
    EXPECT_EQ(direct.Get(url).status, 403) << url;
  }
  EXPECT_TRUE(RunningApplets(proxy.program.pid()).empty());
  // With it the applet starts and the toolbar comes again; a second time
  // the running applet comes forward and the new one ends.
  const std::string options = own + "ShowOptionsDlg|" + token + "|hncmd|TranslatePage|" + target;
  const HttpResponse again = direct.Get(options);
  EXPECT_EQ(again.status, 200);
  EXPECT_NE(again.body.find("kTranslatePageDisabled.gif"), std::string::npos);
  std::vector<pid_t> applets;
  for (int attempt = 0; attempt < 1200 && applets.empty(); ++attempt) {
    applets = RunningApplets(proxy.program.pid());
    if (applets.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(applets.size(), 1u);
  // Give the first one time to listen before the second asks for it.
  const std::filesystem::path socket = SuiteRuntimeFolder() / "web-translator-options";
  for (int attempt = 0; attempt < 1200 && !std::filesystem::exists(socket); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(direct.Get(options).status, 200);
  std::vector<pid_t> now;
  for (int attempt = 0; attempt < 1200; ++attempt) {
    now = RunningApplets(proxy.program.pid());
    if (now.size() == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(now, applets);
  for (const pid_t applet : applets) ::kill(applet, SIGTERM);
}

// A setting changed in the applet's window counts for the proxy's next
// request: pages opened without a command are then translated whole.
TEST_F(TranslatedPagesTest, ASettingChangedInTheOptionsWindowCountsForTheNextRequest) {
  PageOrigin origin;
  origin.Add("/p.html", "text/html", "<p>I am a student.</p>");
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  HttpClient browser("127.0.0.1:" + std::to_string(proxy.port), std::chrono::seconds(120));
  const std::string url = "http://" + origin.Target("/p.html");
  EXPECT_EQ(browser.Get(url).status, 200);
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "web_translator_program_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    standins::WebOptionsWindow window;
    window.show();
    window.initial_mode().setCurrentIndex(window.initial_mode().findData(0x4Au));
    QTest::mouseClick(window.buttons().button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
  }
  HttpResponse got;
  for (int attempt = 0; attempt < 200; ++attempt) {
    got = browser.Get(url);
    if (got.status == 302) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(got.status, 302);
  EXPECT_EQ(got.Header("Location"),
            "http://127.0.0.1:" + std::to_string(proxy.port) + "/TranslatePage|" + origin.Target("/p.html"));
  RegDeleteTree(HKEY_CURRENT_USER, kWebTranslatorKey.data());
}

// What a command prints on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, n);
    ::pclose(pipe);
  }
  return out;
}

// Headless Chromium through the proxy `port`, loopback included: the DOM of
// `url` once its scripts ran. Empty without Chromium.
std::string ChromiumDom(int port, const std::string& url, const std::string& flags = "") {
  const char* browser = nullptr;
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(name, X_OK) == 0) browser = name;
  }
  if (!browser) return {};
  static int profiles = 0;
  const std::string profile = ::testing::TempDir() + "/chromium-" + std::to_string(++profiles);
  return Output(std::string("timeout 120 ") + browser +
                " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" + profile +
                " --proxy-server=http://127.0.0.1:" + std::to_string(port) +
                " '--proxy-bypass-list=<-loopback>' --virtual-time-budget=20000 " + flags +
                " --dump-dom '" + url + "' 2>/dev/null");
}

// A browser set to the proxy: a page in each mode; the toolbar in a window of
// its own switches the window that opened it to interlinear; an HTTPS site
// (a test certificate the browser is told to accept) loads through a tunnel.
// Optional in CI: skipped without Chromium (and, for HTTPS, openssl).
TEST_F(TranslatedPagesTest, ChromiumUsesEveryModeTheToolbarAndHttpsThroughTheProxy) {
  if (::access("/usr/bin/chromium", X_OK) != 0 && ::access("/usr/bin/chromium-browser", X_OK) != 0) {
    GTEST_SKIP() << "no Chromium on this machine";
  }
  PageOrigin origin;
  origin.Add("/c/page.html", "text/html",
             "<html><head><title>School</title></head><body><h1>School</h1>"
             "<p>I am a student.</p></body></html>");
  std::uint16_t https_port = 0;
  {
    TcpListener free(0, 1);
    https_port = free.port();
  }
  auto key = RegKey::Create(HKEY_CURRENT_USER,
                            std::u16string(kWebTranslatorKey) + u"\\Proxy Server Preferences");
  ASSERT_TRUE(key);
  ASSERT_EQ(key->WriteString(u"ProxyPrefs_TunnelPorts", ToUtf16(std::to_string(https_port))), ERROR_SUCCESS);
  RunningProxy proxy(4096);
  ASSERT_GT(proxy.port, 0);
  const std::string own = "http://127.0.0.1:" + std::to_string(proxy.port) + "/";
  const std::string target = origin.Target("/c/page.html");
  const struct {
    const char* command;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } modes[] = {
      {"UnTranslated|", {"<p>I am a student.</p>"}, {"学生", "803030"}},
      {"English_to_Japanese|TranslatePage|", {"学生"}, {"I am a student", "803030"}},
      {"English_to_Japanese|TranslatePageInterlinear|",
       {"I am a student.<br><font color=\"#803030\">", "学生"}, {}},
      {"English_to_Japanese|TranslatePageHAndA|",
       {"<p>I am a student.</p>", "School<font color=\"#803030\"> "}, {}},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.command);
    const std::string dom = ChromiumDom(proxy.port, own + m.command + target);
    for (const std::string& text : m.present) EXPECT_NE(dom.find(text), std::string::npos) << text << "\n" << dom;
    for (const std::string& text : m.absent) EXPECT_EQ(dom.find(text), std::string::npos) << text << "\n" << dom;
  }
  // The page opens its toolbar, which switches it to interlinear.
  origin.Add("/c/opener.html", "text/html",
             "<html><head><title>Opener</title><script>"
             "if (location.href.indexOf('UnTranslated') >= 0) {"
             " var bar = window.open('" + own + "hncmd|UnTranslated|" + origin.Target("/c/opener.html") +
             "', 'toolbar');"
             " var wait = setInterval(function () {"
             "  var links = bar.document.querySelectorAll('a[onclick]');"
             "  for (var i = 0; i < links.length; ++i)"
             "   if (links[i].getAttribute('onclick').indexOf('TranslatePageInterlinear|') >= 0) {"
             "    clearInterval(wait);"
             "    links[i].click();"
             "   }"
             " }, 100);"
             "}</script></head><body><p>I am a student.</p></body></html>");
  const std::string switched = ChromiumDom(proxy.port, own + "UnTranslated|" + origin.Target("/c/opener.html"),
                                           "--disable-popup-blocking");
  EXPECT_NE(switched.find("I am a student.<br><font color=\"#803030\">"), std::string::npos) << switched;
  // HTTPS through the tunnel, to a port the settings list.
  if (::access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "no openssl for the HTTPS origin";
  const std::string dir = ::testing::TempDir() + "/https-origin";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                         " -addext subjectAltName=IP:127.0.0.1 -keyout " + dir + "/key.pem -out " +
                         dir + "/cert.pem >/dev/null 2>&1").c_str()),
            0);
  const std::string spki = Output("openssl x509 -in " + dir + "/cert.pem -pubkey -noout |"
                                  " openssl pkey -pubin -outform der |"
                                  " openssl dgst -sha256 -binary | base64");
  Process server = Process::Start("/usr/bin/openssl",
                                  {"s_server", "-quiet", "-accept", "127.0.0.1:" + std::to_string(https_port),
                                   "-cert", dir + "/cert.pem", "-key", dir + "/key.pem", "-www"});
  for (int attempt = 0; attempt < 600; ++attempt) {
    try {
      ConnectTcp("127.0.0.1", https_port, DeadlineAfter(std::chrono::seconds(5)));
      break;
    } catch (const NetException&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  const std::string secure =
      ChromiumDom(proxy.port, "https://127.0.0.1:" + std::to_string(https_port) + "/",
                  "--ignore-certificate-errors-spki-list=" + spki.substr(0, spki.find('\n')));
  server.Kill();
  server.Wait(10000);
  EXPECT_NE(secure.find("s_server"), std::string::npos) << secure;
  RegDeleteTree(HKEY_CURRENT_USER, kWebTranslatorKey.data());
}

}  // namespace
}  // namespace pellam
