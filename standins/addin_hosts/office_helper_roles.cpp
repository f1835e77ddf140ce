/*
 * Plays several helper programs from one entry point, with the program's own file name choosing
 * the role. The setup, uninstall and agent roles each work out an Office application, from a name
 * or a number, and then write or delete the same per-user add-in key. Names that match no other
 * role register or unregister themselves as a COM server. Results are exit codes, except in the
 * host role, which never returns.
 */
#include "standins/addin_hosts/office_helper_roles.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/base/guid.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/reg_key.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::standins {
namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kNotHandled = 255;

// The order matters: Office64Agent picks an entry by position.
constexpr std::array<std::u16string_view, 4> kApps = {u"Word", u"Excel", u"Outlook", u"PowerPoint"};

// The application whose name `text` starts with after `prefix`, followed by
// "2010" ("Word2010", "P21Word2010AddIn.vsto").
std::optional<std::u16string> AppOf(std::u16string_view text, std::u16string_view prefix) {
  for (std::u16string_view app : kApps) {
    const std::u16string wanted = std::u16string(prefix) + std::u16string(app) + u"2010";
    if (text.size() >= wanted.size() &&
        EqualsIgnoreAsciiCase(text.substr(0, wanted.size()), wanted)) {
      // Returns the spelling in kApps, not the caller's, so "p21WORD2010x.vsto" with prefix "P21"
      // still gives "Word".
      return std::u16string(app);
    }
  }
  return std::nullopt;
}

int Install(std::u16string_view app, const std::filesystem::path& manifest) {
  auto key = RegKey::Create(HKEY_CURRENT_USER, VstoAddinKeyOf(app));
  if (!key) return kRefused;
  const std::u16string name = u"ペラム2020 for " + std::u16string(app);
  const bool written = key->WriteString(u"Description", name) == ERROR_SUCCESS &&
                       key->WriteString(u"FriendlyName", name) == ERROR_SUCCESS &&
                       key->WriteDword(u"LoadBehavior", 3) == ERROR_SUCCESS &&
                       key->WriteString(u"Manifest", u"file://" + ToUtf16(manifest.string()) +
                                                         u"|vstolocal") == ERROR_SUCCESS;
  return written ? kDone : kRefused;
}

int Uninstall(std::u16string_view app) {
  const LSTATUS status = RegDeleteTree(HKEY_CURRENT_USER, VstoAddinKeyOf(app).c_str());
  // A key that is already gone counts as done, so uninstalling twice succeeds.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? kDone : kRefused;
}

int VstoSetup(const std::filesystem::path& program) {
  const auto app = AppOf(ToUtf16(program.parent_path().filename().string()), u"");
  if (!app) return kRefused;
  return Install(*app, program.parent_path() / ("P21" + ToUtf8(*app) + "2010AddIn.vsto"));
}

int VstoInstaller(const std::vector<std::string>& args) {
  if (args.size() != 2 || !EqualsIgnoreAsciiCase(args[0], "/uninstall")) return kRefused;
  const std::filesystem::path package = args[1];
  std::error_code error;
  // The package has to exist although only its name is used afterwards.
  if (!std::filesystem::is_regular_file(package, error)) return kRefused;
  const auto app = AppOf(ToUtf16(package.filename().string()), u"P21");
  return app ? Uninstall(*app) : kRefused;
}

int Office64Agent(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[1].size() < 3 || args[1].compare(0, 2, "-t") != 0) return kRefused;
  // Text that is not a number becomes 0 and so ends as kNotHandled below.
  const int host = std::atoi(args[1].c_str() + 2);
  if (host < 5 || host > 24) return kNotHandled;
  // The numbers cycle through the four applications: 5 is Word, 8 PowerPoint, 9 Word again, and 24
  // gives 19 % 4 = 3, PowerPoint.
  const std::u16string_view app = kApps[(host - 5) % 4];
  if (args[0] == "-q") return kDone;
  if (args[0] == "-i") return Install(app, {});
  if (args[0] == "-u") return Uninstall(app);
  return kRefused;
}

// A class id of its own for each add-in name (FNV-1a over the name, twice).
GUID ClassIdOf(const std::string& name) {
  GUID id{};
  // Different starting values make the two passes over the same name give different halves.
  std::uint64_t halves[2] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL};
  for (auto& h : halves) {
    // The unsigned char keeps bytes from 0x80 up, as in UTF-8 names, from being sign-extended into
    // the hash.
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ULL;
  }
  id.Data1 = static_cast<std::uint32_t>(halves[0]);
  id.Data2 = static_cast<std::uint16_t>(halves[0] >> 32);
  // The shift binds before the mask. The top four bits become the GUID version, 4: 0xABCD turns
  // into 0x4BCD.
  id.Data3 = static_cast<std::uint16_t>((halves[0] >> 48 & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<unsigned char>(halves[1] >> (8 * i));
  // Sets the standard GUID variant, leaving this byte between 0x80 and 0xBF.
  id.Data4[0] = static_cast<unsigned char>((id.Data4[0] & 0x3F) | 0x80);
  return id;
}

int ComAddin(const std::filesystem::path& program, const std::vector<std::string>& args) {
  if (args.size() != 1) return kRefused;
  const std::string name = program.filename().string();
  // The id depends on the file name alone, so -UnregServer finds what -RegServer registered, as
  // long as the program is not renamed in between.
  const LocalServerClassInfo info{ClassIdOf(name), ToUtf16(name + ".Connect"),
                                  ToUtf16(name + " Office add-in")};
  const std::string& word = args[0];
  if (EqualsIgnoreAsciiCase(word, "-RegServer")) {
    return SUCCEEDED(RegisterLocalServer({&info, 1}, program)) ? kDone : kRefused;
  }
  if (EqualsIgnoreAsciiCase(word, "-UnregServer")) {
    return SUCCEEDED(UnregisterLocalServer({&info, 1}, program)) ? kDone : kRefused;
  }
  return kRefused;
}

}  // namespace

// Install and Uninstall both take their key from here, so they cannot drift apart.
std::u16string VstoAddinKeyOf(std::u16string_view app) {
  return u"Software\\Microsoft\\Office\\" + std::u16string(app) + u"\\Addins\\P21" +
         std::u16string(app) + u"2010AddIn";
}

int RunOfficeHelperRole(const std::filesystem::path& program,
                        const std::vector<std::string>& args) {
  const std::string name = program.filename().string();
  // The three exact names must be tested before the general ".EXE" case, or they would wait
  // forever as hosts.
  if (EqualsIgnoreAsciiCase(name, "setup.exe")) return VstoSetup(program);
  if (EqualsIgnoreAsciiCase(name, "VSTOInstaller.exe")) return VstoInstaller(args);
  if (EqualsIgnoreAsciiCase(name, "Office64.exe")) return Office64Agent(args);
  // The size test keeps the subtraction from wrapping on short names; a bare ".exe" falls through
  // to ComAddin.
  if (name.size() > 4 && EqualsIgnoreAsciiCase(name.substr(name.size() - 4), ".EXE")) {
    for (;;) ::pause();  // a host runs until it is ended
  }
  return ComAddin(program, args);
}

}  // namespace pellam::standins
