#include "engine/chain/markup/word_annotation_store.h"

#include <utility>

namespace pellam::chain {

void WordAnnotationStore::Store(Serial key, const std::vector<WordAnnotation>& annotations) {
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
  entries_.erase(key);
}

}  // namespace pellam::chain
