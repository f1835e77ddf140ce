/*
 * Turns a path and a mode into an open root storage, and tests whether a file is a compound file.
 * Creating starts from an empty root element and opening from one parsed out of the file's bytes;
 * both wrap it in a StorageDocument, whose options decide how later saves behave, and hand out a
 * StorageObject over it. Functions with a result pointer clear it before their other checks, and
 * the work runs inside GuardComCall because helpers such as NativePath throw.
 */
#include "platform/storage/storage_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "platform/storage/document_file.h"
#include "platform/storage/storage_error.h"
#include "platform/storage/storage_object.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// Throws for text that does not convert or is empty, so callers run it inside GuardComCall.
std::filesystem::path NativePath(const OLECHAR* name) {
  auto utf8 = Utf16ToUtf8(name, BadUnits::kRefuse);
  if (!utf8 || utf8->empty()) throw StorageError(STG_E_INVALIDNAME, "not a usable file name");
  return *utf8;
}

// The name is not checked for being free; StgCreateDocfile adds STGM_CREATE, so a clash replaces
// the file instead of failing.
std::filesystem::path TemporaryDocfilePath() {
  std::random_device random;
  return std::filesystem::temp_directory_path() /
         ("pellam-" + std::to_string(random()) + std::to_string(random()) + ".tmp");
}

// Saving replaces the file by rename, which a folder's permissions allow even
// for a file that is itself read-only; the file's own permission decides.
bool MayWrite(const std::filesystem::path& path) {
  // AT_EACCESS tests the effective user, whose rights a write would use, instead of the real one.
  // A missing file also gives false.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

HRESULT CreateAt(const std::filesystem::path& path, DWORD mode, CfbVersion version,
                 bool delete_on_release, IStorage** storage, bool write_now = true) {
  if (HRESULT hr = CheckStorageMode(mode); FAILED(hr)) return hr;
  // STGM_READ alone is refused, since a new storage must be writable. Mode checks come before the
  // disk is looked at, so a bad mode leaves an existing file alone.
  if (!ModeWrites(mode) || (mode & STGM_CONVERT)) return STG_E_INVALIDFLAG;
  if (std::filesystem::exists(path)) {
    if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    if (!MayWrite(path)) return STG_E_ACCESSDENIED;
  }
  auto root = Element::NewStorage(u"Root Entry");
  // The empty file is written at once, so that the name exists and a folder
  // that cannot be written is reported now rather than at the first save.
  if (write_now) SaveDocumentFile(path, WriteCompoundFile(*root, version));
  // write_now sets two options: a file written above is on disk and gets flushed saves, while a
  // deferred one is not there yet and is saved unflushed.
  auto document = std::make_shared<StorageDocument>(
      root, StorageDocument::Options{
                .path = path,
                .writable = true,
                .transacted = (mode & STGM_TRANSACTED) != 0,
                .delete_on_release = delete_on_release || (mode & STGM_DELETEONRELEASE) != 0,
                .version = version,
                .on_disk = write_now,
                .flushed = write_now});
  *storage = MakeComObject<StorageObject>(document, root, mode).Detach();
  return S_OK;
}

// The version a file was written in, for saving it back the same way.
CfbVersion VersionOf(const std::vector<BYTE>& bytes) {
  // The header keeps its major version at 0x1A, low byte first. Fewer than 28 bytes give k3
  // without indexing.
  return bytes.size() > 0x1B && bytes[0x1A] == 4 ? CfbVersion::k4 : CfbVersion::k3;
}

}  // namespace

HRESULT CreateDocfile(const std::filesystem::path& path, DWORD mode, CfbVersion version,
                      IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  return GuardComCall(kStorageGuardCodes,
                      [&] { return CreateAt(path, mode, version, false, storage); });
}

HRESULT CreateDocfileOnCommit(const std::filesystem::path& path, DWORD mode, CfbVersion version,
                              IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!(mode & STGM_TRANSACTED) || (mode & STGM_DELETEONRELEASE)) return STG_E_INVALIDFLAG;
  return GuardComCall(kStorageGuardCodes,
                      [&] { return CreateAt(path, mode, version, false, storage, false); });
}

}  // namespace pellam

using pellam::GuardComCall;
using pellam::kStorageGuardCodes;

HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD reserved, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (reserved) return STG_E_INVALIDPARAMETER;
  return GuardComCall(kStorageGuardCodes, [&] {
    // An unnamed file is deleted on release whatever the mode says, but the mode must still ask
    // for writing.
    if (!name) {
      return pellam::CreateAt(pellam::TemporaryDocfilePath(), mode | STGM_CREATE,
                              pellam::CfbVersion::k3, true, storage);
    }
    return pellam::CreateAt(pellam::NativePath(name), mode, pellam::CfbVersion::k3, false, storage);
  });
}

HRESULT StgOpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                       DWORD reserved, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (priority || exclude || reserved) return STG_E_INVALIDPARAMETER;
  if (!name) return STG_E_INVALIDNAME;
  if (HRESULT hr = pellam::CheckStorageMode(mode); FAILED(hr)) return hr;
  if (mode & (STGM_CREATE | STGM_CONVERT)) return STG_E_INVALIDFLAG;
  return GuardComCall(kStorageGuardCodes, [&] {
    auto path = pellam::NativePath(name);
    auto bytes = pellam::LoadDocumentFile(path);
    // Comes after the load because MayWrite is false for a missing file too, which would then be
    // answered with STG_E_ACCESSDENIED.
    if (pellam::ModeWrites(mode) && !pellam::MayWrite(path)) return STG_E_ACCESSDENIED;
    auto root = pellam::ReadCompoundFile(bytes);
    auto document = std::make_shared<pellam::StorageDocument>(
        root,
        pellam::StorageDocument::Options{.path = path,
                                         .writable = pellam::ModeWrites(mode),
                                         .transacted = (mode & STGM_TRANSACTED) != 0,
                                         .delete_on_release = (mode & STGM_DELETEONRELEASE) != 0,
                                         .version = pellam::VersionOf(bytes)});
    *storage = pellam::MakeComObject<pellam::StorageObject>(document, root, mode).Detach();
    return S_OK;
  });
}

HRESULT StgIsStorageFile(const OLECHAR* name) {
  if (!name) return STG_E_INVALIDNAME;
  return GuardComCall(kStorageGuardCodes, [&] {
    std::ifstream file(pellam::NativePath(name), std::ios::binary);
    if (!file) return STG_E_FILENOTFOUND;
    BYTE head[8] = {};
    // A file of 3 bytes fills only three of `head`; gcount passes that length on, so the zeros
    // behind them are not tested as content.
    file.read(reinterpret_cast<char*>(head), sizeof head);
    return pellam::HasCompoundFileSignature({head, static_cast<std::size_t>(file.gcount())})
               ? S_OK
               : S_FALSE;
  });
}
