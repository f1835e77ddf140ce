// DictionaryEntriesExporter: writes dictionary entries as the exchange
// document (root "DictEntryExportData", version "3.5"): per entry a source
// and a target side with part of speech, the grammatical properties that
// are set, and the non-empty inflected forms in name order. Language and
// inflection names come from the pair's schema. The client's progress
// object hears the number of list elements done after each one.
// One exporter serves one export on the calling thread; it takes no lock
// and calls no engine. An entry holding a text XML cannot carry is left
// out, so the document still reads back; skipped() names it.
#pragma once

#include <string>
#include <vector>

#include "interfaces/dictionary_browsing.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"
#include "platform/xml/xml_writer.h"

namespace pellam::engine::dictionary {

class DictionaryEntriesExporter {
 public:
  // `progress` may be null or lack ISimpleTranslationProgress.
  DictionaryEntriesExporter(IDictionaryBrowsingSchema* schema, IDispatch* progress);

  // The whole document for `entries` in their order; elements that are not
  // entries write nothing. Raises the failure of any read but an
  // inflected form's, which only leaves that form out.
  std::u16string ExportDocument(const std::vector<ComPtr<IDispatch>>& entries);
  // The positions (from 1) in the last list of the entries left out.
  const std::vector<size_t>& skipped() const { return skipped_; }

 private:
  void WriteEntry(XmlWriter& out, IDictionaryLookupResultEntry& entry);
  void WriteSide(XmlWriter& out, IDictionaryLookupResultEntry& entry, bool source);

  ComPtr<IDictionaryBrowsingSchema> schema_;
  ComPtr<ISimpleTranslationProgress> progress_;
  std::vector<size_t> skipped_;
};

}  // namespace pellam::engine::dictionary
