// DictionaryEntriesImporter: reads the exchange document (root
// "DictEntryExportData", version "3.5", or "3.0" whose target forms are
// filed under "Singular") into new editable entries, one per "Entry" of
// the first element under the root, filled and in document order. Sides are chosen by their "Name"
// attribute against the schema's language names, the source sides of an entry read before its
// other children; unknown elements are skipped. The client's
// progress object hears how many characters of the text are done after each child of the entries
// element. One importer serves one import on the calling thread; it takes no lock and changes no
// dictionary: the caller stores the entries it answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interfaces/dictionary_browsing.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/com_ptr.h"
#include "platform/xml/xml_document.h"

namespace pellam::engine::dictionary {

class DictionaryEntriesImporter {
 public:
  // `progress` may be null or lack ISimpleTranslationProgress.
  DictionaryEntriesImporter(IDictionaryBrowsing_UDEditing* editing,
                            IDictionaryBrowsingSchema* schema, IDispatch* progress);

  // The entries of `text`. Raises XmlParseError for malformed text,
  // NotAnEntryDocument for a root other than "DictEntryExportData" or a
  // version other than "3.5" and "3.0", and RefusedEntry for an entry
  // whose NewEntry fails or whose setter refuses a value.
  std::vector<ComPtr<IDispatch>> Read(std::u16string_view text);

 private:
  ComPtr<IDispatch> ReadEntry(const XmlElement& element);
  bool IsSourceSide(const XmlElement& side) const;
  void ReadSide(IDictionaryLookupResultEntry_UDEntry& entry, const XmlElement& side);
  void ReadInflections(IDictionaryLookupResultEntry_UDEntry& entry, bool source,
                       const XmlElement& inflections);
  void ReadSemantics(IDictionaryLookupResultEntry_UDEntry& entry, const XmlElement& semantics);

  ComPtr<IDictionaryBrowsing_UDEditing> editing_;
  ComPtr<IDictionaryBrowsingSchema> schema_;
  ComPtr<ISimpleTranslationProgress> progress_;
  std::u16string source_language_;
  std::u16string translation_language_;
  bool old_version_ = false;
};

// Raised for a document that is not a dictionary entry export of a known
// version.
class NotAnEntryDocument : public HresultException {
 public:
  NotAnEntryDocument() : HresultException(E_INVALIDARG) {}
};

// Raised for the entry at `position` (from 1, among the "Entry" elements)
// when it cannot be made or refuses one of its values; hr() is that failure.
class RefusedEntry : public HresultException {
 public:
  RefusedEntry(HRESULT hr, size_t position) : HresultException(hr), position_(position) {}
  size_t position() const { return position_; }

 private:
  size_t position_;
};

}  // namespace pellam::engine::dictionary
