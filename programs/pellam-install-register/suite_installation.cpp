/*
 * Registers or unregisters a folder of server programs by running each one with a switch and
 * keeping a few registry values that record which folder is the registered one. The constructor
 * reads the program list; Register and Unregister first compare the recorded folder with their
 * own, then walk that list in order. The product values are written only after every program has
 * succeeded and are deleted after the programs were asked to unregister, so the record of the
 * owner outlasts the steps that depend on it. Empty keys are pruned last.
 */
#include "programs/pellam-install-register/suite_installation.h"

#include <unistd.h>

#include <fstream>
#include <utility>

#include "common/paths/user_data_paths.h"
#include "common/prefs/product_key.h"
#include "platform/com/bus/service_file.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/process.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

constexpr char kListName[] = "registration.list";
constexpr std::u16string_view kInstallFolderValue = u"InstallFolder";
// The product's values below "ProductInfo", as the installer writes them.
// "UserPathRoot" is the per-user data folder's path below the documents
// folder (or the user's own root, when one is set).
struct ProductValue {
  std::u16string_view name;
  std::u16string value;
};

// A child program gets this long to register or unregister itself.
constexpr DWORD kProgramTimeoutMs = 60'000;

// Each accepted name is appended to the installation folder and run, so a name must not lead
// elsewhere: "sub/Server" and ".." are both refused.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::vector<std::string> ReadList(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw InstallationError("cannot read " + file.string() + ": not a Pellam installation");
  std::vector<std::string> programs;
  std::string line;
  while (std::getline(in, line)) {
    // A list with CR LF line ends would otherwise give names ending in a carriage return, which
    // match no file. Blank lines are skipped after this, so a line of only CR counts as blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!IsPlainFileName(line)) {
      throw InstallationError(file.string() + ": \"" + line + "\" is not a program name");
    }
    programs.push_back(line);
  }
  return programs;
}

// Compares what the paths lead to, so a symbolic link to the folder counts as the same folder.
// fs::equivalent needs existing files; for a folder that is gone the resolved path texts are
// compared instead.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// Runs `program switch_name`; the reason when it failed.
std::optional<std::string> RunSwitch(const fs::path& program, const char* switch_name) {
  // Start and wait errors become text like any other failure, so a caller's loop can go on to the
  // next program or start its undo.
  try {
    Process child = Process::Start(program, {switch_name});
    std::optional<DWORD> code = child.Wait(kProgramTimeoutMs);
    if (!code) {
      // Waits for the killed child to end, so that it is no longer running when the caller starts
      // the same program again with -UnregServer.
      child.Kill();
      child.Wait(INFINITE);
      return program.string() + " " + switch_name + " did not finish";
    }
    if (*code != 0) {
      return program.string() + " " + switch_name + " failed (exit status " +
             std::to_string(*code) + ")";
    }
    return std::nullopt;
  } catch (const std::exception& e) {
    return program.string() + " " + switch_name + ": " + e.what();
  }
}

std::vector<ProductValue> ProductValues(const fs::path& folder) {
  // Appending an empty path adds the trailing slash: "/opt/lib/pellam" is stored as
  // "/opt/lib/pellam/". RegisteredFolder relies on that slash when it takes the parent path.
  return {
      {kInstallFolderValue, ToUtf16((folder / "").string())},
      {u"ProductName", u"Pellam"},
      {u"UserPathRoot", u"Pellam/"},
  };
}

void DeleteProductValues(const fs::path& folder) {
  std::optional<RegKey> key = RegKey::Open(HKEY_LOCAL_MACHINE, kProductInfoKey, KEY_ALL_ACCESS);
  if (!key) return;
  // Only the names matter here. A value that is already absent is no failure, which lets this
  // clean up a half-finished write and a repeated unregistration.
  for (const ProductValue& v : ProductValues(folder)) (void)key->DeleteValue(v.name);
}

void WriteProductValues(const fs::path& folder) {
  LSTATUS status = ERROR_SUCCESS;
  std::optional<RegKey> key = RegKey::Create(HKEY_LOCAL_MACHINE, kProductInfoKey, KEY_ALL_ACCESS,
                                             &status);
  for (const ProductValue& v : ProductValues(folder)) {
    // Without a key, status still holds the error from Create. One failed value removes the ones
    // written before it, so no partial set stays.
    if (key) status = key->WriteString(v.name, v.value);
    if (!key || status != ERROR_SUCCESS) {
      DeleteProductValues(folder);
      throw InstallationError("cannot write the product's registry values (error " +
                              std::to_string(status) + ")");
    }
  }
}

// Deletes `path` below `root` when it holds neither values nor subkeys.
void DeleteIfEmpty(HKEY root, std::u16string_view path) {
  std::optional<RegKey> key = RegKey::Open(root, path);
  if (!key || !key->SubkeyNames().empty() || !key->ValueNames().empty()) return;
  // The handle is given up before the key it refers to is deleted.
  key->Close();
  RegDeleteKey(root, std::u16string(path).c_str());
}

// The keys registration leaves behind once every entry below them is gone,
// innermost first.
void PruneEmptyKeys() {
  // A parent counts as empty only once its subkeys are gone, hence the order. One key that still
  // holds something keeps all its ancestors too.
  const std::u16string product = u"SOFTWARE\\" PELLAM_PRODUCT_PATH;
  DeleteIfEmpty(HKEY_LOCAL_MACHINE, product + u"\\TranslationEngines");
  DeleteIfEmpty(HKEY_LOCAL_MACHINE, kProductInfoKey);
  DeleteIfEmpty(HKEY_LOCAL_MACHINE, product);
  DeleteIfEmpty(HKEY_LOCAL_MACHINE, u"SOFTWARE\\" PELLAM_COMPANY_NAME);
  for (std::u16string_view key : {u"CLSID", u"Interface", u"TypeLib", u"AppID"}) {
    DeleteIfEmpty(HKEY_CLASSES_ROOT, key);
  }
}

}  // namespace

// programs_ is read through folder_, not the moved-from parameter, so folder_ must stay declared
// first in the class.
SuiteInstallation::SuiteInstallation(fs::path folder)
    : folder_(std::move(folder)), programs_(ReadList(folder_ / kListName)) {}

std::optional<fs::path> SuiteInstallation::RegisteredFolder() {
  std::optional<RegKey> key = RegKey::Open(HKEY_LOCAL_MACHINE, kProductInfoKey);
  if (!key) return std::nullopt;
  std::optional<std::u16string> value = key->ReadString(kInstallFolderValue);
  if (!value || value->empty()) return std::nullopt;
  // For "/opt/lib/pellam/" the parent path just drops the slash and gives "/opt/lib/pellam";
  // without the slash it would give "/opt/lib".
  return fs::path(ToUtf8(*value)).lexically_normal().parent_path();
}

void SuiteInstallation::Register() const {
  // Another owner blocks only while its list file still exists; a record left by a deleted
  // installation is overwritten.
  if (auto owner = RegisteredFolder();
      owner && !SameFolder(*owner, folder_) && fs::exists(*owner / kListName)) {
    throw InstallationError("the installation in " + owner->string() +
                            " is registered for this user; unregister it first (" +
                            (*owner / "pellam-install-register").string() + " --unregister)");
  }
  // Checks every program before running the first, so a missing one needs no undo.
  for (const std::string& name : programs_) {
    const fs::path program = folder_ / name;
    if (::access(program.c_str(), X_OK) != 0) {
      throw InstallationError("missing program " + program.string() + "; nothing was registered");
    }
  }
  std::vector<fs::path> done;
  auto undo = [&] {
    for (const fs::path& program : done) RunSwitch(program, "-UnregServer");
    PruneEmptyKeys();
  };
  for (const std::string& name : programs_) {
    const fs::path program = folder_ / name;
    // Recorded before the run, because a failing program may have written part of its entries. If
    // B of A, B, C fails, A and B get -UnregServer and C is never started.
    done.push_back(program);
    if (auto failure = RunSwitch(program, "-RegServer")) {
      undo();
      throw InstallationError(*failure + "; the registration was undone");
    }
  }
  try {
    WriteProductValues(folder_);
  } catch (const InstallationError&) {
    undo();
    throw;
  }
}

std::vector<std::string> SuiteInstallation::Unregister() const {
  // Unlike Register, this also refuses when the recorded folder no longer exists. With no folder
  // recorded it goes ahead, so it can be repeated.
  if (auto owner = RegisteredFolder(); owner && !SameFolder(*owner, folder_)) {
    throw InstallationError("the installation registered for this user is " + owner->string() +
                            ", not " + folder_.string() + "; nothing was changed");
  }
  std::vector<std::string> warnings;
  for (const std::string& name : programs_) {
    const fs::path program = folder_ / name;
    if (::access(program.c_str(), X_OK) != 0) {
      // Without the program its classes are unknown; its service file is not.
      bus::RemoveServiceFile(BusNameForProgram(program));
      warnings.push_back("missing program " + program.string() + ": its classes stay registered");
      continue;
    }
    if (auto failure = RunSwitch(program, "-UnregServer")) warnings.push_back(*failure);
  }
  DeleteProductValues(folder_);
  PruneEmptyKeys();
  return warnings;
}

}  // namespace pellam
