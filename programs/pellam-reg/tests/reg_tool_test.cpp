// pellam-reg's commands, run in-process with captured streams, and the
// program itself exporting to a file.
#include "programs/pellam-reg/reg_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/reg_key.h"
#include "platform/sys/process.h"

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs one command on fresh streams, so a result holds that call's output alone. The registry is
// what carries over from one call to the next.
Result Tool(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = pellam::RegTool(in, out, err).Run(args);
  return {status, out.str(), err.str()};
}

constexpr char kKey[] = "HKCU\\Software\\PellamTest\\Tool";

// TearDown also runs after a failed ASSERT, so a test's keys do not reach the next one. Its status
// is ignored because a test may have deleted the key already or never made it.
class RegToolTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest\\Tool"); }
};

TEST_F(RegToolTest, AddsEachTypeAndQueriesIt) {
  // `options` follow "add KEY"; `line` is what query must print for the value. "010" must give ten
  // (0000000a), not octal eight, and 4294967298 is 2^32 + 2, so both halves of the qword are
  // non-zero. The last case has no -d and must store an empty value.
  struct Case {
    std::vector<std::string> options;
    const char* line;
  } cases[] = {
      {{"-ve", "-d", "default"}, "@=\"default\""},
      {{"-v", "Text", "-d", "a \"b\""}, "\"Text\"=\"a \\\"b\\\"\""},
      {{"/v", "Exp", "/t", "reg_expand_sz", "/d", "%HOME%"}, "\"Exp\"=expand:\"%HOME%\""},
      {{"-v", "List", "-t", "REG_MULTI_SZ", "-d", "one\\0two"}, "\"List\"=multi:\"one\",\"two\""},
      {{"-v", "N", "-t", "REG_DWORD", "-d", "0x2A"}, "\"N\"=dword:0000002a"},
      {{"-v", "Ten", "-t", "REG_DWORD", "-d", "010"}, "\"Ten\"=dword:0000000a"},
      {{"-v", "Q", "-t", "REG_QWORD", "-d", "4294967298"}, "\"Q\"=qword:0000000100000002"},
      {{"-v", "B", "-t", "REG_BINARY", "-d", "00ff10"}, "\"B\"=hex:00,ff,10"},
      {{"-v", "Z", "-t", "REG_NONE"}, "\"Z\"=hex(0):"},
  };
  std::string expected = "[HKEY_CURRENT_USER\\Software\\PellamTest\\Tool]\n";
  for (const auto& c : cases) {
    std::vector<std::string> args{"add", kKey};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = Tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Lines are gathered in the order of the adds, so the comparison below also requires query to
    // list values in the order they were written.
    expected += std::string(c.line) + "\n";
  }
  // Creates Sub on the way to Deeper. The plain query must then show Sub but not Deeper, as it
  // lists one level.
  ASSERT_EQ(Tool({"add", std::string(kKey) + "\\Sub\\Deeper"}).status, 0);
  Result all = Tool({"QUERY", kKey});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out, expected + "[HKEY_CURRENT_USER\\Software\\PellamTest\\Tool\\Sub]\n");

  // Asks for "n" but expects "N": the lookup ignores case and the output keeps the stored
  // spelling.
  Result one = Tool({"query", kKey, "-v", "n"});
  EXPECT_EQ(one.out, "[HKEY_CURRENT_USER\\Software\\PellamTest\\Tool]\n\"N\"=dword:0000002a\n");
  // Deeper is two levels down, out of the plain query's reach, so finding it shows that -s
  // descends.
  Result tree = Tool({"query", kKey, "-s"});
  EXPECT_NE(tree.out.find("[HKEY_CURRENT_USER\\Software\\PellamTest\\Tool\\Sub\\Deeper]\n"),
            std::string::npos);
}

TEST_F(RegToolTest, DeletesValuesAndKeys) {
  ASSERT_EQ(Tool({"add", std::string(kKey) + "\\A", "-v", "x", "-d", "1"}).status, 0);
  ASSERT_EQ(Tool({"add", std::string(kKey) + "\\A\\B"}).status, 0);
  EXPECT_EQ(Tool({"delete", std::string(kKey) + "\\A", "-v", "x"}).status, 0);
  // The value is gone by now, so the same command must report failure rather than succeed quietly.
  EXPECT_EQ(Tool({"delete", std::string(kKey) + "\\A", "-v", "x"}).status, 1);
  // A still has the subkey B, so this also checks that delete removes a whole tree.
  EXPECT_EQ(Tool({"delete", std::string(kKey) + "\\A"}).status, 0);
  EXPECT_FALSE(pellam::RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Tool\\A"));
  Result missing = Tool({"delete", std::string(kKey) + "\\A"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("not found"), std::string::npos) << missing.err;
}

TEST_F(RegToolTest, ExportsAndImportsThroughStreams) {
  ASSERT_EQ(Tool({"add", kKey, "-v", "kept", "-t", "REG_DWORD", "-d", "7"}).status, 0);
  Result exported = Tool({"export", kKey, "-"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The key has to go first, or the import could pass without restoring anything. Comparing two
  // exports then checks the name, type and data together.
  ASSERT_EQ(Tool({"delete", kKey}).status, 0);
  Result imported = Tool({"import", "-"}, exported.out);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(Tool({"export", kKey, "-"}).out, exported.out);
}

TEST_F(RegToolTest, RefusesBadUsageAndWritesNothing) {
  // Each entry must end in status 2. 4294967296 is one above the largest DWORD, "-1" and " 12"
  // would pass a bare stoull, and "a\0\0b" has an empty item in the middle.
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"frobnicate", kKey},
      {"query"},
      {"query", "HKXX\\Software"},
      {"add", kKey, "-v"},
      {"add", kKey, "-v", "n", "-t", "REG_DWORD", "-d", "4294967296"},
      {"add", kKey, "-v", "n", "-t", "REG_DWORD", "-d", "-1"},
      {"add", kKey, "-v", "n", "-t", "REG_DWORD", "-d", "12abc"},
      {"add", kKey, "-v", "n", "-t", "REG_DWORD", "-d", " 12"},
      {"add", kKey, "-v", "n", "-t", "REG_BINARY", "-d", "0"},
      {"add", kKey, "-v", "n", "-t", "REG_BINARY", "-d", "zz"},
      {"add", kKey, "-v", "n", "-t", "REG_MULTI_SZ", "-d", "a\\0\\0b"},
      {"add", kKey, "-v", "n", "-t", "REG_FANCY"},
      {"add", kKey, "-d", "no name"},
      {"add", kKey, "-x"},
      {"delete", "HKCU"},
      {"export", kKey},
  };
  for (const auto& args : usage) {
    Result r = Tool(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]) << " " << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
  // Several entries are adds with a good key and bad data. The key must still be absent, which
  // holds because add checks its data before it creates the key.
  EXPECT_FALSE(pellam::RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Tool"));
  Result bad_import =
      Tool({"import", "-"}, "Pellam Registry 1\n[HKCU\\Software\\PellamTest\\Tool]\nx\n");
  EXPECT_EQ(bad_import.status, 1);
  EXPECT_NE(bad_import.err.find("line 3"), std::string::npos) << bad_import.err;
  EXPECT_FALSE(pellam::RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Tool"));
  EXPECT_EQ(Tool({"import", "/nonexistent/file.txt"}).status, 1);
}

TEST_F(RegToolTest, HelpPrintsTheUsageAndSucceeds) {
  for (const char* help : {"--help", "-h", "/?"}) {
    Result r = Tool({help});
    // Help that was asked for goes to the output stream with status 0, unlike the usage after a
    // mistake, which goes to the error stream.
    EXPECT_EQ(r.status, 0) << help << " " << r.err;
    EXPECT_TRUE(r.out.starts_with("usage: pellam-reg")) << help;
    EXPECT_EQ(r.err, "") << help;
  }
}

TEST_F(RegToolTest, ProgramExportsToAFileAndImportsIt) {
  ASSERT_EQ(Tool({"add", kKey, "-v", "v", "-d", "from the tool"}).status, 0);
  const auto file = std::filesystem::temp_directory_path() / "pellam-reg-test.txt";
  // A separate process must see the key this one has just added. The file is read after Wait, when
  // the program has ended.
  auto process = pellam::Process::Start(PELLAM_REG, {"export", kKey, file.string()});
  ASSERT_EQ(process.Wait(20000), 0u);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "Pellam Registry 1\n"
            "[HKEY_CURRENT_USER\\Software\\PellamTest\\Tool]\n"
            "\"v\"=\"from the tool\"\n");
  // Removes the key so that the value read at the end can only have come from the file.
  ASSERT_EQ(Tool({"delete", kKey}).status, 0);
  auto import = pellam::Process::Start(PELLAM_REG, {"import", file.string()});
  ASSERT_EQ(import.Wait(20000), 0u);
  EXPECT_EQ(
      pellam::RegKey::Open(HKEY_CURRENT_USER, u"Software\\PellamTest\\Tool")->ReadString(u"v"),
      u"from the tool");
  std::filesystem::remove(file);
}

}  // namespace
