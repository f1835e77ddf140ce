/*
 * Translates texts and looks up words through an engine found by language pair.
 * SetEnginePairAndPrefs comes first: it stores the pair and style, and the next call that needs an
 * engine starts one through StartEngine and keeps it. SyncTranslate passes the text on to that
 * engine; LookupWords cuts out one word, asks the dictionary interface that Browsing finds and
 * waits in a LookupCollector for the entries. With an empty pair, both answer success with
 * nothing.
 */
#include "standins/browser_tools/xlate_helper_object.h"

#include <cctype>
#include <mutex>

#include "interfaces/engine_locator.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/memory_stream.h"
#include "platform/sys/event.h"
#include "standins/locator/locator_client.h"

namespace pellam::standins {
namespace {

// Where the suite keeps the user's style records, one key per engine.
constexpr std::u16string_view kStylesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\CommonPreferences\\Translation Engine\\";

// `iid` must be the id of I, because the pointer comes back untyped and is cast. The null check
// catches a call that succeeded but left its object empty.
template <typename I>
ComPtr<I> Ask(IUnknown* object, REFIID iid) {
  if (!object) throw HresultException(E_POINTER);
  ComPtr<I> face;
  ThrowIfFailed(object->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf())));
  return face;
}

// How long a look-up may take before the helper gives up on the engine.
constexpr DWORD kLookupLimitMs = 60000;

// Collects the entries of one look-up until its final null entry.
class LookupCollector final
    : public ComObject<LookupCollector, DispatchImpl<IDictionaryBrowsingLookupResultCallback>> {
 public:
  struct Entry {
    std::u16string headword, translation, part_of_speech;
  };

  // A null item ends the look-up. An item of another kind is passed over and still answered with
  // S_OK.
  HRESULT LookupResult(IDispatch* item) override {
    if (!item) {
      done_.Set();
      return S_OK;
    }
    ComPtr<IDictionaryLookupResultEntry> entry;
    if (SUCCEEDED(item->QueryInterface(IID_IDictionaryLookupResultEntry,
                                       reinterpret_cast<void**>(entry.GetAddressOf())))) {
      Entry seen;
      Variant list;
      // A property that cannot be read leaves its field empty, so the entry still takes its place
      // in all three result lists.
      if (SUCCEEDED(entry->get_SourceInflection(Bstr(u"Singular").Get(), list.Receive()))) {
        seen.headword = FirstOf(*list);
      }
      if (SUCCEEDED(entry->get_TranslationInflection(Bstr(u"Base Form").Get(), list.Receive()))) {
        seen.translation = FirstOf(*list);
      }
      Bstr text;
      if (SUCCEEDED(entry->get_SourcePartOfSpeech(text.Receive()))) {
        seen.part_of_speech = text.view();
      }
      std::lock_guard lock(mu_);
      entries_.push_back(std::move(seen));
    }
    return S_OK;
  }

  // The entries, once the look-up has ended; RPC_E_TIMEOUT when it does not.
  std::vector<Entry> Wait() {
    // The manual event stays set, so an end that came before this wait still counts.
    if (!done_.Wait(kLookupLimitMs)) throw HresultException(RPC_E_TIMEOUT);
    std::lock_guard lock(mu_);
    return entries_;
  }

 private:
  // Of several forms the first stands for the entry; an empty list gives an empty string.
  static std::u16string FirstOf(const VARIANT& list) {
    const std::vector<std::u16string> items = VariantToWStringVector(list);
    return items.empty() ? std::u16string() : items.front();
  }

  Event done_{Event::Kind::kManual};
  std::mutex mu_;
  std::vector<Entry> entries_;
};

// Where the word at `start` ends: at the next blank or ASCII punctuation.
std::size_t WordEnd(std::u16string_view text, std::size_t start) {
  // In "red apple, pie" the word at 4 ends at 9, the comma. From 3, a blank, the end is 3 itself,
  // which LookupWords takes as no word.
  std::size_t end = start;
  while (end < text.size()) {
    const char16_t c = text[end];
    // std::ispunct is defined for unsigned char values, hence the ASCII test before it. An
    // apostrophe or hyphen also ends a word, so "don't" gives "don"; punctuation outside ASCII
    // does not.
    if (c <= u' ' || c == u'\u3000' || (c < 0x80 && std::ispunct(static_cast<int>(c)))) break;
    ++end;
  }
  return end;
}

}  // namespace

XlateHelperObject::XlateHelperObject() {
  CoAddRefServerProcess();
}

XlateHelperObject::~XlateHelperObject() {
  CoReleaseServerProcess();
}

HRESULT XlateHelperObject::SetEnginePairAndPrefs(BSTR pair, BSTR style) {
  return GuardComCall({}, [&] {
    pair_ = BstrView(pair);
    style_ = BstrView(style);
    // The engine was started for the earlier pair and style, so it is dropped and the next use
    // starts another.
    engine_.reset();
    return S_OK;
  });
}

HRESULT XlateHelperObject::SyncTranslate(BSTR source, BSTR* translation) {
  if (!translation) return E_POINTER;
  *translation = nullptr;
  return GuardComCall({}, [&] {
    if (pair_.empty()) return S_OK;
    if (!engine_) StartEngine();
    return engine_->Translate(source, translation);
  });
}

// Null means the engine offers no dictionary look-up, which callers treat as no result; a failure
// to start the engine or read its preferences is thrown instead.
ComPtr<IDictionaryBrowsing_Lookup> XlateHelperObject::Browsing() {
  if (!engine_) StartEngine();
  ComPtr<IDictionaryBrowsingFinder> finder;
  if (FAILED(engine_->QueryInterface(IID_IDictionaryBrowsingFinder,
                                     reinterpret_cast<void**>(finder.GetAddressOf())))) {
    return nullptr;
  }
  ComPtr<IDispatch> preferences;
  ThrowIfFailed(engine_->get_Preferences(preferences.GetAddressOf()));
  ComPtr<IDispatch> browsing;
  if (FAILED(finder->GetDictionaryBrowsingInterface(preferences.Get(), browsing.GetAddressOf())) ||
      !browsing) {
    return nullptr;
  }
  ComPtr<IDictionaryBrowsing_Lookup> lookup;
  (void)browsing->QueryInterface(IID_IDictionaryBrowsing_Lookup,
                                 reinterpret_cast<void**>(lookup.GetAddressOf()));
  return lookup;
}

HRESULT XlateHelperObject::LookupWords(BSTR text, LONG start, LONG, LONG max_entries,
                                       VARIANT* headwords, VARIANT* translations,
                                       VARIANT* parts_of_speech, LONG* length) {
  if (!headwords || !translations || !parts_of_speech || !length) return E_POINTER;
  // The results are set empty before the arguments are checked, so after an error the caller can
  // still clear them.
  VariantInit(headwords);
  VariantInit(translations);
  VariantInit(parts_of_speech);
  *length = 0;
  return GuardComCall({}, [&] {
    const std::u16string_view source = BstrView(text);
    // A start equal to the length is allowed and finds no word. The sign is tested first, so the
    // cast cannot turn a negative start into a huge one.
    if (start < 0 || static_cast<std::size_t>(start) > source.size()) return E_INVALIDARG;
    if (pair_.empty()) return S_OK;
    const std::size_t end = WordEnd(source, static_cast<std::size_t>(start));
    if (end == static_cast<std::size_t>(start)) return S_OK;
    ComPtr<IDictionaryBrowsing_Lookup> lookup = Browsing();
    if (!lookup) return S_OK;
    auto collector = MakeComObject<LookupCollector>();
    const Bstr word(source.substr(static_cast<std::size_t>(start), end - start));
    ThrowIfFailed(lookup->Lookup(word.Get(), Bstr(u"SourceText").Get(), Bstr(u"ExactMatch").Get(),
                                 Bstr(u"AnyPOS").Get(), collector.Get()));
    std::vector<LookupCollector::Entry> entries = collector->Wait();
    // A limit of 0 or below means no limit.
    if (max_entries > 0 && entries.size() > static_cast<std::size_t>(max_entries)) {
      entries.resize(static_cast<std::size_t>(max_entries));
    }
    std::vector<std::u16string> words, meanings, parts;
    for (LookupCollector::Entry& entry : entries) {
      words.push_back(std::move(entry.headword));
      meanings.push_back(std::move(entry.translation));
      parts.push_back(std::move(entry.part_of_speech));
    }
    // The three arrays run in step: one index names one entry in each. The length returned is that
    // of the word looked up, 5 for "apple", not the number of entries.
    WStringVectorToVariantArray(words, headwords);
    WStringVectorToVariantArray(meanings, translations);
    WStringVectorToVariantArray(parts, parts_of_speech);
    *length = static_cast<LONG>(end - static_cast<std::size_t>(start));
    return S_OK;
  });
}

HRESULT XlateHelperObject::LookupStringWithEngineAndPrefs(BSTR pair, BSTR style, BSTR, LONG, BSTR,
                                                          BSTR, LONG* supported) {
  if (!supported) return E_POINTER;
  *supported = 0;
  return GuardComCall({}, [&] {
    // The given pair and style stay in force for later calls, and the engine that Browsing starts
    // is kept too. The unnamed arguments are not read: the answer tells whether this engine has a
    // dictionary interface.
    ThrowIfFailed(SetEnginePairAndPrefs(pair, style));
    *supported = Browsing() ? 1 : 0;
    return S_OK;
  });
}

// Goes from the pair to the first engine name, then to its specification and the running engine,
// and applies the stored style at the end. A pair without an engine raises REGDB_E_CLASSNOTREG.
void XlateHelperObject::StartEngine() {
  ComPtr<ITranslationEngineLocator> locator = CreateEngineLocator();
  Variant names;
  ThrowIfFailed(locator->GetEngineNames(Bstr(pair_).Get(), 1, names.Receive()));
  const std::vector<std::u16string> engines = VariantToWStringVector(*names);
  if (engines.empty()) throw HresultException(REGDB_E_CLASSNOTREG);
  ComPtr<IDispatch> found;
  ThrowIfFailed(locator->GetEngineSpecification(Bstr(engines.front()).Get(), found.GetAddressOf()));
  auto specification =
      Ask<ITranslationEngineSpecification>(found.Get(), IID_ITranslationEngineSpecification);
  ComPtr<IDispatch> started;
  ThrowIfFailed(specification->GetRemoteTranslationEngine(started.GetAddressOf()));
  auto engine = Ask<ITranslationEngine3>(started.Get(), IID_ITranslationEngine3);
  if (!style_.empty()) {
    Bstr full_name;
    ThrowIfFailed(specification->get_FullName(full_name.Receive()));
    const std::optional<RegKey> key = RegKey::Open(
        HKEY_CURRENT_USER, std::u16string(kStylesKey) + std::u16string(full_name.view()));
    const std::optional<std::vector<BYTE>> record = key ? key->ReadBinary(style_) : std::nullopt;
    // A style that is not stored translates with the engine's own defaults.
    if (record) {
      ComPtr<IDispatch> preferences;
      ThrowIfFailed(engine->GetDefaultPreferences(preferences.GetAddressOf()));
      ComPtr<IStream> stream;
      ThrowIfFailed(CreateMemoryStream(*record, stream.GetAddressOf()));
      // The record is loaded into a preferences object that the engine itself supplied, which then
      // goes back to it.
      ThrowIfFailed(Ask<IPersistStream>(preferences.Get(), IID_IPersistStream)->Load(stream.Get()));
      ThrowIfFailed(engine->put_Preferences(preferences.Get()));
    }
  }
  // Set last, so a failure on the way leaves engine_ empty and the next call starts over.
  engine_ = std::move(engine);
}

}  // namespace pellam::standins
