/*
 * Loads a UTF-8 file of example sentences into memory and answers a sentence with the translation
 * of the closest source for a language pair. Open parses into a local list and replaces the stored
 * one only when the whole file is valid. Search tries the by-source index for an exact match, then
 * scans for the best similarity. The index holds positions in examples_, so the two must change
 * together.
 */
#include "standins/tmsearch/example_sentence_search.h"

#include <optional>
#include <system_error>

#include "platform/base/win_error.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"
#include "standins/common/sdk_trace.h"
#include "standins/tmsearch/similarity.h"

namespace pellam::standins {
namespace {

constexpr std::string_view kSignature = "PELLAM EXAMPLE SENTENCES 1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Thrown while parsing and turned into ERROR_INVALID_DATA by Open, so it does not reach callers.
struct Damaged {};

std::u16string Decode(std::string_view utf8) {
  auto text = Utf8ToUtf16(utf8, BadUnits::kRefuse);
  if (!text) throw Damaged();
  return std::move(*text);
}

// A path that is not valid UTF-16 and a failed read both give nullopt, which Open reports as file
// not found.
std::optional<std::string> ReadFile(std::u16string_view path) {
  auto name = Utf16ToUtf8(path, BadUnits::kRefuse);
  if (!name) return std::nullopt;
  try {
    // The suite names its files without minding their case.
    auto bytes = ReadWholeFile(ResolvePathIgnoringCase(*name));
    return std::string(bytes.begin(), bytes.end());
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace

HRESULT ExampleSentenceSearch::Open(std::u16string_view path, int32_t* result) {
  if (result == nullptr) return E_POINTER;
  *result = 0;
  std::optional<std::string> bytes = ReadFile(path);
  if (!bytes) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::string_view rest = *bytes;
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());

  std::vector<Example> examples;
  try {
    bool first = true;
    std::u16string pair;
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      // A last line without a newline is taken whole and ends the loop.
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (first) {
        if (line != kSignature) throw Damaged();
        first = false;
        continue;
      }
      if (line.empty() || line.starts_with('#')) continue;
      if (line.starts_with('[') && line.ends_with(']')) {
        // Applies to the lines that follow until the next header; before the first header the pair
        // is empty.
        pair = Decode(line.substr(1, line.size() - 2));
        continue;
      }
      // Exactly one tab with text on both sides is accepted. A single bad line rejects the whole
      // file.
      size_t tab = line.find('\t');
      if (tab == std::string_view::npos || tab == 0 || tab + 1 == line.size() ||
          line.find('\t', tab + 1) != std::string_view::npos) {
        throw Damaged();
      }
      examples.push_back({pair, Decode(line.substr(0, tab)), Decode(line.substr(tab + 1))});
    }
    // An empty file, or one with only a byte order mark, never reached the signature check.
    if (first) throw Damaged();
  } catch (const Damaged&) {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  }

  examples_ = std::move(examples);
  by_source_.clear();
  // Positions are added in file order, so among duplicates Search returns the first that serves
  // the pair.
  for (size_t i = 0; i < examples_.size(); ++i) {
    by_source_[examples_[i].source].push_back(i);
  }
  open_ = true;
  *result = 1;
  return S_OK;
}

HRESULT ExampleSentenceSearch::Close() {
  open_ = false;
  by_source_.clear();
  examples_.clear();
  return S_OK;
}

HRESULT ExampleSentenceSearch::Search(std::u16string_view language_pair,
                                      std::u16string_view sentence, std::u16string_view,
                                      std::u16string* translation, int32_t* score) const {
  if (translation == nullptr || score == nullptr) return E_POINTER;
  if (!open_) return E_UNEXPECTED;
  SdkTrace::Call traced;
  SdkTrace::NoteSentence(sentence);
  translation->clear();
  *score = -1;
  if (auto it = by_source_.find(sentence); it != by_source_.end()) {
    for (size_t index : it->second) {
      if (Serves(examples_[index], language_pair)) {
        *translation = examples_[index].translation;
        *score = 100;
        return S_OK;
      }
    }
  }
  const Example* best = nullptr;
  int best_score = 0;
  for (const Example& example : examples_) {
    // Skips the full comparison when the bound from the two lengths cannot beat the best so far.
    if (!Serves(example, language_pair) ||
        SimilarityBound(example.source.size(), sentence.size()) <= best_score) {
      continue;
    }
    int candidate = SimilarityScore(example.source, sentence);
    // Strictly greater, so a tie keeps the earlier example and a score of 0 is no match.
    if (candidate > best_score) {
      best = &example;
      best_score = candidate;
    }
  }
  if (best != nullptr) {
    *translation = best->translation;
    *score = best_score;
  }
  // Finding nothing is still success: the translation is empty and the score stays -1.
  return S_OK;
}

}  // namespace pellam::standins
