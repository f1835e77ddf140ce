// The style values a job may change, saved before it touches them and put
// back when it ends: the fixed set of names (markup switches, learning,
// speed and the other options a deferred list or the job writes) and the
// style's dictionary list up to its first empty entry. Values stay UTF-16
// as the preferences object gives them. The markup switches follow the
// job's source and output kinds.
//
// The run's thread. Saving never fails for a name (a name the object does
// not answer is not saved, so not restored); Restore tries every write and
// then raises the first failure; a scope that ends without Restore restores
// anyway and drops the failure.
#pragma once

#include <map>
#include <string>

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

  void Restore();
  IDispatch* preferences() const { return preferences_.Get(); }
  const std::map<std::u16string, std::u16string>& values() const { return values_; }

 private:
  ComPtr<IDispatch> preferences_;
  std::map<std::u16string, std::u16string> values_;
  bool restored_ = false;
};

// Writes "SGML" and "HTML" for the job's kinds; kinds outside text to
// Ichitaro (and TMX sources) write nothing.
void ApplyMarkupOptions(IDispatch* preferences, DocumentKind source_kind, DocumentKind output_kind);

}  // namespace pellam::batch
