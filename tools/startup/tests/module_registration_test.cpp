// The registration of the programs with one class, each run as a real
// program: the start-up module's and the tool launcher's keys written by
// "-RegServer" and removed by "-UnregServer", compared whole with the
// registry's export, and the whole-argument rule of the switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry/reg_key.h"
#include "platform/testing/registry_export.h"

namespace pellam {
namespace {

using pellam::testing::ExportOrEmpty;

int RunProgram(const std::string& program, const std::string& args) {
  const std::string command = std::string(PELLAM_BIN_DIR) + "/" + program + " " + args;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bin(const std::string& program) {
  return std::string(PELLAM_BIN_DIR) + "/" + program;
}

constexpr char kRunControlClsid[] = "{9DDE2F73-656F-4B1E-AC33-F7CED1B15498}";
constexpr char kRunControlLibid[] = "{92A3766D-CDDD-4893-9087-3CA57AA15047}";

std::string RunControlKeys() {
  return ExportOrEmpty(u"HKCR\\P21RunControl.RunControl") +
         ExportOrEmpty(u"HKCR\\P21RunControl.RunControl.7") +
         ExportOrEmpty(u"HKCR\\CLSID\\{9DDE2F73-656F-4B1E-AC33-F7CED1B15498}");
}

std::string RunControlLibrary() {
  return ExportOrEmpty(u"HKCR\\TypeLib\\{92A3766D-CDDD-4893-9087-3CA57AA15047}");
}

TEST(ModuleRegistrationTest, TheStartUpModuleWritesAndRemovesExactlyItsKeys) {
  ASSERT_EQ(RunProgram("P21RunControl", "-RegServer"), 0);
  const std::string title = "@=\"Pellam2020 RunControl Class\"\n";
  const std::string clsid = std::string("@=\"") + kRunControlClsid + "\"\n";
  const std::string key = std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + kRunControlClsid;
  EXPECT_EQ(RunControlKeys(),
            "Pellam Registry 1\n"
            "[HKEY_CLASSES_ROOT\\P21RunControl.RunControl]\n" +
                title + "[HKEY_CLASSES_ROOT\\P21RunControl.RunControl\\CLSID]\n" + clsid +
                "[HKEY_CLASSES_ROOT\\P21RunControl.RunControl\\CurVer]\n"
                "@=\"P21RunControl.RunControl.7\"\n"
                "Pellam Registry 1\n"
                "[HKEY_CLASSES_ROOT\\P21RunControl.RunControl.7]\n" +
                title + "[HKEY_CLASSES_ROOT\\P21RunControl.RunControl.7\\CLSID]\n" + clsid +
                "Pellam Registry 1\n" + key + "]\n" + title + key + "\\LocalServer32]\n@=\"" +
                Bin("P21RunControl") + "\"\n" + key +
                "\\ProgID]\n@=\"P21RunControl.RunControl.7\"\n" + key + "\\Programmable]\n" + key +
                "\\TypeLib]\n@=\"" + kRunControlLibid + "\"\n" + key +
                "\\VersionIndependentProgID]\n@=\"P21RunControl.RunControl\"\n");
  EXPECT_NE(RunControlLibrary().find("Pellam 2020 RunControl Type Library"), std::string::npos);
  EXPECT_NE(ExportOrEmpty(u"HKCR\\CLSID"), "") << "the CLSID key itself stays";

  ASSERT_EQ(RunProgram("P21RunControl", "-UnregServer"), 0);
  EXPECT_EQ(RunControlKeys(), "");
  EXPECT_EQ(RunControlLibrary(), "");
  // Unregistering what is not registered is no failure.
  EXPECT_EQ(RunProgram("P21RunControl", "/unregserver"), 0);
}

TEST(ModuleRegistrationTest, OnlyWholeArgumentsAreSwitches) {
  const struct {
    const char* args;
    bool registered;
  } cases[] = {
      {"-UnregServer -RegServer", true},  // the last switch counts
      {"-RegServer /UnregServer", false},
      {"/REGSERVER", true},
      {"/RegServer/more", false},  // a longer argument is no switch
      {"/tmp/RegServer", false},   // a path that holds one neither
      {"RegServer", false},        // no separator
      {"", false},                 // the log-on road, not there yet: ends at once
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RunProgram("P21RunControl", "-UnregServer"), 0);
    EXPECT_EQ(RunProgram("P21RunControl", c.args), 0) << c.args;
    EXPECT_EQ(RunControlKeys() != "", c.registered) << c.args;
  }
  ASSERT_EQ(RunProgram("P21RunControl", "-UnregServer"), 0);
}

std::string ToolsCallKeys() {
  return ExportOrEmpty(u"HKCR\\P21ToolsCallCOM.ZDToolsCOM") +
         ExportOrEmpty(u"HKCR\\P21ToolsCallCOM.ZDToolsCOM.3") +
         ExportOrEmpty(u"HKCR\\CLSID\\{D1685A6C-0765-4C6D-9FAC-3A3341F9B737}") +
         ExportOrEmpty(u"HKCR\\TypeLib\\{7343DD41-4CBE-49D5-909C-CCA18A5088A7}");
}

TEST(ModuleRegistrationTest, TheToolLauncherAlsoWritesItsAddinComponentEntry) {
  ASSERT_EQ(RunProgram("P21ToolsCallCOM", "-RegServer"), 0);
  const std::string component = ExportOrEmpty(
      u"HKLM\\Software\\Halvorn_Corp\\PellamV21\\IEAddinComponent\\"
      u"{F1D53743-2FCC-42e4-B645-045BD1C24EEE}");
  const std::string key =
      "[HKEY_LOCAL_MACHINE\\Software\\Halvorn_Corp\\PellamV21\\IEAddinComponent\\"
      "{F1D53743-2FCC-42e4-B645-045BD1C24EEE}";
  EXPECT_EQ(component,
            "Pellam Registry 1\n" + key +
                "]\n@=\"\"\n\"Order\"=dword:0000001e\n"
                "\"DefaultShowText\"=dword:00000001\n\"WholeDropDownImage\"=dword:00000192\n" +
                key +
                "\\P21TranslationAssistant.Application:Translate:Info1]\n@=\"\"\n"
                "\"ImageIndex\"=dword:00000080\n\"Splitter\"=dword:00000001\n"
                "\"Order\"=dword:0000001e\n");
  const std::string keys = ToolsCallKeys();
  for (const std::string& entry :
       {std::string("[HKEY_CLASSES_ROOT\\P21ToolsCallCOM.ZDToolsCOM\\CurVer]\n"
                    "@=\"P21ToolsCallCOM.ZDToolsCOM.3\"\n"),
        std::string("@=\"Pellam2020 HNToolsCallCOM Class\"\n"),
        std::string("@=\"Pellam2020 HNToolsCOM Class\"\n"),
        "\\LocalServer32]\n@=\"" + Bin("P21ToolsCallCOM") + "\"\n",
        std::string("Pellam 2020 HNToolsCall Type Library")}) {
    EXPECT_NE(keys.find(entry), std::string::npos) << entry;
  }
  ASSERT_EQ(RunProgram("P21ToolsCallCOM", "-UnregServer"), 0);
  EXPECT_EQ(ToolsCallKeys(), "");
  // Nothing else lived in the component list: it goes whole.
  EXPECT_EQ(ExportOrEmpty(u"HKLM\\Software\\Halvorn_Corp\\PellamV21\\IEAddinComponent"), "");

  // Another add-in's entry in the list keeps the keys above it.
  ASSERT_EQ(RunProgram("P21ToolsCallCOM", "-RegServer"), 0);
  ASSERT_EQ(RegKey::Create(HKEY_LOCAL_MACHINE,
                           u"Software\\Halvorn_Corp\\PellamV21\\IEAddinComponent\\Other")
                ->WriteDword(u"Order", 10),
            ERROR_SUCCESS);
  ASSERT_EQ(RunProgram("P21ToolsCallCOM", "-UnregServer"), 0);
  EXPECT_EQ(ExportOrEmpty(u"HKLM\\Software\\Halvorn_Corp\\PellamV21\\IEAddinComponent"),
            "Pellam Registry 1\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Halvorn_Corp\\PellamV21\\IEAddinComponent]\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Halvorn_Corp\\PellamV21\\IEAddinComponent\\Other]\n"
            "\"Order\"=dword:0000000a\n");
}

}  // namespace
}  // namespace pellam
