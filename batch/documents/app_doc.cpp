/*
 * Ties a document's path to its open stream, its loading state and an optional staged file. Open
 * resets the loading state before it opens the stream, and writes throw on failure. While
 * staging_path_ is set, path_ gets the result only when Close renames the staged file over it.
 */
#include "batch/documents/app_doc.h"

#include <cerrno>
#include <cstdio>

#include "batch/documents/file_exceptions.h"
#include "batch/documents/vantrel_pref_file.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

// Machine-wide setting; a missing key or value gives the fallback, but a stored 0 is returned as
// 0.
std::size_t ReadPartLimit(std::u16string_view name, std::size_t fallback) {
  auto key = RegKey::Open(HKEY_LOCAL_MACHINE, vantrel_pref::kPartLimitsKey, KEY_READ);
  if (!key) return fallback;
  const std::optional<DWORD> value = key->ReadDword(name);
  return value ? *value : fallback;
}

}  // namespace

AppDoc::AppDoc(std::filesystem::path path, FilePtr stream)
    : path_(std::move(path)),
      stream_(std::move(stream)),
      part_line_limit_(ReadPartLimit(u"FlushLine", kDefaultPartLines)),
      part_byte_limit_(ReadPartLimit(u"FlushSize", kDefaultPartBytes)) {}

// A path still set here means Close never finished its rename, so the leftover staged file goes.
AppDoc::~AppDoc() {
  if (!staging_path_.empty()) RemoveFile(staging_path_);
}

std::FILE* AppDoc::Open(const char* mode, DocumentKind) {
  ResetLoading();
  stream_ = OpenInputFile(path_.string(), mode);
  return stream_.get();
}

void AppDoc::Close() {
  // Closing comes before the rename: if it throws, path_ is still untouched.
  CloseFileChecked(std::move(stream_));
  if (staging_path_.empty()) return;
  if (std::rename(staging_path_.c_str(), path_.c_str()) != 0) ThrowFileError(path_.string(), errno);
  staging_path_.clear();
}

void AppDoc::CloseAndDelete() {
  const auto remove = [this] {
    if (!staging_path_.empty()) RemoveFile(staging_path_);
    staging_path_.clear();
    RemoveFile(path_);
  };
  try {
    CloseFileChecked(std::move(stream_));
  } catch (...) {
    // The files go even when closing fails; the error is then passed on.
    remove();
    throw;
  }
  remove();
}

std::u16string AppDoc::GetDisplayName() const {
  return WidePath(path_);
}

long long AppDoc::ResetLoading() {
  text_window_.clear();
  total_size_ = GetTotalSize();
  loaded_ = 0;
  end_of_input_ = false;
  bom_pending_ = true;
  return total_size_;
}

std::u16string AppDoc::GetText(std::size_t from, std::size_t count) const {
  // substr would throw for a start past the end; a too large count is simply cut short.
  if (from >= text_window_.size()) return {};
  return text_window_.substr(from, count);
}

void AppDoc::WriteChecked(const void* data, std::size_t size) {
  if (stream_ == nullptr) throw FileException{FileErrorInfo(path_.string(), EBADF)};
  if (std::fwrite(data, 1, size, stream_.get()) == size) return;
  if (errno == ENOSPC) throw FileNoSpaceError{{FileErrorInfo(path_.string(), errno)}};
  throw FileWriteError{{FileErrorInfo(path_.string(), errno)}};
}

}  // namespace pellam::batch
