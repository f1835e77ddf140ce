/*
 * Builds editable entries from XML text by pushing each value through the entry's own setters.
 * Read checks the root, notes the version and the schema's two language names in members, and
 * calls ReadEntry for each "Entry". ReadEntry passes over the children twice, source sides first,
 * handing them to ReadSide and ReadSemantics. The order matters because inflection and slot names
 * are looked up by the part of speech the entry holds at that moment. The first entry that fails
 * ends the whole import.
 */
#include "engine/dictionary/dictionary_entries_importer.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/dictionary/com_property.h"
#include "engine/dictionary/entry_texts.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/xml/xml_writer.h"

namespace pellam::engine::dictionary {

namespace {

// One setter of the editable face, chosen by a side element's child.
using Setter = HRESULT (IDictionaryLookupResultEntry_UDEntry::*)(BSTR);

// Ties a child element's name to the setter for either side. ReadSide looks rows up by name, so a
// new row is enough to make it accept another plain text property.
struct SideProperty {
  std::u16string_view element;
  Setter source;
  Setter target;
};

// Row order has no effect: values are set in document order. "Inflections" is absent because its
// items need names from the schema and a setter that takes two texts.
constexpr SideProperty kSideProperties[] = {
    {u"POS", &IDictionaryLookupResultEntry_UDEntry::put_SourcePartOfSpeech,
     &IDictionaryLookupResultEntry_UDEntry::put_TranslationPartOfSpeech},
    {u"SubPOS", &IDictionaryLookupResultEntry_UDEntry::put_SourceSubPartOfSpeech,
     &IDictionaryLookupResultEntry_UDEntry::put_TranslationSubPartOfSpeech},
    {u"InflectionPattern", &IDictionaryLookupResultEntry_UDEntry::put_SourceInflectionPattern,
     &IDictionaryLookupResultEntry_UDEntry::put_TranslationInflectionPattern},
    {u"Gender", &IDictionaryLookupResultEntry_UDEntry::put_SourceGender,
     &IDictionaryLookupResultEntry_UDEntry::put_TranslationGender},
    {u"Dialect", &IDictionaryLookupResultEntry_UDEntry::put_SourceDialect,
     &IDictionaryLookupResultEntry_UDEntry::put_TranslationDialect},
};

// A refusal by the setter is raised here and reaches the caller of Read as RefusedEntry.
void Put(IDictionaryLookupResultEntry_UDEntry& entry, Setter setter, std::u16string_view value) {
  const Bstr text(value);
  ThrowIfFailed((entry.*setter)(text.Get()));
}

// A VARIANT holding a one-dimensional array of the texts.
Variant TextArray(const std::vector<std::u16string>& texts) {
  // The lower bound is 0, and no texts give an array of length zero rather than a null one.
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  if (!array) throw HresultException(E_OUTOFMEMORY);
  Variant list;
  list->vt = VT_ARRAY | VT_BSTR;
  // The variant gets the array before it is filled, so a throw from the loop leaves the array with
  // the variant.
  list->parray = array;
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    const Bstr text(texts[i]);
    // SafeArrayPutElement stores a copy of the string, so `text` may free its own at the end of
    // each turn.
    ThrowIfFailed(SafeArrayPutElement(array, &i, text.Get()));
  }
  return list;
}

}  // namespace

DictionaryEntriesImporter::DictionaryEntriesImporter(IDictionaryBrowsing_UDEditing* editing,
                                                     IDictionaryBrowsingSchema* schema,
                                                     IDispatch* progress)
    : editing_(editing), schema_(schema) {
  if (progress) {
    progress->QueryInterface(IID_ISimpleTranslationProgress,
                             reinterpret_cast<void**>(progress_.GetAddressOf()));
  }
}

std::vector<ComPtr<IDispatch>> DictionaryEntriesImporter::Read(std::u16string_view text) {
  const XmlDocument document(text);
  const XmlElement root = document.Root();
  const std::optional<std::u16string> version = root.Attribute(u"version");
  // Name and version are compared exactly; a root without a version, or with one such as "3.1", is
  // refused before any entry is made.
  if (root.Name() != u"DictEntryExportData" || !version ||
      (*version != u"3.5" && *version != u"3.0")) {
    throw NotAnEntryDocument();
  }
  // Read later by ReadInflections, which files target forms differently for "3.0".
  old_version_ = *version == u"3.0";
  source_language_ = ReadText([&](BSTR* v) { return schema_->get_SourceLanguage(v); });
  translation_language_ = ReadText([&](BSTR* v) { return schema_->get_TranslationLanguage(v); });
  std::vector<ComPtr<IDispatch>> entries;
  // The first child element is taken as the container whatever its name. A root without children
  // gives an empty list, not an error.
  const std::optional<XmlElement> container = root.FirstChild();
  if (!container) return entries;
  size_t done = 0;
  for (const XmlElement& child : container->Children()) {
    if (child.Name() == u"Entry") {
      try {
        entries.push_back(ReadEntry(child));
      } catch (const HresultException& e) {
        // The failed entry was not appended, so the size is the number read before it: with two
        // entries read, the third is reported as position 3. Children with other names do not
        // count.
        throw RefusedEntry(e.hr(), entries.size() + 1);
      }
    }
    // Without a progress object nothing is measured; a failing progress
    // report does not end the import.
    if (!progress_) continue;
    // Children other than "Entry" add their length too. The cap keeps the count within the text:
    // at 900 of 1000, a child of 150 gives 1000.
    done = std::min(text.size(), done + child.WrittenLength());
    progress_->NoteBytesProcessed(static_cast<int>(done));
  }
  return entries;
}

ComPtr<IDispatch> DictionaryEntriesImporter::ReadEntry(const XmlElement& element) {
  ComPtr<IDispatch> made;
  ThrowIfFailed(editing_->NewEntry(made.GetAddressOf()));
  const ComPtr<IDictionaryLookupResultEntry_UDEntry> entry =
      RequireFace<IDictionaryLookupResultEntry_UDEntry>(made.Get());
  // The source sides are read first, whatever their place: the entry takes
  // a translation part of speech only when it agrees with the source one.
  const std::vector<XmlElement> children = element.Children();
  // A document that puts the target side first still has its source side applied first.
  // "Semantics" waits for the second pass because its slots depend on the source part of speech.
  for (const bool source_sides : {true, false}) {
    for (const XmlElement& child : children) {
      const std::u16string name = child.Name();
      if (name == u"SourceLanguage" || name == u"TargetLanguage" || name == u"Language") {
        // The three element names are treated alike; a "TargetLanguage" element whose "Name" is
        // the source language is read as a source side.
        if (IsSourceSide(child) == source_sides) ReadSide(*entry, child);
      } else if (name == u"Semantics" && !source_sides) {
        ReadSemantics(*entry, child);
      }
    }
  }
  return made;
}

bool DictionaryEntriesImporter::IsSourceSide(const XmlElement& side) const {
  // A missing "Name" compares unequal to any text, so such a side falls into the second pass,
  // where ReadSide ignores it.
  return side.Attribute(u"Name") == source_language_;
}

void DictionaryEntriesImporter::ReadSide(IDictionaryLookupResultEntry_UDEntry& entry,
                                         const XmlElement& side) {
  const std::optional<std::u16string> language = side.Attribute(u"Name");
  if (!language) return;
  // The two tests are independent: a language that is neither sets nothing, and if the schema gave
  // both sides one name, each value would go to both.
  const bool source = *language == source_language_;
  const bool target = *language == translation_language_;
  // Children apply in document order, so "POS" must stand before "Inflections" for the forms to be
  // matched against the new part of speech. The exporter writes them that way.
  for (const XmlElement& child : side.Children()) {
    const std::u16string name = child.Name();
    if (name == u"Inflections") {
      if (source) ReadInflections(entry, true, child);
      if (target) ReadInflections(entry, false, child);
      continue;
    }
    const auto property = std::ranges::find(kSideProperties, name, &SideProperty::element);
    if (property == std::end(kSideProperties)) continue;
    // The text is passed on as it stands; an empty element calls the setter with an empty text.
    const std::u16string value = child.Text();
    if (source) Put(entry, property->source, value);
    if (target) Put(entry, property->target, value);
  }
}

void DictionaryEntriesImporter::ReadInflections(IDictionaryLookupResultEntry_UDEntry& entry,
                                                bool source, const XmlElement& inflections) {
  // The candidates are the schema's names for the side's part of speech as
  // the entry has it now.
  const std::u16string pos = ReadText([&](BSTR* v) {
    return source ? entry.get_SourcePartOfSpeech(v) : entry.get_TranslationPartOfSpeech(v);
  });
  const Bstr pos_bstr(pos);
  std::vector<std::u16string> candidates;
  // For a "3.0" target side the schema is not asked: "Singular" is the one candidate, and items
  // with other names are dropped.
  if (!source && old_version_) {
    candidates.push_back(std::u16string(kSingular));
  } else {
    candidates = ReadList([&](VARIANT* v) {
      return source ? schema_->get_SourceInflectionNames(pos_bstr.Get(), v)
                    : schema_->get_TranslationInflectionNames(pos_bstr.Get(), v);
    });
  }
  std::map<std::u16string, std::u16string> forms;
  for (const XmlElement& item : inflections.Children()) {
    const std::u16string name = item.Name();
    for (const std::u16string& candidate : candidates) {
      // Schema names are turned into element names for the comparison, not the reverse. emplace
      // keeps the first text, so a repeated item does not replace an earlier one.
      if (XmlWriter::MakeName(candidate) == name) forms.emplace(candidate, item.Text());
    }
  }
  // Only names found in the document are set; the entry's other forms stay as NewEntry left them.
  for (const auto& [name, form] : forms) {
    const Bstr name_bstr(name);
    const Bstr form_bstr(form);
    ThrowIfFailed(source ? entry.put_SourceInflection(name_bstr.Get(), form_bstr.Get())
                         : entry.put_TranslationInflection(name_bstr.Get(), form_bstr.Get()));
  }
}

void DictionaryEntriesImporter::ReadSemantics(IDictionaryLookupResultEntry_UDEntry& entry,
                                              const XmlElement& semantics) {
  const Bstr pos(ReadText([&](BSTR* v) { return entry.get_SourcePartOfSpeech(v); }));
  const std::vector<std::u16string> slots =
      ReadList([&](VARIANT* v) { return schema_->get_SemanticSlotNames(pos.Get(), v); });
  std::map<std::u16string, std::vector<std::u16string>> atoms;
  for (const XmlElement& child : semantics.Children()) {
    const std::optional<std::u16string> slot = child.Attribute(u"Name");
    // Skips children without a name, slots the schema does not list for this part of speech, and
    // repeats of a slot, so the first one wins.
    if (!slot || std::ranges::find(slots, *slot) == slots.end() || atoms.contains(*slot)) continue;
    // The slot is created before its atoms are read, so a slot element without children still sets
    // an empty array.
    std::vector<std::u16string>& values = atoms[*slot];
    for (const XmlElement& atom : child.Children()) values.push_back(atom.Text());
  }
  for (const auto& [slot, values] : atoms) {
    const Bstr slot_bstr(slot);
    // The temporary array lives until the call returns.
    ThrowIfFailed(entry.put_SemanticSlot(slot_bstr.Get(), *TextArray(values)));
  }
}

}  // namespace pellam::engine::dictionary
