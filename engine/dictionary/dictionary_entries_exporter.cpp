/*
 * Turns look-up entries into XML text, reading each through its COM getters. ExportDocument writes
 * the outer elements and hands each list element that answers the entry interface to WriteEntry,
 * which calls WriteSide for the source and then for the target. WriteSide finishes all its reads
 * before its first tag. A finished entry is appended to the document; E_INVALIDARG drops the entry
 * and records its position, and any other failure ends the export.
 */
#include "engine/dictionary/dictionary_entries_exporter.h"

#include <map>

#include "engine/dictionary/com_property.h"
#include "engine/dictionary/entry_texts.h"

namespace pellam::engine::dictionary {

namespace {

// Nesting levels given to XmlWriter: an entry is 1, its sides 2, properties and "Inflections" 3,
// single forms 4. The two outermost elements both pass 0.
constexpr size_t kEntryDepth = 1;
constexpr size_t kSideDepth = 2;
constexpr size_t kBodyDepth = 3;
constexpr size_t kItemDepth = 4;

// Empty and "Unknown" both count as not set. The part of speech does not go through this test and
// is written even then.
bool Worth(const std::u16string& value) {
  return !value.empty() && value != kUnknown;
}

}  // namespace

DictionaryEntriesExporter::DictionaryEntriesExporter(IDictionaryBrowsingSchema* schema,
                                                     IDispatch* progress)
    : schema_(schema) {
  // The query's result is not looked at: a failure leaves progress_ null, the same state as having
  // no progress object.
  if (progress) {
    progress->QueryInterface(IID_ISimpleTranslationProgress,
                             reinterpret_cast<void**>(progress_.GetAddressOf()));
  }
}

std::u16string DictionaryEntriesExporter::ExportDocument(
    const std::vector<ComPtr<IDispatch>>& entries) {
  XmlWriter out;
  out.Declaration();
  out.StartTag(0, u"DictEntryExportData", u"version", u"3.5");
  out.StartTag(0, u"Entries");
  skipped_.clear();
  int done = 0;
  for (const ComPtr<IDispatch>& element : entries) {
    // Counted before the entry test, so null and foreign elements take a number too: for entry,
    // null, entry the reports are 1, 2, 3, and a refused last entry is recorded as 3.
    ++done;
    ComPtr<IDictionaryLookupResultEntry> entry;
    if (element) {
      element->QueryInterface(IID_IDictionaryLookupResultEntry,
                              reinterpret_cast<void**>(entry.GetAddressOf()));
    }
    if (entry) {
      // Each entry is written apart, so one that XML cannot carry leaves
      // no half-written element behind.
      XmlWriter one;
      try {
        WriteEntry(one, *entry);
        out.Append(one.text());
      } catch (const HresultException& e) {
        if (e.hr() != E_INVALIDARG) throw;
        skipped_.push_back(static_cast<size_t>(done));
      }
    }
    // Progress counts list elements; a failing report does not end the export.
    if (progress_) progress_->NoteBytesProcessed(done);
  }
  out.EndTag(0, u"Entries");
  out.EndTag(0, u"DictEntryExportData");
  return out.Take();
}

void DictionaryEntriesExporter::WriteEntry(XmlWriter& out, IDictionaryLookupResultEntry& entry) {
  out.StartTag(kEntryDepth, u"Entry");
  WriteSide(out, entry, true);
  WriteSide(out, entry, false);
  out.EndTag(kEntryDepth, u"Entry");
}

// `source` picks one getter of each pair. The language text comes from the schema because the
// importer tells sides apart by the "Name" attribute, not by the element name.
void DictionaryEntriesExporter::WriteSide(XmlWriter& out, IDictionaryLookupResultEntry& entry,
                                          bool source) {
  IDictionaryLookupResultEntry* e = &entry;
  const std::u16string_view element = source ? u"SourceLanguage" : u"TargetLanguage";
  const std::u16string language = ReadText([&](BSTR* v) {
    return source ? schema_->get_SourceLanguage(v) : schema_->get_TranslationLanguage(v);
  });
  const std::u16string pos = ReadText([&](BSTR* v) {
    return source ? e->get_SourcePartOfSpeech(v) : e->get_TranslationPartOfSpeech(v);
  });
  const std::pair<std::u16string_view, std::u16string> properties[] = {
      {u"SubPOS", ReadText([&](BSTR* v) {
         return source ? e->get_SourceSubPartOfSpeech(v) : e->get_TranslationSubPartOfSpeech(v);
       })},
      {u"InflectionPattern", ReadText([&](BSTR* v) {
         return source ? e->get_SourceInflectionPattern(v) : e->get_TranslationInflectionPattern(v);
       })},
      {u"Gender", ReadText([&](BSTR* v) {
         return source ? e->get_SourceGender(v) : e->get_TranslationGender(v);
       })},
      {u"Dialect", ReadText([&](BSTR* v) {
         return source ? e->get_SourceDialect(v) : e->get_TranslationDialect(v);
       })},
  };
  // The schema lists inflection names per part of speech, so `pos` has to be read before them.
  const Bstr pos_bstr(pos);
  const std::vector<std::u16string> names = ReadList([&](VARIANT* v) {
    return source ? schema_->get_SourceInflectionNames(pos_bstr.Get(), v)
                  : schema_->get_TranslationInflectionNames(pos_bstr.Get(), v);
  });
  // Forms in name order; the first form of a name repeated in the list wins.
  std::map<std::u16string, std::u16string> forms;
  for (const std::u16string& name : names) {
    if (forms.contains(name)) continue;
    std::u16string form;
    try {
      const Bstr name_bstr(name);
      const std::vector<std::u16string> texts = ReadList([&](VARIANT* v) {
        return source ? e->get_SourceInflection(name_bstr.Get(), v)
                      : e->get_TranslationInflection(name_bstr.Get(), v);
      });
      // Only the first text of a form is exported, even when the entry lists several.
      if (!texts.empty()) form = texts.front();
    } catch (const HresultException&) {
      // An unreadable form is left out; the rest of the entry is written.
    }
    // A name is filed even when its form is empty or unreadable, so a repeat of it is not read
    // again. The empty text is passed over when the forms are written.
    forms.emplace(name, std::move(form));
  }

  out.StartTag(kSideDepth, element, u"Name", language);
  out.TextElement(kBodyDepth, u"POS", pos);
  for (const auto& [name, value] : properties) {
    if (Worth(value)) out.TextElement(kBodyDepth, name, value);
  }
  // Written even when no form follows. The map sorts the names, so "Plural" comes before
  // "Singular".
  out.StartTag(kBodyDepth, u"Inflections");
  for (const auto& [name, form] : forms) {
    if (!form.empty()) out.TextElement(kItemDepth, name, form);
  }
  out.EndTag(kBodyDepth, u"Inflections");
  out.EndTag(kSideDepth, element);
}

}  // namespace pellam::engine::dictionary
