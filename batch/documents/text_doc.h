// TextDoc: a document on a file (plain text, HTML, the formats importers
// turn into text) or on a whole text an importer produced. As a source it
// loads the text chunk by chunk, decoding the file's code page with a
// decoder that keeps state across chunks, so a character or a CR LF cut by a
// chunk boundary stays whole, NUL bytes stay characters and a byte-order mark
// is dropped once; every line end becomes CR LF. As an output it writes the
// translated text (UTF-16LE with a byte-order mark for any code page but 0,
// else the ANSI code page) and collects sentences into numbered workspace
// parts.
//
// One run's thread. Failures throw file exceptions; a code page that cannot
// be decoded throws CodePageNotInstalledException. Not guaranteed: the
// importers' texts (their own work) or the workspace format (written by the
// writer the run sets).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/documents/app_doc.h"

namespace pellam {
class TextStreamDecoder;
}

namespace pellam::batch {

class TextDoc : public AppDoc {
 public:
  static constexpr std::size_t kChunkUnits = 32768;

  // The main window's importers; an empty one fails as its reader would.
  struct Importers {
    using Reader = std::function<std::optional<std::u16string>(const std::filesystem::path&)>;
    Reader html_text{}, pdf_text{}, office_text{}, rtf_text{};
    // The charset an HTML file declares, empty when none; without it the
    // file's own <meta> declaration is read.
    std::function<std::string(const std::filesystem::path&)> html_charset{};
  };
  using WorkspaceWriter =
      std::function<void(const std::vector<TranslatedSentence>&, const std::filesystem::path&)>;

  // `code_page`: decimal text, "" meaning 0 (the ANSI code page).
  TextDoc(std::filesystem::path path, FilePtr stream, std::string_view code_page);
  ~TextDoc() override;

  // By kind: HTML (code page from its charset when none was chosen; as text
  // for text-like outputs, through the HTML importer or, without one, read
  // by Prepare), PDF and Office documents through the importers;
  // every other kind opens the file.
  std::FILE* Open(const char* mode, DocumentKind output_kind) override;
  long long GetTotalSize() override;
  void Prepare(const PrepareContext& context) override;
  void AppendTranslatedText(std::u16string_view text, bool add_space) override;
  void FlushText() override;
  void LoadMore(std::size_t consumed) override;

  // Collects sentences; before a sentence that finds the part's line or byte
  // limit reached, the collected ones are written as the next numbered part
  // (its path appended to `part_paths`).
  void CollectSentences(std::vector<TranslatedSentence> sentences,
                        std::vector<std::filesystem::path>& part_paths);
  // Writes what is collected as numbered parts within the limits.
  void FlushSentences(std::vector<std::filesystem::path>& part_paths);
  void set_workspace_writer(WorkspaceWriter writer) { workspace_writer_ = std::move(writer); }
  // "<folder>/<base>-NNN<extension>" of the document's path, the first
  // number from the part counter on that names no existing file.
  std::filesystem::path NextPartPath();

  // The first line of a deferred-translation list.
  static constexpr std::string_view kDeferredListHeader = ";HNEJ VNT 1.0";
  // What a list may hold; more is refused as a corrupt file.
  static constexpr std::size_t kMaxListLineBytes = 4096;
  static constexpr std::size_t kMaxListSettingLines = 256;
  static constexpr int kMaxListDictionaries = 64;

  // key=value settings of a deferred-translation list.
  void AddSettingLine(std::string_view line);
  bool GetSettingBool(const std::string& key, bool fallback) const;
  int GetSettingInt(const std::string& key, int fallback) const;
  std::string GetSettingString(const std::string& key, std::string fallback) const;

  int code_page() const { return code_page_; }
  void set_code_page(int code_page) { code_page_ = code_page; }
  void set_importers(Importers importers) { importers_ = std::move(importers); }
  void set_whole_text(std::u16string text) { whole_text_ = std::move(text); }
  // Where the data read lie in the file (a list's header moves the start).
  void set_data_range(long long start, long long end);
  // Tests use small chunks to put boundaries where they want them.
  void set_chunk_size(std::size_t units) { chunk_size_ = units; }

 private:
  // Reads a list's settings (the stream stands after its header) and
  // applies them; throws CorruptFile for a list beyond the limits or naming
  // a dictionary outside the allowed folder.
  void ReadDeferredList(const PrepareContext& context);
  void DetectCodePage(std::u16string_view source_language);
  // An HTML source of a text-like output without the window's importer:
  // the text of its body (html_text.h) becomes the whole text.
  void ReadHtmlAsText(std::u16string_view source_language);
  void WriteSentencesAsPart(const std::vector<TranslatedSentence>& sentences,
                            std::vector<std::filesystem::path>& part_paths);

  int code_page_;
  std::map<std::string, std::string> settings_;
  long long data_start_ = 0;
  long long data_end_ = 0;
  std::u16string whole_text_;
  std::size_t chunk_size_ = kChunkUnits;
  std::unique_ptr<TextStreamDecoder> decoder_;
  bool pending_cr_ = false;  // a CR that ended a chunk: LF may follow
  bool html_as_text_ = false;
  Importers importers_;
  WorkspaceWriter workspace_writer_;
};

}  // namespace pellam::batch
