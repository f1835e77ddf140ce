// The style values a job changes, saved before it changes them and put back
// when it ends, and the markup switches that follow the job's source and
// output kinds.
//
// A job writes its values through SavedStyleValues::Set (the markup
// switches; a deferred list's dictionaries, speed and learning strength).
// The first write of a name reads the value it replaces; a name the object
// does not hold is not saved, so not put back. A write of the value the name
// already holds is left out, and Restore writes back only the saved values
// the job changed: values nothing in the job writes are neither read nor
// written (each read or write is a call into the engine's process). Values
// stay UTF-16 as the preferences object gives them.
//
// The run's thread. Reading never fails for a name; a failing write raises
// its HRESULT (HresultException) and its old value is still put back.
// Restore tries every write and then raises the first failure; a scope that
// ends without Restore restores anyway and drops the failure. Not
// guaranteed: that a value someone else changes while the job runs keeps
// that change when the job had changed it too.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "batch/documents/document_kind.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::batch {

class SavedStyleValues {
 public:
  explicit SavedStyleValues(ComPtr<IDispatch> preferences);
  SavedStyleValues(const SavedStyleValues&) = delete;
  SavedStyleValues& operator=(const SavedStyleValues&) = delete;
  ~SavedStyleValues();

  // Writes `value` under `name` for the job (see above).
  void Set(std::u16string_view name, std::u16string_view value);
  void Restore();

 private:
  struct Entry {
    std::optional<std::u16string> saved;    // nullopt: the object did not hold the name
    std::optional<std::u16string> current;  // nullopt: unknown (a write failed)
  };

  ComPtr<IDispatch> preferences_;
  // One value; nullopt when the object does not hold the name.
  std::function<std::optional<std::u16string>(std::u16string_view)> read_;
  std::map<std::u16string, Entry, std::less<>> entries_;
  bool restored_ = false;
};

// Writes "SGML" and "HTML" for the job's kinds; kinds outside text to
// Ichitaro (and TMX sources) write nothing.
void ApplyMarkupOptions(SavedStyleValues& style, DocumentKind source_kind,
                        DocumentKind output_kind);

}  // namespace pellam::batch
