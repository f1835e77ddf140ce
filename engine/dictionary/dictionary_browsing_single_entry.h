// DictionaryBrowsingSingleEntry: one read-only entry found in a system or
// technical dictionary. Fixed after creation; any thread.
#pragma once

#include "engine/dictionary/lookup_result_entry_face.h"
#include "platform/com/com_object.h"

namespace pellam::engine::dictionary {

class DictionaryBrowsingSingleEntry final
    : public ComObject<DictionaryBrowsingSingleEntry, LookupResultEntryFace> {
 public:
  explicit DictionaryBrowsingSingleEntry(EntryTexts texts) { texts_ = std::move(texts); }
};

}  // namespace pellam::engine::dictionary
