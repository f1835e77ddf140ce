/*
 * Keeps one list of words per key in a map, and beside it a pool of removed words whose token
 * lists can be used again. Remove fills the pool and TakeWord empties it from the back.
 */
#include "engine/chain/markup/word_annotation_store.h"

#include <utility>

namespace pellam::chain {

void WordAnnotationStore::Store(Serial key, const std::vector<WordAnnotation>& annotations) {
  // emplace does not overwrite, so without this the old list would stay.
  entries_.erase(key);
  entries_.emplace(key, annotations);
}

void WordAnnotationStore::Store(Serial key, std::vector<WordAnnotation>&& annotations) {
  entries_.insert_or_assign(key, std::move(annotations));
}

bool WordAnnotationStore::Find(Serial key, std::vector<WordAnnotation>& annotations) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  annotations = found->second;
  return true;
}

void WordAnnotationStore::Remove(Serial key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return;
  // The entry is gone before the words are kept, so that a failure to keep
  // them leaves the other entries as they were.
  std::vector<WordAnnotation> words = std::move(found->second);
  entries_.erase(found);
  for (WordAnnotation& word : words) {
    // Words beyond the limit are freed with `words`.
    if (spare_words_.size() == kSpareWords) break;
    spare_words_.push_back(std::move(word));
  }
}

WordAnnotation WordAnnotationStore::TakeWord() {
  WordAnnotation word;
  if (spare_words_.empty()) return word;
  WordAnnotation& spare = spare_words_.back();
  // Clearing a vector keeps its capacity, so the swap hands over empty lists with room, while the
  // other fields of `word` keep their defaults.
  spare.source_tokens.clear();
  spare.target_tokens.clear();
  word.source_tokens.swap(spare.source_tokens);
  word.target_tokens.swap(spare.target_tokens);
  spare_words_.pop_back();
  return word;
}

}  // namespace pellam::chain
