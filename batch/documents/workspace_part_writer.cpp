/*
 * Turns a batch of translated sentences into the streams of one compound file. Write fetches the
 * engine records on first use and keeps them for later parts, rebuilds the two integer streams in
 * reused member buffers, and passes the save call spans over sentences, records and buffers. Those
 * spans own nothing, so what they point at must stay unchanged until the save returns.
 * ReadEngineRecords and DictionaryNamesRecord are static and need no writer, so a record source
 * can call them.
 */
#include "batch/documents/workspace_part_writer.h"

#include <bit>
#include <cstring>
#include <limits>
#include <span>

#include "batch/documents/engine_info.h"
#include "common/style/preferences_accessor.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/com_ptr.h"
#include "platform/storage/document_file.h"
#include "platform/storage/memory_stream.h"

namespace pellam::batch {
namespace {

using Bytes = std::vector<std::uint8_t>;

static_assert(std::endian::native == std::endian::little, "streams are written as in memory");

// A count or offset as the format stores it; beyond 32 bits the file
// cannot say it.
std::int32_t Int32(std::size_t value) {
  // 2147483647 still passes; one more throws instead of wrapping to a negative count.
  if (value > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw HresultException(STG_E_DOCFILETOOLARGE);
  return static_cast<std::int32_t>(value);
}

void Append(Bytes& bytes, std::int32_t value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + sizeof value);
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

void Append(Bytes& bytes, std::u16string_view text) {
  const std::size_t at = bytes.size();
  bytes.resize(at + text.size() * sizeof(char16_t));
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(bytes.data() + at, text.data(), text.size() * sizeof(char16_t));
}

// The streams of integers are built as integers, written as they lie in
// memory.
using Ints = std::vector<std::int32_t>;

// Takes 1 + 2n integers for n ranges; an empty list still writes its 0, so a reader can find what
// follows.
void AppendRanges(Ints& ints, const std::vector<engine::TextRange>& ranges) {
  ints.push_back(Int32(ranges.size()));
  for (const engine::TextRange& range : ranges) {
    ints.push_back(range.start);
    ints.push_back(range.length);
  }
}

void SentenceBoundaries(const std::vector<TranslatedSentence>& sentences, Ints& ints) {
  ints.clear();
  ints.reserve(1 + 2 * sentences.size());
  ints.push_back(Int32(sentences.size()));
  for (const bool source : {true, false}) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
      end += (source ? sentences[i].source : sentences[i].translation).size();
      // `end` sums the text lengths alone and `i` adds one character for each earlier sentence.
      // Sources of 5 and 3 characters give 5 + 0 = 5 and 8 + 1 = 9. The text streams hold no such
      // extra character, so these are not plain offsets into them.
      ints.push_back(Int32(end + i));
    }
  }
}

void DictionarySourceInfo(const std::vector<TranslatedSentence>& sentences, Ints& record) {
  // Counts the integers first so the record is allocated at most once: 1 for the closing -1, 2 for
  // a sentence's index and word count, 7 for a word (two range counts and five attribute integers)
  // and 2 for each range. A change to the layout below belongs here too.
  std::size_t ints = 1;
  for (const TranslatedSentence& sentence : sentences) {
    if (!sentence.words.empty()) ints += 2;
    for (const engine::WordAlignment& word : sentence.words)
      ints += 7 + 2 * (word.source_ranges().size() + word.target_ranges().size());
  }
  record.clear();
  record.reserve(ints);
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    const engine::WordAlignments& words = sentences[i].words;
    // A sentence without words leaves no entry, which is why each entry carries its sentence
    // index.
    if (words.empty()) continue;
    record.push_back(Int32(i));
    record.push_back(Int32(words.size()));
    for (const engine::WordAlignment& word : words) {
      AppendRanges(record, word.source_ranges());
      AppendRanges(record, word.target_ranges());
      const engine::WordAttributes none{};
      // A word without attributes gets a default block, so every word record has the same five
      // closing integers.
      const engine::WordAttributes& block = word.attributes() ? *word.attributes() : none;
      // 16 is the byte length of the four 32-bit values after it.
      record.insert(record.end(),
                    {16, block.dict_id, block.dict_word_len, block.source_pos, block.target_pos});
    }
  }
  // Cannot be mistaken for a sentence index, since Int32 never returns a negative. With no words
  // at all the stream is just this value.
  record.push_back(-1);
}

// A vector's or string's bytes as they lie in memory.
template <typename Contiguous>
std::span<const BYTE> BytesOf(const Contiguous& values) {
  // sizeof does not evaluate values[0], so an empty container is fine here.
  return {reinterpret_cast<const BYTE*>(values.data()), values.size() * sizeof values[0]};
}

// The sentences' sources or translations back to back, each written from
// where it lies.
std::vector<std::span<const BYTE>> Texts(const std::vector<TranslatedSentence>& sentences,
                                         bool source) {
  std::vector<std::span<const BYTE>> pieces;
  pieces.reserve(sentences.size());
  for (const TranslatedSentence& s : sentences)
    pieces.push_back(BytesOf(source ? s.source : s.translation));
  return pieces;
}

// The bytes `write` puts into a stream.
template <typename Write>
Bytes RecordBytes(Write&& write) {
  ComPtr<IStream> memory;
  ThrowIfFailed(CreateMemoryStream(memory.GetAddressOf()));
  write(memory.Get());
  std::vector<BYTE> bytes;
  ThrowIfFailed(ReadStreamBytes(memory.Get(), &bytes));
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

WorkspacePartWriter::EngineRecords WorkspacePartWriter::ReadEngineRecords(
    std::u16string_view language_pair, const framework::EngineSpecification& engine,
    IDispatch* preferences) {
  EngineRecords records;
  records.engine_info3 = RecordBytes([&](IStream* stream) {
    WriteTranslationEngineInfo3(stream, language_pair, engine, preferences);
  });
  records.engine_info = RecordBytes(
      [&](IStream* stream) { WriteTranslationEngineInfo(stream, engine, preferences); });
  records.dictionary_names =
      DictionaryNamesRecord(PreferencesAccessor(preferences).GetDictionaryList());
  return records;
}

std::vector<std::uint8_t> WorkspacePartWriter::DictionaryNamesRecord(
    const std::vector<std::u16string>& names) {
  // The single name "ab" gives 1, 1, "ab" with its NUL, then 0: 4 + 4 + 6 + 4 = 18 bytes.
  Bytes bytes;
  Append(bytes, Int32(names.size()));
  Append(bytes, Int32(names.size()));
  for (const std::u16string& name : names) {
    Append(bytes, name);
    // The length must be given: a view made from the literal alone would stop at the NUL and
    // append nothing.
    Append(bytes, std::u16string_view(u"\0", 1));
  }
  for (std::size_t i = 0; i < names.size(); ++i) Append(bytes, Int32(i));
  return bytes;
}

void WorkspacePartWriter::Write(const std::vector<TranslatedSentence>& sentences,
                                const std::filesystem::path& path) {
  if (sentences.empty()) return;
  // An empty batch has already returned, so it never triggers the engine calls. If the source
  // throws, records_ stays unset and the next Write asks again.
  if (!records_) records_ = record_source_();
  // Serialised straight into a temporary file renamed over `path`: nothing
  // reaches `path` but the whole file.
  SentenceBoundaries(sentences, boundaries_);
  DictionarySourceInfo(sentences, words_);
  const StreamPieces streams[] = {
      {u"SrcText", Texts(sentences, true)},
      {u"TrgText", Texts(sentences, false)},
      {u"TranslationEngineInfo3", {BytesOf(records_->engine_info3)}},
      {u"TranslationEngineInfo", {BytesOf(records_->engine_info)}},
      {u"SentenceBoundaries", {BytesOf(boundaries_)}},
      {u"DictionarySourceInfo", {BytesOf(words_)}},
      {u"DictionaryNames", {BytesOf(records_->dictionary_names)}},
  };
  SaveDocumentFileUnflushed(path, streams, CfbVersion::k3);
}

}  // namespace pellam::batch
