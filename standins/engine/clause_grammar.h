// The grammar of the stand-in translation library: puts the words of an
// analysed Japanese sentence in Chinese order and gives its particles and
// endings their Chinese (or none).
//
// Clauses end at punctuation and at conjunctive particles. In each clause the
// predicate (verb, adjective, or noun with a copula) is found; objects and
// destinations move after the verb, the copula becomes 是 before its noun,
// negation goes before the verb, the past becomes 了 after it, and place,
// source and companion particles become prepositions before their nouns.
// Everything else keeps its place. Pure functions; any thread. The rules
// cover everyday sentences; nothing guarantees idiomatic Chinese beyond them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "standins/engine/lexicon.h"

namespace pellam::standins {

enum class WordRole : uint8_t {
  kNoun,               // nouns, pronouns, numbers, and text passed through
  kTimeNoun,           // nouns that can stand as adverbs: 今日, 毎日, 朝
  kCounter,            // counter suffixes after numbers
  kVerbalNoun,         // a noun that is a verb with する: 勉強
  kVerb,
  kAdjective,
  kNominalAdjective,
  kAdverb,
  kPhrase,             // greetings and set phrases, left as they are
  kParticle,           // `base` says which
  kAuxiliary,          // endings, copulas and helper verbs; `base` says which
  kPunctuation,
  kBlank,
};

// One word of the sentence: its place in the source, what it is, and its
// Chinese. Words whose translation ends empty are dropped.
struct SentenceWord {
  size_t start = 0;
  size_t length = 0;
  WordRole role = WordRole::kNoun;
  std::u16string base;         // dictionary form (for function words: which one)
  std::string detail;          // the analyser's first subdivision ("格助詞", "接続助詞", ...)
  std::string conjugation;     // the analyser's conjugated form ("連用形", ...)
  std::u16string translation;  // Simplified Chinese
  const LexiconEntry* entry = nullptr;  // null for function words and text passed through
  const LexiconSense* sense = nullptr;
  uint8_t kind = 1;
  uint8_t sub_id = 0;
};

// Rewrites the translations of the sentence's function words and returns the
// indices of the words to emit, in Chinese order. Every index appears at most
// once; words left out or with empty translations have no Chinese.
std::vector<size_t> ArrangeInChineseOrder(std::vector<SentenceWord>& words);

}  // namespace pellam::standins
