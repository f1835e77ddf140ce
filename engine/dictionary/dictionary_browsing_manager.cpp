#include "engine/dictionary/dictionary_browsing_manager.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "common/errors/engine_error_message.h"
#include "common/errors/exception_report.h"
#include "common/languages/code_page_conversion.h"
#include "common/style/preferences_accessor.h"
#include "engine/dictionary/bstr_list.h"
#include "engine/dictionary/dictionary_browsing_schema.h"
#include "engine/dictionary/dictionary_browsing_ud_entry.h"
#include "engine/dictionary/dictionary_change_notifier.h"
#include "engine/dictionary/dictionary_entries_exporter.h"
#include "engine/dictionary/dictionary_entries_importer.h"
#include "engine/dictionary/iud_translation_error_helper.h"
#include "engine/dictionary/lookup_request.h"
#include "engine/dictionary/ud_entry_reader.h"
#include "engine/dictionary/ud_field_checks.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "platform/xml/xml_document.h"

namespace pellam::engine::dictionary {

namespace {

// The engine word of an entry; a pair without a second source form gives
// the engine none, whatever the client's entry holds.
UDWordEntry WordOf(const EntryTexts& texts, const DictionaryPairRules& rules) {
  return {texts.singular, rules.HasPlural() ? texts.plural : u"", 0, texts.base_form,
          texts.part_of_speech};
}

bool SameWord(const UDWordEntry& a, const UDWordEntry& b) {
  return a.headword == b.headword && a.reading == b.reading;
}

constexpr std::u16string_view kOverwriteMarker = u"<OverWriteImport/>";
constexpr std::u16string_view kRemoveMarker = u"<RemoveEntries/>";
constexpr std::u16string_view kUrlPrefix = u"file:///";

// The objects of a one-dimensional array of objects or of VARIANTs holding
// objects (empty ones stay as null); VT_EMPTY gives none. Raises
// E_INVALIDARG for anything else.
std::vector<ComPtr<IDispatch>> EntriesOf(const VARIANT& value) {
  std::vector<ComPtr<IDispatch>> entries;
  if (value.vt == VT_EMPTY) return entries;
  const VARTYPE element = value.vt & ~VT_ARRAY;
  if (!(value.vt & VT_ARRAY) || (element != VT_DISPATCH && element != VT_VARIANT) ||
      !value.parray || SafeArrayGetDim(value.parray) != 1) {
    throw HresultException(E_INVALIDARG);
  }
  LONG lower = 0;
  LONG upper = -1;
  ThrowIfFailed(SafeArrayGetLBound(value.parray, 1, &lower));
  ThrowIfFailed(SafeArrayGetUBound(value.parray, 1, &upper));
  for (LONG i = lower; i <= upper; ++i) {
    Variant item;
    if (element == VT_DISPATCH) {
      item->vt = VT_DISPATCH;
      item->pdispVal = nullptr;
      ThrowIfFailed(SafeArrayGetElement(value.parray, &i, &item->pdispVal));
    } else {
      ThrowIfFailed(SafeArrayGetElement(value.parray, &i, item.get()));
    }
    if (item->vt == VT_DISPATCH) {
      entries.emplace_back(item->pdispVal);
    } else if (item->vt == VT_EMPTY || item->vt == VT_NULL) {
      entries.emplace_back();
    } else {
      throw HresultException(E_INVALIDARG);
    }
  }
  return entries;
}

void TellDone(IDispatch* progress) {
  ComPtr<ISimpleTranslationProgress> face;
  if (progress &&
      SUCCEEDED(progress->QueryInterface(IID_ISimpleTranslationProgress,
                                         reinterpret_cast<void**>(face.GetAddressOf())))) {
    face->Done(1);
  }
}

// One report to the client's error object naming `entry` (may be null); a
// client that does not take it changes nothing.
void TellClient(IDispatch* error_object, IDispatch* entry, const std::u16string& summary) {
  try {
    const Variant argument(entry);
    ITranslationErrorHelper(error_object)
        .LogError(3, 0, entry ? argument.get() : nullptr, nullptr, nullptr, nullptr,
                  summary.c_str());
  } catch (const HresultException&) {
    // The import's outcome is returned whether or not the report arrived.
  }
}

// A word's user-visible name in reports.
std::u16string Quoted(const EntryTexts& texts) {
  return u"\"" + texts.singular + u"\" (" + texts.plural + u")";
}

// The validation code of the first rule of the pair an entry breaks, or 0.
long CheckEntry(const EntryTexts& texts, const DictionaryPairRules& rules) {
  const long code = CheckPartOfSpeech(texts.part_of_speech, rules.user_pos_names);
  return code != 0 ? code : rules.check_fields(texts);
}

// A refused entry: told to the client's error object (code `code`, text
// `text`) when it takes reports, and left as the calling thread's error
// information; answers E_FAIL.
HRESULT RefuseEntry(IDispatch* error_object, IDispatch* entry, long code,
                    const std::u16string& text) {
  try {
    IUDTranslationErrorHelper(error_object).LogUDValidationError(code, entry, text.c_str());
  } catch (const HresultException&) {
    // The entry is refused whether or not the client took the report.
  }
  return ReportError(E_FAIL, text, IID_IDictionaryBrowsing_UDEditing);
}

// RefuseEntry with the text of a validation code, which names the field.
HRESULT RefuseEntry(IDispatch* error_object, IDispatch* entry, long code) {
  return RefuseEntry(error_object, entry, code, AnsiToWide(EngineErrorMessage(code, {}), 0));
}

// Code 153 ("Unknown error while attempting to save entry.") for a save that
// no field explains.
constexpr long kSaveFailed = 153;

// A refused word: the validation code, or 0 when the engine refused it, and
// its position in the document (from 1).
struct Refusal {
  ComPtr<IDispatch> entry;
  EntryTexts texts;
  long code = 0;
  size_t position = 0;
};

// How many entries an import hands the engine under one engine lock.
constexpr size_t kImportBatch = 256;

std::u16string Decimal(size_t value) {
  return ToUtf16(std::to_string(value));
}

struct Change {
  ComPtr<IDispatch> old_entry;
  ComPtr<IDispatch> new_entry;
};

// Each refused word to the client's error object: a validation failure as
// validation reports it, an engine refusal by the word's forms.
void ReportRefusals(IDispatch* error_object, const std::vector<Refusal>& refused, bool remove) {
  for (const Refusal& refusal : refused) {
    if (refusal.code == 0) {
      TellClient(error_object, refusal.entry.Get(),
                 u"Entry " + Decimal(refusal.position) + u": the word " + Quoted(refusal.texts) +
                     (remove ? u" could not be removed." : u" could not be added."));
      continue;
    }
    try {
      IUDTranslationErrorHelper(error_object)
          .LogUDValidationError(refusal.code, refusal.entry.Get());
    } catch (const HresultException&) {
      // The refusal is also in the call's result.
    }
  }
}

}  // namespace

DictionaryBrowsingManager::DictionaryBrowsingManager(IDispatch* preferences,
                                                     const DictionaryPairRules& rules)
    : preferences_(preferences), rules_(rules) {
  DictionaryChangeNotifier::Enter(watchers_);
}

DictionaryBrowsingManager::~DictionaryBrowsingManager() {
  DictionaryChangeNotifier::Leave(watchers_);
}

HRESULT DictionaryBrowsingManager::get_TranslationPreferencesObject(IDispatch** preferences) {
  if (!preferences) return E_POINTER;
  *preferences = ComPtr<IDispatch>(preferences_).Detach();
  return S_OK;
}

HRESULT DictionaryBrowsingManager::get_DictionaryBrowsingSchema(IDispatch** schema) {
  if (!schema) return E_POINTER;
  *schema = nullptr;
  return GuardComCall({}, [&] {
    auto made = MakeComObject<DictionaryBrowsingSchema>(rules_);
    *schema = ComPtr<IDispatch>(static_cast<IDictionaryBrowsingSchema*>(made.Get())).Detach();
    return S_OK;
  });
}

HRESULT DictionaryBrowsingManager::get_SupportedLookupOns(VARIANT* names) {
  return GiveList({u"SourceText"}, names);
}

HRESULT DictionaryBrowsingManager::get_SupportedLookupModes(VARIANT* names) {
  return GiveList({u"ExactMatch", u"RoughMatch"}, names);
}

HRESULT DictionaryBrowsingManager::get_SupportedLookupPOSes(VARIANT* names) {
  return GiveList({u"AnyPOS", u"Noun", u"Verb", u"Adjective", u"Adverb"}, names);
}

HRESULT DictionaryBrowsingManager::Lookup(BSTR text, BSTR, BSTR lookup_mode, BSTR,
                                          IDispatch* callback) {
  // The look-up field and part of speech are taken but do not narrow the
  // search: every part of speech of the source text is returned.
  return GuardComCall({}, [&] {
    LookupRequest::Start(std::make_unique<LookupRequest>(
        preferences_.Get(), callback, std::u16string(BstrView(text)),
        std::u16string(BstrView(lookup_mode)), rules_.HasPlural()));
    return S_OK;
  });
}

HRESULT DictionaryBrowsingManager::get_NumberOfEntries(BSTR dictionary, ULONG* count) {
  if (!count) return E_POINTER;
  return GuardComCall({}, [&] {
    CxXEngineLock guard(preferences_.Get());
    *count = static_cast<ULONG>(guard.NumberOfEntries(BstrView(dictionary)));
    return S_OK;
  });
}

HRESULT DictionaryBrowsingManager::get_FileSize(BSTR dictionary, ULONG* size) {
  if (!size) return E_POINTER;
  return GuardComCall({}, [&] {
    CxXEngineLock guard(preferences_.Get());
    *size = static_cast<ULONG>(guard.FileSize(BstrView(dictionary)));
    return S_OK;
  });
}

HRESULT DictionaryBrowsingManager::get_Modifiable(BSTR dictionary, LONG* modifiable) {
  if (!modifiable) return E_POINTER;
  return GuardComCall({}, [&] {
    *modifiable =
        PreferencesAccessor(preferences_.Get()).IsUserDictionaryName(BstrView(dictionary)) ? 1 : 0;
    return S_OK;
  });
}

HRESULT DictionaryBrowsingManager::get_EditorProgID(BSTR* prog_id) {
  return AnswerBstr(u"", prog_id);
}

HRESULT DictionaryBrowsingManager::AddDictionaryWatcher(IDispatch* watcher) {
  return GuardComCall({}, [&] {
    watchers_.Add(watcher);
    return S_OK;
  });
}

HRESULT DictionaryBrowsingManager::RemoveDictionaryWatcher(IDispatch* watcher) {
  watchers_.Remove(watcher);
  return S_OK;
}

HRESULT DictionaryBrowsingManager::CreateNewUserDictionary(BSTR) {
  return E_FAIL;
}

HRESULT DictionaryBrowsingManager::NewEntry(IDispatch** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  try {
    *entry = DictionaryBrowsingUDEntry::Make({}, rules_.HasPlural()).Detach();
  } catch (const std::bad_alloc&) {
    // Out of memory: the caller gets no entry, and the call still succeeds.
  }
  return S_OK;
}

HRESULT DictionaryBrowsingManager::ValidateEntry(IDispatch* entry, IDispatch* error_object) {
  return GuardComCall({}, [&] {
    std::optional<EntryTexts> texts;
    try {
      texts = ReadUDEntryTexts(entry);
    } catch (const HresultException&) {
      // An entry that cannot be read is invalid; there is no field to name.
      return ReportError(E_FAIL, u"The entry is not a user-dictionary entry.",
                         IID_IDictionaryBrowsing_UDEditing);
    }
    // What a save would refuse, validation refuses: a field first, then an
    // entry no user dictionary of the build can keep.
    if (const long code = CheckEntry(*texts, rules_)) return RefuseEntry(error_object, entry, code);
    return rules_.keeps_user_words ? S_OK : RefuseNoUserWords(error_object, entry);
  });
}

HRESULT DictionaryBrowsingManager::UpdateEntry(BSTR user_dictionary, IDispatch* old_entry,
                                               IDispatch* new_entry, IDispatch* error_object) {
  try {
    std::optional<EntryTexts> old_texts;
    std::optional<EntryTexts> new_texts;
    if (old_entry) old_texts = ReadUDEntryTexts(old_entry);
    if (new_entry) new_texts = ReadUDEntryTexts(new_entry);
    if (new_texts && !rules_.keeps_user_words)
      return RefuseSave(error_object, new_entry, *new_texts);
    bool added = false;
    bool removed = false;
    {
      // The new word goes in before the old one comes out, so a failed
      // addition loses nothing; a word of the same source forms is replaced
      // by the addition itself.
      CxXEngineLock guard(preferences_.Get());
      if (new_texts) added = guard.AddWord(WordOf(*new_texts, rules_));
      if (old_texts && (added || !new_texts)) {
        removed = (new_texts && SameWord(WordOf(*old_texts, rules_), WordOf(*new_texts, rules_))) ||
                  guard.DeleteWord(WordOf(*old_texts, rules_));
      }
    }
    // The client hears why, outside the engine lock.
    if (new_texts && !added) return RefuseSave(error_object, new_entry, *new_texts);
    if (!added && !removed) {
      return ReportError(E_FAIL,
                         u"The word " + Quoted(*old_texts) + u" is not in the user dictionary.",
                         IID_IDictionaryBrowsing_UDEditing);
    }
    // Watchers hear exactly what changed, after the engine lock is left.
    const HRESULT told = DictionaryChangeNotifier::Notify(
        BstrView(user_dictionary), removed ? old_entry : nullptr, added ? new_entry : nullptr);
    if (told == S_OK) return S_OK;
    return ReportError(E_FAIL, u"The change was made, but a watcher could not be told of it.",
                       IID_IDictionaryBrowsing_UDEditing);
  } catch (...) {
    // A dictionary that does not open is named; a getter's failure is its own.
    return ReportCurrentExceptionAsErrorInfo(IID_IDictionaryBrowsing_UDEditing);
  }
}

HRESULT DictionaryBrowsingManager::RefuseNoUserWords(IDispatch* error_object, IDispatch* entry) {
  return RefuseEntry(error_object, entry, kSaveFailed,
                     u"This engine keeps no user dictionary: the entry cannot be saved.");
}

HRESULT DictionaryBrowsingManager::RefuseSave(IDispatch* error_object, IDispatch* entry,
                                              const EntryTexts& texts) {
  // Validation names the field the engine refused, when one is to blame.
  if (const long code = CheckEntry(texts, rules_)) return RefuseEntry(error_object, entry, code);
  if (!rules_.keeps_user_words) return RefuseNoUserWords(error_object, entry);
  const PreferencesAccessor style(preferences_.Get());
  const std::vector<std::u16string> list = style.GetDictionaryList();
  const bool has_user = std::ranges::any_of(
      list, [&](const std::u16string& name) { return style.IsUserDictionaryName(name); });
  return RefuseEntry(
      error_object, entry, kSaveFailed,
      has_user ? u"The engine could not save the word " + Quoted(texts) + u"."
               : u"The style names no user dictionary to save the word " + Quoted(texts) + u" in.");
}

HRESULT DictionaryBrowsingManager::Export(VARIANT entries, IDispatch* progress, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  try {
    std::vector<ComPtr<IDispatch>> list;
    try {
      list = EntriesOf(entries);
    } catch (const HresultException& e) {
      return ReportError(e.hr(), u"The entries to export are not a list of entries.",
                         IID_IDictionaryBrowsing_ExportImport);
    }
    if (list.empty()) list = FirstUserDictionaryEntries();
    const auto schema = MakeComObject<DictionaryBrowsingSchema>(rules_);
    DictionaryEntriesExporter exporter(schema.Get(), progress);
    *text = AllocBstr(exporter.ExportDocument(list));
    if (!*text) return E_OUTOFMEMORY;
    TellDone(progress);
    if (exporter.skipped().empty()) return S_OK;
    // The rest of the document is written; the caller learns which entries
    // are missing from it.
    std::u16string left_out;
    for (const size_t position : exporter.skipped()) {
      left_out += (left_out.empty() ? u"" : u", ") + Decimal(position);
    }
    return ReportError(S_FALSE,
                       u"Entries " + left_out + u" of " + Decimal(list.size()) +
                           u" were left out: they hold a character that XML cannot carry.",
                       IID_IDictionaryBrowsing_ExportImport);
  } catch (...) {
    // A dictionary that does not open is named.
    return ReportCurrentExceptionAsErrorInfo(IID_IDictionaryBrowsing_ExportImport);
  }
}

HRESULT DictionaryBrowsingManager::Import(BSTR dictionary, BSTR text, IDispatch* progress,
                                          IDispatch* error_object) {
  try {
    const std::u16string name(BstrView(dictionary));
    std::u16string_view body = BstrView(text);
    bool remove = false;
    if (body.starts_with(kOverwriteMarker)) {
      body.remove_prefix(kOverwriteMarker.size());
    } else if (body.starts_with(kRemoveMarker)) {
      body.remove_prefix(kRemoveMarker.size());
      remove = true;
    }
    const ComPtr<IDispatch> target = UserDictionaryStyle(name);
    if (remove && body.empty()) {
      {
        CxXEngineLock guard(target.Get());
        guard.DeleteDataFolderFiles(PreferencesAccessor(target.Get()).GetDictionaryList().front());
      }
      // No watcher is told: a change names an old or a new entry, and
      // emptying the dictionary has neither.
      TellDone(progress);
      return S_OK;
    }

    // The whole document is read before anything changes.
    std::vector<ComPtr<IDispatch>> entries;
    try {
      const auto schema = MakeComObject<DictionaryBrowsingSchema>(rules_);
      entries = DictionaryEntriesImporter(this, schema.Get(), progress).Read(body);
    } catch (const XmlParseError& e) {
      const std::u16string message = u"The import text is not well-formed XML: " + e.message();
      TellClient(error_object, nullptr, message);
      return ReportError(e.hr(), message, IID_IDictionaryBrowsing_ExportImport);
    } catch (const NotAnEntryDocument& e) {
      const std::u16string message =
          u"The import text is not a dictionary export of version 3.5 or 3.0.";
      TellClient(error_object, nullptr, message);
      return ReportError(e.hr(), message, IID_IDictionaryBrowsing_ExportImport);
    } catch (const RefusedEntry& e) {
      const std::u16string message = u"Entry " + Decimal(e.position()) +
                                     u" holds a value a user-dictionary entry cannot take.";
      TellClient(error_object, nullptr, message);
      return ReportError(e.hr(), message, IID_IDictionaryBrowsing_ExportImport);
    }

    // The words go to the engine in batches, each under the engine lock,
    // so that translations and look-ups go on between them; the dictionary
    // file is written once, after the last batch.
    std::vector<Change> changes;
    std::vector<Refusal> refused;
    HRESULT stopped = S_OK;
    size_t done = 0;
    bool handed = false;
    std::exception_ptr engine_failure;
    {
      const CxXEngineLock::Hold hold(target.Get());
      while (done < entries.size() && SUCCEEDED(stopped)) {
        std::vector<size_t> positions;
        std::vector<EntryTexts> batch;
        for (; done < entries.size() && batch.size() < kImportBatch; ++done) {
          try {
            EntryTexts texts = ReadUDEntryTexts(entries[done].Get());
            const long code = remove ? 0 : CheckEntry(texts, rules_);
            if (code != 0) {
              refused.push_back({entries[done], std::move(texts), code, done + 1});
              continue;
            }
            positions.push_back(done);
            batch.push_back(std::move(texts));
          } catch (...) {
            stopped = HresultFromCurrentException();
            break;
          }
        }
        if (batch.empty()) continue;
        std::vector<UDWordEntry> words;
        for (const EntryTexts& texts : batch) words.push_back(WordOf(texts, rules_));
        handed = true;
        try {
          CxXEngineLock guard(target.Get());
          const std::vector<bool> taken = remove ? guard.DeleteWords(words) : guard.AddWords(words);
          for (size_t k = 0; k < positions.size(); ++k) {
            const ComPtr<IDispatch>& entry = entries[positions[k]];
            if (taken[k]) {
              changes.push_back(remove ? Change{entry, nullptr} : Change{nullptr, entry});
            } else {
              refused.push_back({entry, std::move(batch[k]), 0, positions[k] + 1});
            }
          }
        } catch (...) {
          stopped = HresultFromCurrentException();
          engine_failure = std::current_exception();
          done = positions.empty() ? done : positions.front();
        }
      }
      try {
        if (handed) CxXEngineLock(target.Get()).SaveUserWords();
      } catch (...) {
        // The engine took back every change it could not write.
        stopped = HresultFromCurrentException();
        engine_failure = std::current_exception();
        changes.clear();
      }
    }
    std::ranges::sort(refused, {}, &Refusal::position);

    // Watchers and the client are called after the engine lock is left.
    HRESULT told = S_OK;
    for (const Change& change : changes) {
      const HRESULT one =
          DictionaryChangeNotifier::Notify(name, change.old_entry.Get(), change.new_entry.Get());
      if (told == S_OK) told = one;
    }
    ReportRefusals(error_object, refused, remove);
    if (FAILED(stopped) && engine_failure && changes.empty()) {
      // Nothing was imported: the engine's own failure, which names a
      // dictionary that does not open or cannot be written, is the report.
      try {
        std::rethrow_exception(engine_failure);
      } catch (...) {
        return ReportCurrentExceptionAsErrorInfo(IID_IDictionaryBrowsing_ExportImport);
      }
    }
    if (FAILED(stopped)) {
      const std::u16string message = u"The import stopped after " + Decimal(done) + u" of " +
                                     Decimal(entries.size()) + u" entries.";
      TellClient(error_object, nullptr, message);
      return ReportError(stopped, message, IID_IDictionaryBrowsing_ExportImport);
    }
    if (!refused.empty()) {
      std::u16string positions;
      for (const Refusal& refusal : refused) {
        positions += (positions.empty() ? u"" : u", ") + Decimal(refusal.position);
      }
      const bool one = refused.size() == 1;
      return ReportError(E_FAIL,
                         (one ? u"Entry " : u"Entries ") + positions + u" of " +
                             Decimal(entries.size()) + (one ? u" was not " : u" were not ") +
                             (remove ? u"removed." : u"imported."),
                         IID_IDictionaryBrowsing_ExportImport);
    }
    if (told != S_OK) return E_FAIL;
    TellDone(progress);
    return S_OK;
  } catch (...) {
    // A dictionary that does not open is named.
    return ReportCurrentExceptionAsErrorInfo(IID_IDictionaryBrowsing_ExportImport);
  }
}

HRESULT DictionaryBrowsingManager::get_FileSuffix(BSTR* suffix) {
  return AnswerBstr(u".xml", suffix);
}

std::vector<ComPtr<IDispatch>> DictionaryBrowsingManager::FirstUserDictionaryEntries() {
  const ComPtr<IDispatch> single = ClonePreferences(preferences_.Get());
  PreferencesAccessor style(single.Get());
  const std::vector<std::u16string> list = style.GetDictionaryList();
  const auto first = std::ranges::find_if(
      list, [&](const std::u16string& name) { return style.IsUserDictionaryName(name); });
  std::vector<ComPtr<IDispatch>> entries;
  if (first == list.end()) return entries;
  style.SetDictionaryList({*first});
  std::vector<UDWordEntry> words;
  {
    CxXEngineLock guard(single.Get());
    words = guard.GetEntryDetails();
  }
  for (const UDWordEntry& word : words) {
    entries.push_back(DictionaryBrowsingUDEntry::Make(
        {word.headword, word.reading, word.pos_names, word.translation, *first},
        rules_.HasPlural()));
  }
  return entries;
}

ComPtr<IDispatch> DictionaryBrowsingManager::UserDictionaryStyle(std::u16string_view dictionary) {
  const PreferencesAccessor style(preferences_.Get());
  const std::vector<std::u16string> list = style.GetDictionaryList();
  const auto listed = std::ranges::find_if(list, [&](const std::u16string& name) {
    return name == dictionary ||
           (name.starts_with(kUrlPrefix) && name.substr(kUrlPrefix.size()) == dictionary);
  });
  if (listed == list.end() || !style.IsUserDictionaryName(*listed) ||
      !DictionaryBaseName(*listed)) {
    throw HresultException(ReportError(E_INVALIDARG,
                                       u"The dictionary is not a user dictionary of the style.",
                                       IID_IDictionaryBrowsing_ExportImport));
  }
  const ComPtr<IDispatch> single = ClonePreferences(preferences_.Get());
  PreferencesAccessor(single.Get()).SetDictionaryList({*listed});
  return single;
}

std::function<ComPtr<IDispatch>(IDispatch* preferences)> DictionaryBrowsingFactory(
    const DictionaryPairRules& rules) {
  return [&rules](IDispatch* preferences) {
    auto made = MakeComObject<DictionaryBrowsingManager>(preferences, rules);
    return ComPtr<IDispatch>(static_cast<IDictionaryBrowsing_Lookup*>(made.Get()));
  };
}

}  // namespace pellam::engine::dictionary
