#include "engine/dictionary/dictionary_browsing_manager.h"

#include <memory>
#include <new>
#include <optional>

#include "common/style/preferences_accessor.h"
#include "engine/dictionary/bstr_list.h"
#include "engine/dictionary/dictionary_browsing_schema.h"
#include "engine/dictionary/dictionary_browsing_ud_entry.h"
#include "engine/dictionary/dictionary_change_notifier.h"
#include "engine/dictionary/iud_translation_error_helper.h"
#include "engine/dictionary/lookup_request.h"
#include "engine/dictionary/ud_entry_reader.h"
#include "engine/dictionary/ud_field_checks.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::engine::dictionary {

namespace {

UDWordEntry WordOf(const EntryTexts& texts) {
  return {texts.singular, texts.plural, 0, texts.base_form, texts.part_of_speech};
}

bool SameWord(const EntryTexts& a, const EntryTexts& b) {
  return a.singular == b.singular && a.plural == b.plural;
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
    LookupRequest::Start(std::make_unique<LookupRequest>(preferences_.Get(), callback,
                                                         std::u16string(BstrView(text)),
                                                         std::u16string(BstrView(lookup_mode))));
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
  return GiveText(u"", prog_id);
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
    *entry = DictionaryBrowsingUDEntry::Make({}).Detach();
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
      // An entry that cannot be read is invalid; there is nothing to name.
      return E_FAIL;
    }
    long code = CheckPartOfSpeech(texts->part_of_speech, rules_.user_pos_names);
    if (code == 0) code = rules_.check_fields(*texts);
    if (code == 0) return S_OK;
    try {
      IUDTranslationErrorHelper(error_object).LogUDValidationError(code, entry);
    } catch (const HresultException&) {
      // The entry is invalid whether or not the client took the report.
    }
    return E_FAIL;
  });
}

HRESULT DictionaryBrowsingManager::UpdateEntry(BSTR user_dictionary, IDispatch* old_entry,
                                               IDispatch* new_entry, IDispatch*) {
  return GuardComCall({}, [&] {
    std::optional<EntryTexts> old_texts;
    std::optional<EntryTexts> new_texts;
    if (old_entry) old_texts = ReadUDEntryTexts(old_entry);
    if (new_entry) new_texts = ReadUDEntryTexts(new_entry);
    bool added = false;
    bool removed = false;
    {
      // The new word goes in before the old one comes out, so a failed
      // addition loses nothing; a word of the same source forms is replaced
      // by the addition itself.
      CxXEngineLock guard(preferences_.Get());
      if (new_texts) {
        if (!guard.AddWord(WordOf(*new_texts))) return E_FAIL;
        added = true;
      }
      if (old_texts) {
        removed =
            (new_texts && SameWord(*old_texts, *new_texts)) || guard.DeleteWord(WordOf(*old_texts));
      }
    }
    if (!added && !removed) return E_FAIL;
    // Watchers hear exactly what changed, after the engine lock is left.
    const HRESULT told = DictionaryChangeNotifier::Notify(
        BstrView(user_dictionary), removed ? old_entry : nullptr, added ? new_entry : nullptr);
    return told == S_OK ? S_OK : E_FAIL;
  });
}

std::function<ComPtr<IDispatch>(IDispatch* preferences)> DictionaryBrowsingFactory(
    const DictionaryPairRules& rules) {
  return [&rules](IDispatch* preferences) {
    auto made = MakeComObject<DictionaryBrowsingManager>(preferences, rules);
    return ComPtr<IDispatch>(static_cast<IDictionaryBrowsing_Lookup*>(made.Get()));
  };
}

}  // namespace pellam::engine::dictionary
