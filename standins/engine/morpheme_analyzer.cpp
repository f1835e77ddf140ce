/*
 * Runs MeCab on UTF-8 text and reports its morphemes in UTF-16 positions. The constructor loads
 * one tagger, which Analyze uses for each call and the destructor frees. Analyze encodes the text
 * together with a table from byte offsets to UTF-16 offsets, walks MeCab's node list, and
 * translates each node's byte range through that table. The nodes belong to the tagger and are
 * overwritten by its next parse, so everything kept from them is copied into the result.
 */
#include "standins/engine/morpheme_analyzer.h"

#include <mecab.h>

#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {
namespace {

// The UTF-8 dictionary of the Debian package; the system's default may be
// another encoding.
constexpr char kTaggerArguments[] = "-d /var/lib/mecab/dic/ipadic-utf8";

// The text in UTF-8 and, for every byte offset that starts a character, the
// UTF-16 offset of that character (one entry past the end). A lone surrogate
// becomes U+FFFD, so that MeCab always reads valid UTF-8.
struct Utf8Text {
  std::string bytes;
  std::vector<uint32_t> units_at;
};

Utf8Text Encode(std::u16string_view text) {
  Utf8Text out;
  // Three bytes per unit are enough: a single unit needs at most three, and a surrogate pair needs
  // four for its two units.
  out.bytes.reserve(text.size() * 3);
  out.units_at.reserve(text.size() * 3 + 1);
  for (size_t i = 0; i < text.size();) {
    char32_t point = text[i];
    size_t units = 1;
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Each half carries ten bits: D842 DFB7 gives 0x10000 + 0x10800 + 0x3B7 = U+20BB7.
      point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      point = 0xFFFD;
    }
    char buffer[4];
    size_t length = 0;
    if (point < 0x80) {
      buffer[length++] = static_cast<char>(point);
    } else if (point < 0x800) {
      buffer[length++] = static_cast<char>(0xC0 | (point >> 6));
      buffer[length++] = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      buffer[length++] = static_cast<char>(0xE0 | (point >> 12));
      buffer[length++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      buffer[length++] = static_cast<char>(0x80 | (point & 0x3F));
    } else {
      buffer[length++] = static_cast<char>(0xF0 | (point >> 18));
      buffer[length++] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      buffer[length++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      buffer[length++] = static_cast<char>(0x80 | (point & 0x3F));
    }
    // Every byte of a character gets that character's offset, so the table can be indexed by byte.
    // For "aあ" (one byte, then three) it ends up as 0, 1, 1, 1, 2.
    for (size_t b = 0; b < length; ++b) out.units_at.push_back(static_cast<uint32_t>(i));
    out.bytes.append(buffer, length);
    i += units;
  }
  // The entry past the end lets a morpheme that reaches the end of the text look up its end
  // offset.
  out.units_at.push_back(static_cast<uint32_t>(text.size()));
  return out;
}

// Katakana U+30A1..U+30F6 as the hiragana 0x60 below it.
std::u16string Hiragana(std::u16string text) {
  for (char16_t& unit : text) {
    if (unit >= 0x30A1 && unit <= 0x30F6) unit -= 0x60;
  }
  return text;
}

// The comma-separated fields of a MeCab feature string.
std::vector<std::string_view> Fields(std::string_view feature) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= feature.size(); ++i) {
    if (i == feature.size() || feature[i] == ',') {
      fields.push_back(feature.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

// "*" is MeCab's own mark for an empty field, so a missing field and an empty one look the same to
// callers. Feature strings of unknown words can be shorter than those of dictionary words.
std::string Field(const std::vector<std::string_view>& fields, size_t index) {
  return index < fields.size() ? std::string(fields[index]) : std::string("*");
}

}  // namespace

// Defined here so that the header does not need mecab.h; the destructor has to be in this file
// too, where the type is complete.
struct MorphemeAnalyzer::Tagger {
  mecab_t* mecab = nullptr;
};

MorphemeAnalyzer::MorphemeAnalyzer() : tagger_(std::make_unique<Tagger>()) {
  tagger_->mecab = mecab_new2(kTaggerArguments);
  if (tagger_->mecab == nullptr) {
    // With no tagger to ask, mecab_strerror takes null and gives the error of the failed creation.
    throw SdkError(kFileError, std::string("cannot load MeCab: ") + mecab_strerror(nullptr));
  }
}

MorphemeAnalyzer::~MorphemeAnalyzer() {
  mecab_destroy(tagger_->mecab);
}

std::vector<Morpheme> MorphemeAnalyzer::Analyze(std::u16string_view text) const {
  std::vector<Morpheme> morphemes;
  if (text.empty()) return morphemes;
  // Must live until the loop ends, because each node's surface points into these bytes.
  Utf8Text utf8 = Encode(text);
  const mecab_node_t* node = mecab_sparse_tonode2(tagger_->mecab, utf8.bytes.data(),
                                                  utf8.bytes.size());
  if (node == nullptr) throw SdkError(kFailed, mecab_strerror(tagger_->mecab));
  for (; node != nullptr; node = node->next) {
    // MeCab frames the sentence with begin and end nodes that stand for no text.
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE || node->length == 0) {
      continue;
    }
    // surface and length leave out blanks before the word, which is why they show up as gaps
    // between morphemes.
    size_t begin = static_cast<size_t>(node->surface - utf8.bytes.data());
    size_t end = begin + node->length;
    if (end > utf8.bytes.size()) break;
    Morpheme morpheme;
    morpheme.start = utf8.units_at[begin];
    // In "aあ", a node covering bytes 1 to 4 gets start 1 and length 2 - 1 = 1.
    morpheme.length = utf8.units_at[end] - morpheme.start;
    auto fields = Fields(node->feature);
    morpheme.part = Field(fields, 0);
    morpheme.detail = Field(fields, 1);
    morpheme.detail2 = Field(fields, 2);
    morpheme.inflection = Field(fields, 4);
    morpheme.conjugation = Field(fields, 5);
    morpheme.known = node->stat != MECAB_UNK_NODE;
    std::string base = Field(fields, 6);
    // The fallback is cut from the caller's text and not from the bytes, so a lone surrogate stays
    // as it was instead of turning into U+FFFD.
    morpheme.base = morpheme.known && base != "*"
                        ? ToUtf16(base)
                        : std::u16string(text.substr(morpheme.start, morpheme.length));
    // The IPA dictionary gives readings in katakana as the eighth field; without one, reading
    // stays empty.
    if (morpheme.known && fields.size() > 7 && fields[7] != "*") {
      morpheme.reading = Hiragana(ToUtf16(fields[7]));
    }
    morphemes.push_back(std::move(morpheme));
  }
  return morphemes;
}

}  // namespace pellam::standins
