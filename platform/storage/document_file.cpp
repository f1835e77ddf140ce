/*
 * Saves bytes, an element tree or a list of streams by replacing the target file atomically, and
 * loads whole files, turning the errno values thrown underneath into StorageError results. The two
 * compound-file forms serialise directly into the descriptor that WriteFileAtomically passes to
 * their callback.
 */
#include "platform/storage/document_file.h"

#include <cerrno>
#include <system_error>

#include "platform/fs/atomic_file.h"
#include "platform/storage/storage_error.h"

namespace pellam {

namespace {

// Runs `save`, turning the errno values it throws into storage HRESULTs.
template <typename Save>
void Saving(Save&& save) {
  try {
    save();
  } catch (const std::system_error& e) {
    // Stands for errno values not listed below, such as EIO.
    HRESULT hr = STG_E_WRITEFAULT;
    switch (e.code().value()) {
      case ENOENT:
      case ENOTDIR:
        hr = STG_E_PATHNOTFOUND;
        break;
      case EACCES:
      case EPERM:
      case EROFS:
        hr = STG_E_ACCESSDENIED;
        break;
      case ENOSPC:
      case EFBIG:
      // A size limit or an exhausted quota is reported like a full disk.
      case EDQUOT:
        hr = STG_E_MEDIUMFULL;
        break;
    }
    throw StorageError(hr, e.what());
  }
}

}  // namespace

void SaveDocumentFile(const std::filesystem::path& path, std::span<const BYTE> bytes) {
  Saving([&] { WriteFileAtomically(path, bytes); });
}

void SaveDocumentFileUnflushed(const std::filesystem::path& path, const Element& root,
                               CfbVersion version) {
  Saving([&] {
    WriteFileAtomically(
        path, [&](int fd) { WriteCompoundFile(root, version, fd); }, Flush::kNone);
  });
}

void SaveDocumentFileUnflushed(const std::filesystem::path& path,
                               std::span<const StreamPieces> streams, CfbVersion version) {
  Saving([&] {
    WriteFileAtomically(
        path, [&](int fd) { WriteCompoundFile(streams, version, fd); }, Flush::kNone);
  });
}

std::vector<BYTE> LoadDocumentFile(const std::filesystem::path& path) {
  try {
    return ReadWholeFile(path);
  } catch (const std::system_error& e) {
    int err = e.code().value();
    // A missing folder and a missing file give the same result here. Saving maps ENOENT to a
    // missing path instead, since a save creates the file when it does not exist.
    HRESULT hr = err == ENOENT || err == ENOTDIR ? STG_E_FILENOTFOUND
                 : err == EACCES || err == EPERM ? STG_E_ACCESSDENIED
                                                 : STG_E_READFAULT;
    throw StorageError(hr, e.what());
  }
}

}  // namespace pellam
