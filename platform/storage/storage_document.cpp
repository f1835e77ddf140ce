#include "platform/storage/storage_document.h"

#include <vector>

#include "platform/storage/document_file.h"

namespace pellam {

StorageDocument::StorageDocument(std::shared_ptr<Element> root, Options options)
    : root_(std::move(root)),
      options_(std::move(options)),
      dirty_(!options_.on_disk),
      on_disk_(options_.on_disk) {}

StorageDocument::~StorageDocument() {
  // A direct-mode document saves its changes when its last object goes, as a
  // final Release would; Release cannot report failure, so callers who care
  // about errors call Commit first.
  if (options_.writable && !options_.transacted && !options_.path.empty()) {
    try {
      Save();
    } catch (...) {
    }
  }
  if (options_.delete_on_release && on_disk_ && !options_.path.empty()) {
    std::error_code ignored;
    std::filesystem::remove(options_.path, ignored);
  }
}

std::uint64_t StorageDocument::max_stream_size() const {
  return options_.path.empty() ? std::vector<BYTE>().max_size()
                               : MaxCompoundFileSize(options_.version);
}

HRESULT StorageDocument::too_large_error() const {
  return options_.path.empty() ? STG_E_MEDIUMFULL : STG_E_DOCFILETOOLARGE;
}

void StorageDocument::Save() {
  if (!dirty_ || options_.path.empty()) return;
  if (options_.flushed) {
    WriteCompoundFile(*root_, options_.version,
                      [&](std::span<const BYTE> bytes) { SaveDocumentFile(options_.path, bytes); });
  } else {
    SaveDocumentFileUnflushed(options_.path, *root_, options_.version);
  }
  dirty_ = false;
  on_disk_ = true;
}

void StorageDocument::Revert() {
  if (!options_.transacted || !dirty_) return;
  if (!on_disk_) {
    // Nothing saved yet: back to the empty file it will be.
    for (auto& child : std::vector(root_->children)) root_->RemoveChild(*child);
    root_->clsid = GUID_NULL;
    return;
  }
  auto saved = ReadCompoundFile(LoadDocumentFile(options_.path));
  for (auto& child : std::vector(root_->children)) root_->RemoveChild(*child);
  root_->children = std::move(saved->children);
  root_->clsid = saved->clsid;
  dirty_ = false;
}

}  // namespace pellam
