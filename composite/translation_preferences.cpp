/*
 * Implements a composite style by combining a locked table of its own with calls into the two
 * legs' preferences objects, which are known only as IDispatch and queried for a usable interface
 * on each call. Methods that need the table and the legs copy or change the table under the lock,
 * release it, and then call the legs, input before output. Failures inside travel as exceptions,
 * and GuardComCall turns them into HRESULTs at the interface. Both Save overloads meet in
 * SaveRecord, and the storage Load ends in the stream Load, so there is one saved layout.
 * TotalChangeCount ties the three parts together for the dirty state.
 */
#include "composite/translation_preferences.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/style/style_record.h"
#include "composite/language_pair.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/storage/storage_error.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::composite {
namespace {

constexpr const char16_t* kContentsStream = u"CONTENTS";
// STGM_CREATE replaces a stream of the same name, so saving again into the same storage does not
// fail on the existing one. Structured storage requires exclusive sharing for streams opened
// within a storage.
constexpr DWORD kCreateContents = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kOpenContents = STGM_SHARE_EXCLUSIVE | STGM_READ;
// What GetSizeMax answers at least.
constexpr ULONGLONG kSizeEstimate = 10240;
constexpr GuardCodes kReadFault{STG_E_READFAULT};
constexpr GuardCodes kWriteFault{STG_E_WRITEFAULT};

// The comparison is exact and case-sensitive, so it relies on pair names in the form that
// MakePairName gives.
bool IsEnglishJapanese(std::u16string_view pair) {
  return pair == u"English to Japanese" || pair == u"Japanese to English";
}

// Markup switches that both legs must see as the composite style has them.
bool IsMarkupSwitch(std::u16string_view name) {
  return name == u"SGML" || name == u"HTML";
}

// Runs `call` on a preferences object through the older interface when it
// has it, else the newer one (the members used here sit at the same slots);
// E_NOINTERFACE when it has neither.
template <typename Call>
HRESULT OnPreferences(IDispatch* preferences, Call&& call) {
  // Holds a reference for the length of the call. A null pointer skips both branches and ends in
  // E_NOINTERFACE. Since `call` is compiled for both interface types, callers pass lambdas with an
  // `auto*` parameter.
  ComPtr<IDispatch> object(preferences);
  if (ComPtr<ITranslationPreferences> older; object && SUCCEEDED(object.As(&older))) {
    return call(older.Get());
  }
  if (ComPtr<ITranslationPreferences2> newer; object && SUCCEEDED(object.As(&newer))) {
    return call(newer.Get());
  }
  return E_NOINTERFACE;
}

// `missing` lets each caller choose the code for a leg that cannot persist itself: a read fault
// when loading, a write fault when saving, E_NOINTERFACE when sizing.
ComPtr<IPersistStream> PersistOf(IDispatch* leg, HRESULT missing) {
  ComPtr<IPersistStream> persist;
  if (FAILED(ComPtr<IDispatch>(leg).As(&persist))) throw HresultException(missing);
  return persist;
}

HRESULT BstrArray(const std::vector<std::u16string>& texts, VARIANT* out) {
  if (!out) return E_POINTER;
  WStringVectorToBstrArray(texts, out);
  return S_OK;
}

// The names of a tag list: an array of BSTRs or of VARIANTs holding BSTRs.
std::vector<std::u16string> TagNames(const VARIANT& tags) {
  if (!(tags.vt & VT_ARRAY) || !tags.parray) throw HresultException(E_INVALIDARG);
  // Removing the array flag leaves the element type: 0x2008 becomes 8, VT_BSTR, and 0x200C becomes
  // 12, VT_VARIANT. A VT_BYREF flag stays in and so fails the next test.
  const VARTYPE element = tags.vt & ~VT_ARRAY;
  if (element != VT_BSTR && element != VT_VARIANT) throw HresultException(DISP_E_BADVARTYPE);
  SafeArrayDataLock data(tags.parray);
  ThrowIfFailed(data.hr());
  // The names are copied out while the array data is locked, so the result stays valid after the
  // lock ends and the array is destroyed.
  std::vector<std::u16string> names;
  if (element == VT_BSTR) {
    for (BSTR name : data.Elements<BSTR>()) names.emplace_back(BstrView(name));
    return names;
  }
  for (const VARIANT& name : data.Elements<VARIANT>()) {
    // One element of another type fails the whole list; no partial list is returned.
    if (name.vt != VT_BSTR) throw HresultException(DISP_E_BADVARTYPE);
    names.emplace_back(BstrView(name.bstrVal));
  }
  return names;
}

// Adds the reference that the caller must release. `object` is not checked, because the
// constructor has already refused null legs.
HRESULT OutObject(IDispatch* object, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = object;
  object->AddRef();
  return S_OK;
}

// Shared answer of the dictionary name tests that accept no name: the call succeeds and the result
// is 0.
HRESULT NoName(LONG* valid) {
  if (!valid) return E_POINTER;
  *valid = 0;
  return S_OK;
}

// One leg of a new composite style: the engine's pair and default style.
void LegOfEngine(IDispatch* engine, std::u16string& pair, ComPtr<IDispatch>& preferences) {
  ComPtr<ITranslationEngine3> typed;
  if (!engine || FAILED(ComPtr<IDispatch>(engine).As(&typed))) {
    throw HresultException(E_NOINTERFACE);
  }
  ComPtr<IDispatch> described;
  ThrowIfFailed(typed->get_TranslationEngineSpecification(described.GetAddressOf()));
  ComPtr<ITranslationEngineSpecification> specification;
  // A successful call may still have left the pointer null, so success and pointer are tested
  // apart.
  if (!described || FAILED(described.As(&specification))) throw HresultException(E_NOINTERFACE);
  Bstr source, target;
  ThrowIfFailed(specification->get_SourceLanguage(source.Receive()));
  ThrowIfFailed(specification->get_TargetLanguage(target.Receive()));
  // The name comes from the engine's own description, not from the caller: "Japanese" and
  // "English" give "Japanese to English", which is the form get_Preference later matches to choose
  // a leg.
  pair = MakePairName(source.view(), target.view());
  ThrowIfFailed(typed->GetDefaultPreferences(preferences.GetAddressOf()));
  // Without this test a missing style would surface later as the constructor's E_INVALIDARG
  // instead of E_NOINTERFACE.
  if (!preferences) throw HresultException(E_NOINTERFACE);
}

}  // namespace

TranslationPreferences::TranslationPreferences(Legs legs) : legs_(std::move(legs)) {
  // Tests the member, since the parameter has been moved from. The rest of the class relies on
  // both legs being non-null, and because legs_ is const it is read without the lock.
  if (!legs_.input || !legs_.output) throw HresultException(E_INVALIDARG);
}

// Both legs are resolved before the object is made, so a failure leaves nothing half built.
// Failures leave as exceptions, so a COM method calling this needs its own guard.
ComPtr<TranslationPreferences> TranslationPreferences::ForEngines(std::u16string composite_pair,
                                                                  IDispatch* input_engine,
                                                                  IDispatch* output_engine) {
  Legs legs;
  legs.composite_pair = std::move(composite_pair);
  LegOfEngine(input_engine, legs.input_pair, legs.input);
  LegOfEngine(output_engine, legs.output_pair, legs.output);
  return MakeComObject<TranslationPreferences>(std::move(legs));
}

HRESULT TranslationPreferences::QueryInterface(REFIID iid, void** out) {
  // IPersist is a base of both persistence interfaces here, so GetClassID remains reachable
  // through IPersistStream or IPersistStorage. A null `out` is left to the base class.
  if (out && iid == IID_IPersist) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return ComObject::QueryInterface(iid, out);
}

HRESULT TranslationPreferences::get_Preference(BSTR name, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  return GuardComCall({}, [&] {
    // For "Japanese to Korean" by way of English, the input pair "Japanese to English" matches and
    // the input leg answers. The leg's result is then final: a name it does not know is not looked
    // up in the own table.
    IDispatch* leg = IsEnglishJapanese(legs_.input_pair)    ? legs_.input.Get()
                     : IsEnglishJapanese(legs_.output_pair) ? legs_.output.Get()
                                                            : nullptr;
    if (leg) return OnPreferences(leg, [&](auto* p) { return p->get_Preference(name, value); });
    // The value is copied out under the lock, and the BSTR is made after the lock is released. An
    // absent name gives E_INVALIDARG with the out pointer still null.
    std::optional<std::u16string> found;
    {
      std::lock_guard guard(lock_);
      found = own_.Get(BstrView(name));
    }
    return found ? AnswerBstr(*found, value) : E_INVALIDARG;
  });
}

HRESULT TranslationPreferences::put_Preference(BSTR name, BSTR value) {
  return GuardComCall({}, [&] {
    {
      std::lock_guard guard(lock_);
      own_.Put(BstrView(name), BstrView(value));
    }
    // The own table has already changed at this point; a leg's failure is reported to the caller
    // but does not undo that change.
    if (IsMarkupSwitch(BstrView(name))) {
      for (IDispatch* leg : {legs_.input.Get(), legs_.output.Get()}) {
        ThrowIfFailed(OnPreferences(leg, [&](auto* p) { return p->put_Preference(name, value); }));
      }
    }
    return S_OK;
  });
}

HRESULT TranslationPreferences::ClearPreference(BSTR name) {
  return GuardComCall({}, [&] {
    {
      std::lock_guard guard(lock_);
      // A name that the own table cannot clear ends the call here, before either leg is asked,
      // even for the markup switches.
      if (!own_.Clear(BstrView(name))) return E_INVALIDARG;
    }
    if (IsMarkupSwitch(BstrView(name))) {
      for (IDispatch* leg : {legs_.input.Get(), legs_.output.Get()}) {
        ThrowIfFailed(OnPreferences(leg, [&](auto* p) { return p->ClearPreference(name); }));
      }
    }
    return S_OK;
  });
}

HRESULT TranslationPreferences::ClearAllPreferences() {
  return GuardComCall({}, [&] {
    {
      std::lock_guard guard(lock_);
      // An empty own table ends the call before the legs are reached. Otherwise both legs are
      // cleared of all their preferences, not just of the markup switches.
      if (own_.entries().empty()) return S_OK;
      own_.ClearAll();
    }
    for (IDispatch* leg : {legs_.input.Get(), legs_.output.Get()}) {
      ThrowIfFailed(OnPreferences(leg, [&](auto* p) { return p->ClearAllPreferences(); }));
    }
    return S_OK;
  });
}

HRESULT TranslationPreferences::get_PreferenceTags(VARIANT* names) {
  return GuardComCall({}, [&] {
    std::vector<std::u16string> snapshot;
    {
      std::lock_guard guard(lock_);
      // Lists the own table's names only; names known just to a leg have to be asked of that leg's
      // object.
      snapshot = own_.Names();
    }
    return BstrArray(snapshot, names);
  });
}

// Takes the lock itself, and std::mutex is not recursive, so a caller must not hold lock_. With 3
// own changes and legs at 2 and 4 the total is 9. The sum is unsigned and may wrap, which is why
// it is only compared for equality.
UINT TranslationPreferences::TotalChangeCount() {
  UINT total = 0;
  {
    std::lock_guard guard(lock_);
    total = own_.change_count();
  }
  for (IDispatch* leg : {legs_.input.Get(), legs_.output.Get()}) {
    UINT count = 0;
    ThrowIfFailed(OnPreferences(leg, [&](auto* p) { return p->get_ChangeCount(&count); }));
    total += count;
  }
  return total;
}

HRESULT TranslationPreferences::get_ChangeCount(UINT* change_count) {
  if (!change_count) return E_POINTER;
  // The total is complete before the out value is written, so a failing leg leaves the caller's
  // variable untouched.
  return GuardComCall({}, [&] {
    *change_count = TotalChangeCount();
    return S_OK;
  });
}

HRESULT TranslationPreferences::IncrementChangeCount() {
  std::lock_guard guard(lock_);
  own_.IncrementChangeCount();
  return S_OK;
}

HRESULT TranslationPreferences::Clone(IDispatch** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  return GuardComCall({}, [&] {
    // The legs are cloned rather than shared, since otherwise a markup switch put on the copy
    // would also change this object's legs. Should a leg's Clone succeed without giving an object,
    // the constructor below raises E_INVALIDARG.
    Legs legs{legs_.composite_pair, legs_.input_pair, legs_.output_pair, nullptr, nullptr};
    ThrowIfFailed(OnPreferences(legs_.output.Get(),
                                [&](auto* p) { return p->Clone(legs.output.GetAddressOf()); }));
    ThrowIfFailed(OnPreferences(legs_.input.Get(),
                                [&](auto* p) { return p->Clone(legs.input.GetAddressOf()); }));
    auto clone = MakeComObject<TranslationPreferences>(std::move(legs));
    PreferenceTable::Entries entries;
    {
      std::lock_guard guard(lock_);
      entries = own_.entries();
    }
    // Going through put_Preference also writes the markup switches into the cloned legs. The
    // copy's remembered count starts at 0 and is not taken from this object.
    for (const auto& [name, value] : entries) {
      ThrowIfFailed(clone->put_Preference(Bstr(name).Get(), Bstr(value).Get()));
    }
    *copy = static_cast<ITranslationPreferences2*>(clone.Get());
    (*copy)->AddRef();
    return S_OK;
  });
}

// Merges in two stages: first the source's listed names into this object, then each of the
// source's legs into the matching leg here. No lock is held across the calls to the source;
// put_Preference takes it for each entry.
HRESULT TranslationPreferences::MergeInPreferences(IDispatch* source) {
  if (!source) return E_INVALIDARG;
  return GuardComCall({}, [&] {
    Variant tags;
    ThrowIfFailed(
        OnPreferences(source, [&](auto* p) { return p->get_PreferenceTags(tags.Receive()); }));
    // TagNames checks and converts the full list before the loop starts, so a malformed list
    // changes nothing here.
    for (const std::u16string& name : TagNames(*tags)) {
      Bstr bstr_name(name), value;
      ThrowIfFailed(OnPreferences(
          source, [&](auto* p) { return p->get_Preference(bstr_name.Get(), value.Receive()); }));
      ThrowIfFailed(put_Preference(bstr_name.Get(), value.Get()));
    }
    ComPtr<ICompositeTranslationPreferences> composite;
    // The second stage needs the source's two legs. A source that is not composite gets
    // E_NOINTERFACE at this point, with its listed names already merged.
    if (FAILED(ComPtr<IDispatch>(source).As(&composite))) return E_NOINTERFACE;
    ComPtr<IDispatch> input, output;
    ThrowIfFailed(composite->get_InputEnginePrefsObject(input.GetAddressOf()));
    ThrowIfFailed(composite->get_OutputEnginePrefsObject(output.GetAddressOf()));
    // Legs are matched by position, input to input and output to output; the language pairs are
    // not compared.
    ThrowIfFailed(OnPreferences(legs_.input.Get(),
                                [&](auto* p) { return p->MergeInPreferences(input.Get()); }));
    ThrowIfFailed(OnPreferences(legs_.output.Get(),
                                [&](auto* p) { return p->MergeInPreferences(output.Get()); }));
    return S_OK;
  });
}

HRESULT TranslationPreferences::Validate(IDispatch* error_interface) {
  return GuardComCall({}, [&] {
    // The first failing leg ends the loop, so after a failure of the input leg the output leg is
    // not validated. The own table takes no part.
    for (IDispatch* leg : {legs_.input.Get(), legs_.output.Get()}) {
      ThrowIfFailed(OnPreferences(leg, [&](auto* p) { return p->Validate(error_interface); }));
    }
    return S_OK;
  });
}

// A composite style names no dictionaries of its own.
HRESULT TranslationPreferences::ValidateDictionary(BSTR, IDispatch*) {
  return E_FAIL;
}

HRESULT TranslationPreferences::get_DictionarySuffixes(VARIANT* suffixes) {
  return GuardComCall({}, [&] { return BstrArray({}, suffixes); });
}

HRESULT TranslationPreferences::IsSystemDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

HRESULT TranslationPreferences::IsTechnicalDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

HRESULT TranslationPreferences::IsUserDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

HRESULT TranslationPreferences::IsTMADictionaryName(BSTR name, LONG* valid) {
  if (!valid) return E_POINTER;
  return GuardComCall({}, [&] {
    // Only the text after the last dot of the file name counts, and no file is opened:
    // "user.zdmej" gives 1 and "user.zdmej.bak" gives 0. A bare ".ZDMEJ" gives 0 too, because
    // std::filesystem treats a leading dot as part of the name, not as an extension.
    const std::string extension =
        std::filesystem::path(ToUtf8(BstrView(name))).extension().string();
    *valid =
        EqualsIgnoreAsciiCase(extension, ".ZDMEJ") || EqualsIgnoreAsciiCase(extension, ".ZDMJE")
            ? 1
            : 0;
    return S_OK;
  });
}

HRESULT TranslationPreferences::IsSEFDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

HRESULT TranslationPreferences::IsPreEditDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

HRESULT TranslationPreferences::IsPostEditDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

HRESULT TranslationPreferences::get_InputEnginePrefsObject(IDispatch** prefs) {
  // Hands out the live leg, not a copy, so changes made through it show in this object's change
  // count and dirty state.
  return OutObject(legs_.input.Get(), prefs);
}

HRESULT TranslationPreferences::get_OutputEnginePrefsObject(IDispatch** prefs) {
  return OutObject(legs_.output.Get(), prefs);
}

HRESULT TranslationPreferences::get_CompositeLanguagePair(BSTR* pair) {
  return AnswerBstr(legs_.composite_pair, pair);
}

HRESULT TranslationPreferences::get_InputEngineLanguagePair(BSTR* pair) {
  return AnswerBstr(legs_.input_pair, pair);
}

HRESULT TranslationPreferences::get_OutputEngineLanguagePair(BSTR* pair) {
  return AnswerBstr(legs_.output_pair, pair);
}

HRESULT TranslationPreferences::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_TranslationPreferences;
  return S_OK;
}

HRESULT TranslationPreferences::IsDirty() {
  return GuardComCall({}, [&] {
    // The total is fetched before locking because TotalChangeCount takes the same lock. If 9 was
    // remembered and a leg has changed once since, 10 differs from 9 and the answer is S_OK,
    // meaning dirty.
    const UINT total = TotalChangeCount();
    std::lock_guard guard(lock_);
    return total == saved_change_count_ ? S_FALSE : S_OK;
  });
}

HRESULT TranslationPreferences::Load(IStream* stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  return GuardComCall(kReadFault, [&] {
    // The record is read into a local and moved into the table only after both legs have loaded.
    // The legs have no such staging: if the output leg fails, the input leg has already loaded its
    // part.
    PreferenceTable::Entries entries = StyleRecord::Read(stream);
    for (IDispatch* leg : {legs_.input.Get(), legs_.output.Get()}) {
      // Each leg starts reading where the previous part stopped. No lengths or separators are
      // written between the parts here, so the order must match SaveRecord and each leg must
      // consume just what it saved.
      ThrowIfFailed(PersistOf(leg, STG_E_READFAULT)->Load(stream));
    }
    std::lock_guard guard(lock_);
    own_.Replace(std::move(entries));
    return S_OK;
  });
}

// Writes the layout that the stream Load expects. It raises failures, so both callers run it
// inside GuardComCall.
void TranslationPreferences::SaveRecord(IStream* stream, bool clear_dirty) {
  PreferenceTable::Entries entries;
  {
    std::lock_guard guard(lock_);
    entries = own_.entries();
  }
  StyleRecord::Write(entries, stream);
  for (IDispatch* leg : {legs_.input.Get(), legs_.output.Get()}) {
    ThrowIfFailed(PersistOf(leg, STG_E_WRITEFAULT)->Save(stream, clear_dirty));
  }
  // Reached only when all three parts were written; an earlier failure leaves the remembered count
  // as it was. The total is taken after the legs' saves, so it includes whatever those did to
  // their counts.
  if (clear_dirty) {
    const UINT total = TotalChangeCount();
    std::lock_guard guard(lock_);
    saved_change_count_ = total;
  }
}

HRESULT TranslationPreferences::Save(IStream* stream, BOOL clear_dirty) {
  if (!stream) return STG_E_INVALIDPOINTER;
  return GuardComCall(kWriteFault, [&] {
    SaveRecord(stream, clear_dirty != FALSE);
    return S_OK;
  });
}

HRESULT TranslationPreferences::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return STG_E_INVALIDPOINTER;
  return GuardComCall({}, [&] {
    ULONGLONG total = 0;
    {
      std::lock_guard guard(lock_);
      total = StyleRecord::EncodedSize(own_.entries());
    }
    for (IDispatch* leg : {legs_.input.Get(), legs_.output.Get()}) {
      ULARGE_INTEGER part{};
      ThrowIfFailed(PersistOf(leg, E_NOINTERFACE)->GetSizeMax(&part));
      total += part.QuadPart;
    }
    // Parts of 200, 300 and 500 bytes sum to 1000 and are answered as 10240, while a sum of 12000
    // is answered as it is.
    size->QuadPart = std::max(total, kSizeEstimate);
    return S_OK;
  });
}

HRESULT TranslationPreferences::InitNew(IStorage* storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  return GuardComCall({}, [&] {
    ComPtr<IStream> contents;
    ThrowIfFailed(
        storage->CreateStream(kContentsStream, kCreateContents, 0, 0, contents.GetAddressOf()));
    // The stream stays empty until a Save. Taking the current total as the remembered one makes
    // the object clean, whatever the own table and the legs already hold.
    const UINT total = TotalChangeCount();
    std::lock_guard guard(lock_);
    saved_change_count_ = total;
    return S_OK;
  });
}

HRESULT TranslationPreferences::Load(IStorage* storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  ComPtr<IStream> contents;
  const HRESULT hr =
      storage->OpenStream(kContentsStream, nullptr, kOpenContents, 0, contents.GetAddressOf());
  // A failed open is returned unchanged, for instance when the storage has no such stream; read
  // faults come only from the stream Load, which has its own guard.
  if (FAILED(hr)) return hr;
  return Load(contents.Get());
}

HRESULT TranslationPreferences::Save(IStorage* storage, BOOL) {
  if (!storage) return STG_E_INVALIDPOINTER;
  return GuardComCall(kWriteFault, [&] {
    ComPtr<IStream> contents;
    ThrowIfFailed(
        storage->CreateStream(kContentsStream, kCreateContents, 0, 0, contents.GetAddressOf()));
    // The dirty state is reset here, as soon as the record is written, and not in SaveCompleted.
    // The flag saying whether this is the storage loaded from is ignored, since the whole record
    // is written each time.
    SaveRecord(contents.Get(), true);
    return S_OK;
  });
}

HRESULT TranslationPreferences::SaveCompleted(IStorage*) {
  return S_OK;
}

// There is nothing to let go of: InitNew, Load and Save use the storage only during the call and
// keep no pointer to it or to its stream.
HRESULT TranslationPreferences::HandsOffStorage() {
  return S_OK;
}

}  // namespace pellam::composite
