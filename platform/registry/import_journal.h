// The record that makes an import into both hives all or nothing. Each hive
// is a database of its own and commits on its own, so an import whose process
// dies between the two commits would keep one hive's half. The import's text
// is written to a journal beside the hives, flushed, before the first commit,
// and removed after the second; the next process that opens the registry
// finds a journal left behind and applies its text again (every change an
// import makes sets a key or value to a given state, so applying it twice
// ends as applying it once).
//
// While its import runs, the writer holds an exclusive lock on the journal:
// a process opening the registry meanwhile never takes a live import for an
// interrupted one. A journal is used by one thread. Not guaranteed: that a
// journal whose replay fails (a full disk) is ever finished; it is tried
// again at each open.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/unique_fd.h"

namespace pellam {

class ImportJournal {
 public:
  // Writes, flushes and locks the journal of `text` in `folder`. Throws
  // std::system_error.
  static ImportJournal Begin(const std::filesystem::path& folder, std::string_view text);
  // The journals in `folder` left by processes that died before finishing
  // their import, each locked by the caller now. Unreadable ones are skipped.
  static std::vector<ImportJournal> Interrupted(const std::filesystem::path& folder);

  ImportJournal(ImportJournal&&) noexcept = default;
  ImportJournal& operator=(ImportJournal&&) = delete;
  ImportJournal(const ImportJournal&) = delete;
  ImportJournal& operator=(const ImportJournal&) = delete;
  // Removes the journal unless Keep was called without Finish after it.
  ~ImportJournal();

  const std::string& text() const { return text_; }
  // From the first commit on, the journal outlives a failure of this process
  // (it is finished at the next open).
  void Keep() { keep_ = true; }
  // Both hives hold the import: the journal goes.
  void Finish();

 private:
  ImportJournal(std::filesystem::path path, UniqueFd fd, std::string text, bool keep)
      : path_(std::move(path)), fd_(std::move(fd)), text_(std::move(text)), keep_(keep) {}

  std::filesystem::path path_;
  UniqueFd fd_;  // holds the lock; closing it unlocks
  std::string text_;
  bool keep_ = false;
};

}  // namespace pellam
