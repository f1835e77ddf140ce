/*
 * Runs one look-up on its own thread and streams the entries to the client's callback. Start moves
 * the request into a detached thread, which joins the multithreaded apartment and calls Run. Run
 * has DeliverEntries search the dictionaries one by one, then reports the outcome and closes with
 * a null result.
 */
#include "engine/dictionary/lookup_request.h"

#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "common/style/preferences_accessor.h"
#include "engine/dictionary/dictionary_browsing_single_entry.h"
#include "engine/dictionary/dictionary_browsing_ud_entry.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "engine/server/binding/engine_word_records.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"

namespace pellam::engine::dictionary {

namespace {

ComPtr<IDispatch> MakeEntry(const UDWordEntry& word, const std::u16string& dictionary, bool user,
                            bool plural) {
  // Filled by position, so the order must follow EntryTexts: the headword becomes the singular
  // form and the reading the plural one.
  EntryTexts texts{word.headword, word.reading, word.pos_names, word.translation, dictionary};
  if (user) return DictionaryBrowsingUDEntry::Make(std::move(texts), plural);
  auto made = MakeComObject<DictionaryBrowsingSingleEntry>(std::move(texts), plural);
  return ComPtr<IDispatch>(static_cast<IDictionaryLookupResultEntry*>(made.Get()));
}

struct ApartmentMember {
  HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ~ApartmentMember() {
    // S_FALSE, meaning already initialised, also counts as success and must be balanced; a failed
    // join must not be.
    if (SUCCEEDED(joined)) CoUninitialize();
  }
};

}  // namespace

// Tries the older interface first. Once that one answers, a failing Clone is raised and the newer
// interface is not tried.
ComPtr<IDispatch> ClonePreferences(IDispatch* preferences) {
  ComPtr<IDispatch> copy;
  ComPtr<ITranslationPreferences> old_face;
  ComPtr<ITranslationPreferences2> new_face;
  if (SUCCEEDED(preferences->QueryInterface(IID_ITranslationPreferences,
                                            reinterpret_cast<void**>(old_face.GetAddressOf())))) {
    ThrowIfFailed(old_face->Clone(copy.GetAddressOf()));
  } else if (SUCCEEDED(
                 preferences->QueryInterface(IID_ITranslationPreferences2,
                                             reinterpret_cast<void**>(new_face.GetAddressOf())))) {
    ThrowIfFailed(new_face->Clone(copy.GetAddressOf()));
  } else {
    throw HresultException(E_NOINTERFACE);
  }
  // A Clone that succeeds without giving an object becomes E_FAIL, so callers need no null test.
  if (!copy) throw HresultException(E_FAIL);
  return copy;
}

LookupRequest::LookupRequest(IDispatch* preferences, IDispatch* callback, std::u16string text,
                             std::u16string lookup_mode, bool plural)
    : preferences_(preferences),
      callback_(callback),
      text_(std::move(text)),
      exact_(lookup_mode == u"ExactMatch"),
      plural_(plural) {}

void LookupRequest::Start(std::unique_ptr<LookupRequest> request) {
  try {
    std::thread([owned = std::move(request)]() mutable {
      // A captured request would outlive this local, since captures die with the lambda after its
      // body ends; hence the explicit reset below.
      const ApartmentMember apartment;
      if (SUCCEEDED(apartment.joined)) owned->Run();
      // The style and the callback are let go inside the apartment.
      owned.reset();
    }).detach();
  } catch (const std::system_error&) {
    throw HresultException(E_OUTOFMEMORY);
  }
}

void LookupRequest::Run() {
  ComPtr<IDictionaryBrowsingLookupResultCallback> callback;
  if (!callback_ ||
      FAILED(callback_->QueryInterface(IID_IDictionaryBrowsingLookupResultCallback,
                                       reinterpret_cast<void**>(callback.GetAddressOf())))) {
    return;
  }
  const HRESULT outcome = GuardComCall(E_FAIL, [&] { return DeliverEntries(*callback); });
  ComPtr<IDictionaryBrowsingLookupStatus> status;
  if (SUCCEEDED(callback_->QueryInterface(IID_IDictionaryBrowsingLookupStatus,
                                          reinterpret_cast<void**>(status.GetAddressOf())))) {
    // Sent before the closing null, so a client that takes the status knows the outcome when the
    // null arrives.
    status->LookupEnded(outcome);
  }
  // Sent after a failure or an early stop too, as the end mark.
  callback->LookupResult(nullptr);
}

HRESULT LookupRequest::DeliverEntries(IDictionaryBrowsingLookupResultCallback& callback) {
  const PreferencesAccessor style(preferences_.Get());
  HRESULT failed = S_OK;
  for (const std::u16string& dictionary : style.GetDictionaryList()) {
    // The list is narrowed on a copy, so the request's own style keeps the full list that the loop
    // came from.
    const ComPtr<IDispatch> single = ClonePreferences(preferences_.Get());
    PreferencesAccessor(single.Get()).SetDictionaryList({dictionary});
    std::vector<UDWordEntry> words;
    try {
      // The engine lock ends with the try block, so the client's callback below runs without it.
      CxXEngineLock guard(single.Get());
      words = guard.LookupDictionary(text_, exact_);
    } catch (const std::bad_alloc&) {
      // Running out of memory ends the whole look-up instead of counting as one dictionary's
      // failure.
      throw;
    } catch (...) {
      // A dictionary that cannot be opened (a damaged user dictionary) keeps
      // the others' answers; the look-up ends with its failure.
      if (SUCCEEDED(failed)) failed = HresultFromCurrentException();
      continue;
    }
    const bool user = style.IsUserDictionaryName(dictionary);
    for (const UDWordEntry& word : words) {
      // Any answer but S_OK stops at once, and S_FALSE then replaces a failure noted earlier.
      if (callback.LookupResult(MakeEntry(word, dictionary, user, plural_).Get()) != S_OK)
        return S_FALSE;
    }
  }
  // The first failure is kept: if the second and third of three dictionaries fail, the first one's
  // entries are delivered and the second's code is returned.
  return failed;
}

}  // namespace pellam::engine::dictionary
