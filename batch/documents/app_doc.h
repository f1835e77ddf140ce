// AppDoc: one side of a translation (the source read or the output written)
// as the job run and the engine run see it: the file and its stream, the
// text window loaded chunk by chunk, the translated text waiting to be
// written and the sentences collected for a workspace output.
//
// A document lives for one run on the thread that runs it; it owns its
// stream. Failures throw the exceptions of file_exceptions.h. Not
// guaranteed: the part limits are re-read (they are read once, at
// construction).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/documents/document_kind.h"
#include "batch/documents/file_access.h"
#include "batch/documents/translated_sentence.h"
#include "platform/com/dispatch.h"

namespace pellam::batch {

class SavedStyleValues;

class AppDoc {
 public:
  // The limits of one workspace part when the machine's settings give none.
  static constexpr std::size_t kDefaultPartLines = 16384;
  static constexpr std::size_t kDefaultPartBytes = 1638400;

  AppDoc(std::filesystem::path path, FilePtr stream);
  AppDoc(const AppDoc&) = delete;
  AppDoc& operator=(const AppDoc&) = delete;
  virtual ~AppDoc();

  // Opens the document's file with the fopen `mode` and keeps the stream;
  // null when the document has no file to read.
  virtual std::FILE* Open(const char* mode, DocumentKind output_kind);
  // What preparing a source needs of the run.
  struct PrepareContext {
    std::u16string source_language;  // decides between code-page candidates
    // The job's style: a deferred list's settings are written through it
    // (saved first, put back when the job ends). Null for a run that takes
    // no list.
    SavedStyleValues* style = nullptr;
    // The only folder a deferred list's dictionaries may lie in; empty: none.
    std::filesystem::path dictionary_folder;
  };
  // Readies an opened source for loading: a deferred-translation list has
  // its settings applied and its text starts after them; any other file
  // whose code page is not known gets it detected from its first bytes.
  virtual void Prepare(const PrepareContext& /*context*/) {}
  // Closes the stream (checked: a failure throws); a staged output then
  // replaces the document's file.
  virtual void Close();
  // Closes the stream and deletes the file (and a staged output).
  virtual void CloseAndDelete();
  // The stream writes to `staging`, a file that replaces the document's
  // own at Close (by rename) and goes with the document otherwise.
  void set_staging_path(std::filesystem::path staging) { staging_path_ = std::move(staging); }

  // The size loading counts towards: characters of a whole text, bytes of a
  // file.
  virtual long long GetTotalSize() = 0;
  // Adds translated text to the output; `add_space` puts a blank after text
  // that ends in ! " ' . or ?.
  virtual void AppendTranslatedText(std::u16string_view text, bool add_space) = 0;
  // Writes the translated text waiting in the document.
  virtual void FlushText() = 0;
  // Loads the next chunk into the text window after dropping the first
  // `consumed` characters of it.
  virtual void LoadMore(std::size_t consumed) = 0;
  virtual std::u16string GetDisplayName() const;

  // Empties the text window and starts loading afresh; the total size.
  long long ResetLoading();

  const std::filesystem::path& path() const { return path_; }
  std::FILE* stream() const { return stream_.get(); }
  DocumentKind kind() const { return kind_; }
  void set_kind(DocumentKind kind) { kind_ = kind; }
  const std::u16string& text_window() const { return text_window_; }
  bool end_of_input() const { return end_of_input_; }
  long long loaded() const { return loaded_; }
  std::u16string GetText(std::size_t from, std::size_t count) const;
  bool open_after_translation() const { return open_after_translation_; }
  void set_open_after_translation(bool open) { open_after_translation_ = open; }
  bool delete_source_after_translation() const { return delete_source_after_translation_; }
  void set_delete_source_after_translation(bool del) { delete_source_after_translation_ = del; }
  // A link to the source at the head of the output (a deferred list's).
  bool include_header() const { return include_header_; }
  void set_include_header(bool include) { include_header_ = include; }
  const std::string& source_url() const { return source_url_; }
  void set_source_url(std::string url) { source_url_ = std::move(url); }
  std::size_t part_line_limit() const { return part_line_limit_; }
  std::size_t part_byte_limit() const { return part_byte_limit_; }

 protected:
  // A short write throws FileNoSpaceError on ENOSPC, else the file error.
  void WriteChecked(const void* data, std::size_t size);
  void set_stream(FilePtr stream) { stream_ = std::move(stream); }
  FilePtr take_stream() { return std::move(stream_); }

  std::u16string text_window_;
  std::u16string pending_output_;
  long long total_size_ = 0;
  long long loaded_ = 0;
  bool end_of_input_ = false;
  bool bom_pending_ = true;
  std::vector<TranslatedSentence> collected_;
  std::size_t collected_bytes_ = 0;
  int part_counter_ = 0;

 private:
  std::filesystem::path path_;
  std::filesystem::path staging_path_;
  FilePtr stream_;
  std::string source_url_;
  bool include_header_ = false;
  bool open_after_translation_ = false;
  bool delete_source_after_translation_ = false;
  std::size_t part_line_limit_;
  std::size_t part_byte_limit_;
  DocumentKind kind_ = DocumentKind::kText;
};

}  // namespace pellam::batch
