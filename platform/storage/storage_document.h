// The state that every object of one compound file (or of one memory stream)
// shares: the element tree, the file it came from, how it was opened, and
// whether it changed since the last save. Objects hold it by shared_ptr;
// when the last one goes, a direct-mode document with changes saves itself.
//
// Threading: every access to the tree and the flags happens under mutex().
// Save and Revert expect the caller to hold it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/storage/compound_file.h"

namespace pellam {

class StorageDocument {
 public:
  struct Options {
    std::filesystem::path path;  // empty: lives in memory only
    bool writable = false;
    bool transacted = false;  // changes reach the file only on Commit
    bool delete_on_release = false;
    CfbVersion version = CfbVersion::k3;
    // False for a new file not written yet: the first Save writes it, even
    // with nothing in it, and nothing removes a file of that name before.
    bool on_disk = true;
    // False: saved straight from the serialiser, without a flush to disk
    // (SaveDocumentFileUnflushed).
    bool flushed = true;
  };

  StorageDocument(std::shared_ptr<Element> root, Options options);
  StorageDocument(const StorageDocument&) = delete;
  StorageDocument& operator=(const StorageDocument&) = delete;
  ~StorageDocument();

  std::mutex& mutex() { return mutex_; }
  const std::shared_ptr<Element>& root() const { return root_; }
  const std::filesystem::path& path() const { return options_.path; }
  bool writable() const { return options_.writable; }
  // The largest size one stream may reach.
  std::uint64_t max_stream_size() const;
  // The error a stream growing past max_stream_size answers.
  HRESULT too_large_error() const;

  void MarkDirty() { dirty_ = true; }
  // Writes the file when it changed (throws StorageError).
  void Save();
  // Transacted documents: forgets changes since the last save, marking every
  // element objects may still hold as reverted. Direct ones have nothing to undo.
  void Revert();

 private:
  std::mutex mutex_;
  std::shared_ptr<Element> root_;
  Options options_;
  bool dirty_;
  bool on_disk_;
};

}  // namespace pellam
