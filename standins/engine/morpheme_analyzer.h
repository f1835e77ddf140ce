// Segmentation of Japanese text into morphemes with their part of speech,
// conjugation and base form, by MeCab over its IPA dictionary.
//
// One analyser per library session; not thread-safe (the library serialises
// every call). Positions count UTF-16 units of the analysed text. Blanks are
// not morphemes: they lie between them. The analysis is statistical: nothing
// guarantees that a word is cut where a reader would cut it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::standins {

struct Morpheme {
  size_t start = 0;
  size_t length = 0;
  std::string part;         // "名詞", "動詞", "助詞", ...
  std::string detail;       // first subdivision: "格助詞", "サ変接続", "数", ...
  std::string detail2;      // second subdivision: "助数詞", ...
  std::string inflection;   // conjugation type: "五段・カ行促音便", "特殊・タ", ...
  std::string conjugation;  // conjugated form: "連用形", "基本形", ... ("*" for none)
  std::u16string base;      // the dictionary form; the text itself when unknown
  std::u16string reading;   // in hiragana; empty when unknown
  bool known = true;        // false for a word MeCab guessed
};

class MorphemeAnalyzer {
 public:
  // Throws SdkError(kFileError) when MeCab or its dictionary cannot be loaded.
  MorphemeAnalyzer();
  ~MorphemeAnalyzer();
  MorphemeAnalyzer(const MorphemeAnalyzer&) = delete;
  MorphemeAnalyzer& operator=(const MorphemeAnalyzer&) = delete;

  std::vector<Morpheme> Analyze(std::u16string_view text) const;

 private:
  struct Tagger;
  std::unique_ptr<Tagger> tagger_;
};

}  // namespace pellam::standins
