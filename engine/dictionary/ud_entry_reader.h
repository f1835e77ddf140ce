// ReadUDEntryTexts: the texts of a client's entry ("Singular", "Plural",
// "Base Form" and the part-of-speech text) read through its editable face,
// as validation and editing need them; a null text reads as empty. Raises
// E_NOINTERFACE when the object has no editable face, and the failure of
// any getter. The entry is called on the calling thread.
#pragma once

#include "engine/dictionary/entry_texts.h"
#include "interfaces/dictionary_browsing.h"

namespace pellam::engine::dictionary {

EntryTexts ReadUDEntryTexts(IDispatch* entry);

}  // namespace pellam::engine::dictionary
