/*
 * Turns a client's entry object into plain strings with one interface request followed by four
 * getter calls, so that the code using the texts needs no further calls to the object.
 */
#include "engine/dictionary/ud_entry_reader.h"

#include "engine/dictionary/com_property.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_ptr.h"
#include "platform/com/require_interface.h"

namespace pellam::engine::dictionary {

EntryTexts ReadUDEntryTexts(IDispatch* entry) {
  ComPtr<IDictionaryLookupResultEntry_UDEntry> held;
  // A null entry skips the query and leaves `held` empty, just as a refused interface does;
  // RequireInterface then deals with both.
  if (entry) {
    entry->QueryInterface(IID_IDictionaryLookupResultEntry_UDEntry,
                          reinterpret_cast<void**>(held.GetAddressOf()));
  }
  const ComPtr<IDictionaryLookupResultEntry_UDEntry> face = RequireInterface(held);
  const Bstr singular(kSingular);
  const Bstr plural(kPlural);
  const Bstr base_form(kBaseForm);
  EntryTexts texts;
  texts.part_of_speech = ReadText([&](BSTR* out) { return face->get_SourcePartOfSpeech(out); });
  texts.singular =
      ReadText([&](BSTR* out) { return face->get_SourceInflection(singular.Get(), out); });
  texts.plural = ReadText([&](BSTR* out) { return face->get_SourceInflection(plural.Get(), out); });
  texts.base_form =
      ReadText([&](BSTR* out) { return face->get_TranslationInflection(base_form.Get(), out); });
  return texts;
}

}  // namespace pellam::engine::dictionary
