// DictionaryBrowsingManager: the dictionary-browsing object an engine server
// hands a client for one style (the very preferences object the client
// passed, read afresh at every call). It looks words up in the style's
// dictionaries on threads of its own, tells dictionary facts, takes change
// watchers, validates and edits user-dictionary words, and exports entries
// to and imports them from an XML text, announcing every change to the
// watchers of every browsing object of the process.
// Free-threaded: calls arrive on any thread, several at once; engine calls
// run under the engine lock, and watchers and clients are called outside
// it. Holds one server lock.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "common/server/server_lock.h"
#include "engine/dictionary/dictionary_pair_rules.h"
#include "engine/dictionary/dictionary_watcher_list.h"
#include "engine/dictionary/entry_texts.h"
#include "interfaces/dictionary_browsing.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace pellam::engine::dictionary {

class DictionaryBrowsingManager final
    : public ComObject<
          DictionaryBrowsingManager, DispatchImpl<IDictionaryBrowsing_Lookup>,
          DispatchImpl<IDictionaryBrowsing_DictionaryInfo>,
          DispatchImpl<IDictionaryBrowsing_EntryDetailsView>,
          DispatchImpl<IDictionaryBrowsing_DictionaryWatcher>,
          DispatchImpl<IDictionaryBrowsing_UDEditing>,
          DispatchImpl<IDictionaryBrowsing_ExportImport>,
          SupportErrorInfoFor<IDictionaryBrowsing_UDEditing, IDictionaryBrowsing_ExportImport>> {
 public:
  DictionaryBrowsingManager(IDispatch* preferences, const DictionaryPairRules& rules);
  ~DictionaryBrowsingManager() override;

  // IDictionaryBrowsing
  HRESULT get_TranslationPreferencesObject(IDispatch** preferences) override;
  HRESULT get_DictionaryBrowsingSchema(IDispatch** schema) override;
  // IDictionaryBrowsing_Lookup
  HRESULT get_SupportedLookupOns(VARIANT* names) override;
  HRESULT get_SupportedLookupModes(VARIANT* names) override;
  HRESULT get_SupportedLookupPOSes(VARIANT* names) override;
  HRESULT Lookup(BSTR text, BSTR lookup_on, BSTR lookup_mode, BSTR lookup_pos,
                 IDispatch* callback) override;
  // IDictionaryBrowsing_DictionaryInfo
  HRESULT get_NumberOfEntries(BSTR dictionary, ULONG* count) override;
  HRESULT get_FileSize(BSTR dictionary, ULONG* size) override;
  HRESULT get_Modifiable(BSTR dictionary, LONG* modifiable) override;
  // IDictionaryBrowsing_EntryDetailsView
  HRESULT get_EditorProgID(BSTR* prog_id) override;
  // IDictionaryBrowsing_DictionaryWatcher
  HRESULT AddDictionaryWatcher(IDispatch* watcher) override;
  HRESULT RemoveDictionaryWatcher(IDispatch* watcher) override;
  // IDictionaryBrowsing_UDEditing
  HRESULT CreateNewUserDictionary(BSTR file_name) override;
  HRESULT NewEntry(IDispatch** entry) override;
  // Every refusal names its reason as error information (the failing
  // field's text where a field is to blame) and tells the error object.
  // Validation refuses what a save would refuse.
  HRESULT ValidateEntry(IDispatch* entry, IDispatch* error_object) override;
  HRESULT UpdateEntry(BSTR user_dictionary, IDispatch* old_entry, IDispatch* new_entry,
                      IDispatch* error_object) override;
  // IDictionaryBrowsing_ExportImport
  // Export: the entries of a one-dimensional array (of objects, or of
  // VARIANTs holding objects) or, for VT_EMPTY or an empty array, every
  // word of the style's first user dictionary; anything else E_INVALIDARG.
  // Entries holding a character XML cannot carry are left out of the text;
  // the call then answers S_FALSE with error information naming them.
  HRESULT Export(VARIANT entries, IDispatch* progress, BSTR* text) override;
  // Import: the whole document is read before the dictionary changes, so a
  // malformed or foreign document changes nothing. Words are then added
  // (or, after "<RemoveEntries/>", removed) under one engine lock; words
  // refused by validation or the engine, and an engine failure that ends
  // the import, go to the error object and make the call fail. Watchers
  // hear what changed after the lock is left. The words go to the named
  // dictionary, which must be a user dictionary of the style.
  // "<RemoveEntries/>" alone empties it and tells no watcher.
  HRESULT Import(BSTR dictionary, BSTR text, IDispatch* progress, IDispatch* error_object) override;
  HRESULT get_FileSuffix(BSTR* suffix) override;

 private:
  std::vector<ComPtr<IDispatch>> FirstUserDictionaryEntries();
  // The refusals of an entry (see RefuseEntry in the source): a build that
  // keeps no user words, and a save the engine refused.
  HRESULT RefuseNoUserWords(IDispatch* error_object, IDispatch* entry);
  HRESULT RefuseSave(IDispatch* error_object, IDispatch* entry, const EntryTexts& texts);
  // A copy of the style listing only `dictionary`, which must be a user
  // dictionary the style lists (by its name or that name without
  // "file:///") whose base name is a plain file name; else E_INVALIDARG.
  ComPtr<IDispatch> UserDictionaryStyle(std::u16string_view dictionary);

  ServerLock server_lock_;
  const ComPtr<IDispatch> preferences_;
  const DictionaryPairRules& rules_;
  DictionaryWatcherList watchers_;
};

// What a program hands its engine object to make browsing objects for the
// pair `rules` describes (EngineServices::make_dictionary_browsing).
std::function<ComPtr<IDispatch>(IDispatch* preferences)> DictionaryBrowsingFactory(
    const DictionaryPairRules& rules);

}  // namespace pellam::engine::dictionary
