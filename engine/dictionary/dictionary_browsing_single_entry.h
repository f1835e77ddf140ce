// DictionaryBrowsingSingleEntry: one read-only entry found in a system or
// technical dictionary. Fixed after creation; any thread.
#pragma once

#include "engine/dictionary/lookup_result_entry_face.h"
#include "platform/com/com_object.h"

namespace pellam::engine::dictionary {

class DictionaryBrowsingSingleEntry final
    : public ComObject<DictionaryBrowsingSingleEntry, LookupResultEntryFace> {
 public:
  // `plural`: whether the pair's entries hold a second source form.
  explicit DictionaryBrowsingSingleEntry(EntryTexts texts, bool plural = true) {
    texts_ = std::move(texts);
    plural_ = plural;
  }
};

}  // namespace pellam::engine::dictionary
