// Registration of an installation for one user, against stand-in programs
// (scripts that record their switch beside themselves) in a scratch folder.
#include "programs/pellam-install-register/suite_installation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/paths/user_data_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using pellam::InstallationError;
using pellam::RegKey;
using pellam::SuiteInstallation;

// Registers by leaving "<program>.registered"; fails with "<program>.fail".
constexpr char kFakeServer[] =
    "#!/bin/sh\n"
    "case \"$1\" in\n"
    "  -RegServer) [ -e \"$0.fail\" ] && exit 3; touch \"$0.registered\";;\n"
    "  -UnregServer) rm -f \"$0.registered\";;\n"
    "esac\n";

// Gives each test a scratch folder with one ready installation of three programs. The programs are
// shell scripts, so the tests observe real child processes through the marker files these leave.
class SuiteInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; remove_all clears what
    // an earlier process with the same id left.
    scratch_ = fs::temp_directory_path() / ("install-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    first_ = MakeInstallation("first", {"ServerA", "ServerB", "ServerC"});
  }
  void TearDown() override {
    // Registry entries would outlive the scratch folder, and a leftover key would break the checks
    // that the company key is gone.
    RegDeleteTree(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn_Corp");
    fs::remove_all(scratch_);
  }

  fs::path MakeInstallation(const std::string& name, const std::vector<std::string>& programs) {
    const fs::path folder = scratch_ / name / "lib" / "pellam";
    fs::create_directories(folder);
    std::ofstream list(folder / "registration.list");
    for (const auto& program : programs) {
      list << program << "\n";
      // The temporary stream closes at the end of this statement, so the script is complete before
      // its mode is set. The list is closed on return, before any test reads it.
      std::ofstream(folder / program) << kFakeServer;
      fs::permissions(folder / program, fs::perms::owner_all);
    }
    return folder;
  }
  static bool Registered(const fs::path& folder, const std::string& program) {
    return fs::exists(folder / (program + ".registered"));
  }
  // A missing key and a missing value both give nullopt.
  static std::optional<std::u16string> ProductValue(std::u16string_view name) {
    auto key = RegKey::Open(HKEY_LOCAL_MACHINE, pellam::kProductInfoKey);
    return key ? key->ReadString(name) : std::nullopt;
  }
  static bool CompanyKeyExists() {
    return RegKey::Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn_Corp").has_value();
  }

  fs::path scratch_;
  fs::path first_;
};

TEST_F(SuiteInstallationTest, RegistersEveryProgramAndTheProductValuesThenTakesThemBack) {
  const SuiteInstallation installation(first_);
  // Round two of Register finds its own folder recorded and must accept it as the owner. Round two
  // of Unregister finds no owner and no values and must still succeed without warnings.
  for (int round = 0; round < 2; ++round) {  // a second run changes nothing
    installation.Register();
    for (const char* program : {"ServerA", "ServerB", "ServerC"}) {
      EXPECT_TRUE(Registered(first_, program)) << program;
    }
    // The stored value ends in a slash, while RegisteredFolder returns the folder without it.
    EXPECT_EQ(ProductValue(u"InstallFolder"), pellam::ToUtf16((first_ / "").string()));
    EXPECT_EQ(ProductValue(u"ProductName"), u"Pellam");
    EXPECT_EQ(SuiteInstallation::RegisteredFolder(), first_);
  }
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(installation.Unregister().empty());
    EXPECT_FALSE(Registered(first_, "ServerB"));
    EXPECT_FALSE(CompanyKeyExists()) << "empty product keys are pruned";
  }
}

TEST_F(SuiteInstallationTest, PruningKeepsKeysThatStillHoldSomething) {
  const SuiteInstallation installation(first_);
  installation.Register();
  // A value in a sibling key makes that key non-empty, so it and the keys above it must survive
  // the pruning while the product's own values still go.
  ASSERT_EQ(RegKey::Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn_Corp\\PellamV21\\Other")
                ->WriteString(u"Kept", u"1"),
            ERROR_SUCCESS);
  installation.Unregister();
  EXPECT_FALSE(ProductValue(u"InstallFolder"));
  EXPECT_TRUE(RegKey::Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn_Corp\\PellamV21\\Other"));
}

// The first two cases are caught by the check made before any program runs. In the third, ServerA
// and ServerB have already registered when ServerC exits with 3, so their missing markers show
// that the undo ran.
TEST_F(SuiteInstallationTest, AMissingOrFailingProgramLeavesNothingRegistered) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& folder);
  } cases[] = {
      {"missing", [](const fs::path& folder) { fs::remove(folder / "ServerC"); }},
      {"not executable",
       [](const fs::path& folder) { fs::permissions(folder / "ServerC", fs::perms::owner_read); }},
      {"failing", [](const fs::path& folder) { std::ofstream(folder / "ServerC.fail"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils an installation of its own, so no marker or damage carries over to the
    // next.
    const fs::path folder = MakeInstallation(c.name, {"ServerA", "ServerB", "ServerC"});
    c.spoil(folder);
    const SuiteInstallation installation(folder);
    EXPECT_THROW(installation.Register(), InstallationError);
    EXPECT_FALSE(Registered(folder, "ServerA"));
    EXPECT_FALSE(Registered(folder, "ServerB"));
    EXPECT_FALSE(CompanyKeyExists());
  }
}

TEST_F(SuiteInstallationTest, AnotherRegisteredInstallationIsLeftAlone) {
  const fs::path second = MakeInstallation("second", {"ServerA"});
  SuiteInstallation(first_).Register();
  const SuiteInstallation other(second);
  // Both calls must refuse before running a program or writing a value: the first installation
  // keeps its marker and stays the recorded owner.
  EXPECT_THROW(other.Register(), InstallationError);
  EXPECT_THROW(other.Unregister(), InstallationError);
  EXPECT_TRUE(Registered(first_, "ServerA"));
  EXPECT_FALSE(Registered(second, "ServerA"));
  EXPECT_EQ(SuiteInstallation::RegisteredFolder(), first_);

  // Once the first installation's files are gone, its registration is stale
  // and the other one takes over.
  fs::remove_all(scratch_ / "first");
  // The recorded folder still names the first installation, but its list file is gone, so Register
  // no longer sees a conflict and replaces the record.
  other.Register();
  EXPECT_TRUE(Registered(second, "ServerA"));
  EXPECT_EQ(SuiteInstallation::RegisteredFolder(), second);
}

TEST_F(SuiteInstallationTest, UnregisteringGoesOnPastAMissingProgram) {
  const SuiteInstallation installation(first_);
  installation.Register();
  // Only the program goes; its marker stays, so ServerB is not checked below. ServerC comes after
  // it in the list and shows that the loop went on.
  fs::remove(first_ / "ServerB");
  const std::vector<std::string> warnings = installation.Unregister();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("ServerB"), std::string::npos);
  EXPECT_FALSE(Registered(first_, "ServerA"));
  EXPECT_FALSE(Registered(first_, "ServerC"));
  // The product values are removed even though there was a warning.
  EXPECT_FALSE(SuiteInstallation::RegisteredFolder());
}

TEST_F(SuiteInstallationTest, RefusesAFolderWithoutAUsableList) {
  fs::create_directories(scratch_ / "empty");
  EXPECT_THROW(SuiteInstallation(scratch_ / "empty"), InstallationError);
  // ServerA is a valid first line, so the exception must come from the second. Opening the stream
  // truncates the file, which leaves just one bad name in each round.
  for (const char* line : {"../escape", "sub/Server", ".."}) {
    std::ofstream(first_ / "registration.list") << "ServerA\n" << line << "\n";
    // Braces are needed here: with parentheses around a lone name, the statement would declare a
    // variable called first_ instead of constructing from the member.
    EXPECT_THROW(SuiteInstallation{first_}, InstallationError) << line;
  }
}

}  // namespace
