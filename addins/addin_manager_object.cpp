/*
 * Implements the COM object through which callers reach the add-in manager. Folder queries are
 * answered directly, while whatever concerns the running program goes to hooks. The hooks are
 * shared by all objects of the process and guarded by one mutex; a method copies the hook it needs
 * and calls that copy. A hook that was not set is skipped without an error.
 */
#include "addins/addin_manager_object.h"

#include <mutex>

#include "addins/addin_configuration.h"
#include "addins/host_probes.h"
#include "common/prefs/product_key.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

std::mutex hooks_mutex;
AddinManagerHooks& Hooks() {
  static AddinManagerHooks hooks;
  return hooks;
}

// A copy of one hook, taken under the lock.
template <typename Member>
auto HookOf(Member member) {
  // Returning by value releases the lock before the caller runs the hook, so a hook that itself
  // calls SetHooks does not block on this mutex.
  std::lock_guard lock(hooks_mutex);
  return Hooks().*member;
}

// A help file's name that stays inside its folder: no separator of either
// kind and not "." or "..".
bool IsBareFileName(std::string_view name) {
  // "guide.chm" passes; "sub\guide.chm", "sub/guide.chm" and ".." do not.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

// The "AddinFolder" value as a 260-byte buffer reads it; nullopt when the
// key does not open.
std::optional<std::string> ReadAddinFolderValue() {
  auto key = RegKey::Open(HKEY_LOCAL_MACHINE,
                          u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\AddinManager\\FileInformation");
  if (!key) return std::nullopt;
  const auto value = key->ReadString(u"AddinFolder");
  std::string text = value ? ToUtf8(*value) : std::string();
  // The same limit as kPathBuffer: 259 bytes fit, 260 give an empty folder.
  if (text.size() + 1 > 260) text.clear();
  return text;
}

}  // namespace

std::string ReadAddinFolder() {
  return WithSeparator(ReadAddinFolderValue().value_or(""));
}

void AddinManagerObject::SetHooks(AddinManagerHooks hooks) {
  std::lock_guard lock(hooks_mutex);
  Hooks() = std::move(hooks);
}

AddinManagerObject::AddinManagerObject() {
  // Each object calls the lock hook once here and the unlock hook once in its destructor, as far
  // as they are set.
  if (auto lock = HookOf(&AddinManagerHooks::lock)) lock();
}

AddinManagerObject::~AddinManagerObject() {
  if (auto unlock = HookOf(&AddinManagerHooks::unlock)) unlock();
}

HRESULT AddinManagerObject::Command(LONG, BSTR, BSTR) {
  return GuardComCall(E_FAIL, [&] {
    // The arguments play no part: whatever the command, the program is only activated.
    if (auto activate = HookOf(&AddinManagerHooks::activate)) activate();
    return S_OK;
  });
}

HRESULT AddinManagerObject::GetHwnd(LONG* hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = 0;
  // Success comes with a handle of 0, so a caller must not take S_OK as a sign that there is a
  // window.
  return S_OK;
}

HRESULT AddinManagerObject::Quit(LONG*) {
  return E_NOTIMPL;
}

HRESULT AddinManagerObject::GetAddinFolder(BSTR* folder) {
  return GuardComCall(E_FAIL, [&] { return AnswerBstr(ReadAddinFolder(), folder); });
}

HRESULT AddinManagerObject::GetLocalFolder(BSTR* folder) {
  return GuardComCall(E_FAIL, [&] { return AnswerBstr(TaroHelperFolder(), folder); });
}

HRESULT AddinManagerObject::ShowAddinHelp(BSTR help_file) {
  return GuardComCall(E_FAIL, [&] {
    const std::string name = ToUtf8(BstrView(help_file));
    // Checked before the registry is read, so a bad name gives E_INVALIDARG even when no folder is
    // configured.
    if (!IsBareFileName(name)) return E_INVALIDARG;
    const auto folder = ReadAddinFolderValue();
    if (!folder || folder->empty()) return S_OK;
    const std::filesystem::path path =
        ResolvePathIgnoringCase(NativePath(ToUtf16(WithSeparator(*folder) + name)));
    // As the shell's failure to open it, a missing file opens nothing.
    std::error_code error;
    // The overload with an error code does not throw when the path cannot be examined; it answers
    // false, and the call ends with S_OK.
    if (!std::filesystem::is_regular_file(path, error)) return S_OK;
    if (auto open = HookOf(&AddinManagerHooks::open_file)) open(path.string());
    return S_OK;
  });
}

HRESULT AddinManagerObject::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == IID_IHnxAddinManager ? S_OK : S_FALSE;
}

}  // namespace pellam::addins
