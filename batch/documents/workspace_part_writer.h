// WorkspacePartWriter: writes translated sentences as a translation-editor
// workspace, a compound file of seven streams:
//   SrcText, TrgText          the sentences' sources and translations, UTF-16LE, back to back
//   TranslationEngineInfo3    the job's pair, engine and saved style (engine_info.h)
//   TranslationEngineInfo     the job's engine and saved style, older form
//   SentenceBoundaries        n, then n source ends and n target ends (each
//                             end counts one character after every sentence)
//   DictionarySourceInfo      per sentence with word records: its index, its
//                             records (ranges and the 16-byte attribute
//                             block); -1 after the last
//   DictionaryNames           k, k, the style's k dictionary names (NUL
//                             ended), their indexes 0..k-1
// All integers are 32-bit little-endian. The engine records belong to the
// job (its own pair, engine and style, read once, at the first part), not to
// whatever engine is current when a part is written.
//
// The run's thread. Failures raise HresultException (STG_E_MEDIUMFULL for a
// full disk); a part that fails leaves no file: the compound file is
// serialised once, straight from the sentences and records, into a temporary
// file renamed over the name (no fsync, like the text and TMX outputs). Not
// guaranteed: the translation editor's reading of the streams.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/documents/translated_sentence.h"
#include "framework/engines/engine_specification.h"

namespace pellam::batch {

class WorkspacePartWriter {
 public:
  // The byte images of the three streams that describe the job's engine.
  struct EngineRecords {
    std::vector<std::uint8_t> engine_info3;
    std::vector<std::uint8_t> engine_info;
    std::vector<std::uint8_t> dictionary_names;
  };
  using RecordSource = std::function<EngineRecords()>;

  // `records` is asked once, before the first part is written.
  explicit WorkspacePartWriter(RecordSource records) : record_source_(std::move(records)) {}

  // One workspace file holding `sentences`; nothing for an empty list. A
  // file at `path` is replaced.
  void Write(const std::vector<TranslatedSentence>& sentences, const std::filesystem::path& path);

  // The records of a job: its pair, its engine and its style in use (whose
  // dictionary list gives the names). Engine calls; HresultException.
  static EngineRecords ReadEngineRecords(std::u16string_view language_pair,
                                         const framework::EngineSpecification& engine,
                                         IDispatch* preferences);
  // "DictionaryNames" of `names`.
  static std::vector<std::uint8_t> DictionaryNamesRecord(const std::vector<std::u16string>& names);

 private:
  RecordSource record_source_;
  std::optional<EngineRecords> records_;
  // Every part's records of integers, reused.
  std::vector<std::int32_t> boundaries_;
  std::vector<std::int32_t> words_;
};

}  // namespace pellam::batch
