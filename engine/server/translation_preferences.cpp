/*
 * Keeps a translation style as a table of named text values and serves it to COM callers, who can
 * read, change, copy, merge, check, save and load it. Most calls follow one path: check the out
 * pointer, copy what is needed from the table under `lock_`, release the lock, then build the
 * answer or call another object. Changes made through Put, Load and the Clear methods take the
 * same lock. The storage methods open the contents stream and hand it to the stream methods. C++
 * exceptions from the guarded bodies become HRESULTs.
 */
#include "engine/server/translation_preferences.h"

#include <new>
#include <utility>
#include <vector>

#include "common/errors/exception_report.h"
#include "common/errors/translation_error_helper.h"
#include "common/style/preferences_accessor.h"
#include "common/style/style_record.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/storage/storage_error.h"

namespace pellam::engine {

namespace {

// STGM_CREATE replaces a stream of the same name; without it a second save into one storage would
// fail because the stream is already there. Exclusive sharing is the mode compound-file storages
// require for streams.
constexpr DWORD kCreateContents = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kOpenContents = STGM_SHARE_EXCLUSIVE | STGM_READ;

// Validate gives this preference the value "1" when it finds it empty.
constexpr std::u16string_view kEMailPrefixes = u"HandleInputEMailPrefixes";

// A zero-based VT_ARRAY | VT_BSTR of `texts` into `out`; E_OUTOFMEMORY when
// the array cannot be made.
HRESULT BstrArray(const std::vector<std::u16string>& texts, VARIANT* out) {
  if (!out) return E_POINTER;
  return GuardComCall({}, [&] {
    WStringVectorToBstrArray(texts, out);
    return S_OK;
  });
}

// Answers the name tests that no name can pass. The call succeeds with 0, so a caller sees "no"
// and not an error.
HRESULT NoName(LONG* valid) {
  if (!valid) return E_POINTER;
  *valid = 0;
  return S_OK;
}

}  // namespace

// Works through the dispatch pointer alone. The dictionary list goes in first, so a default value
// stored under the same name would replace it.
void WriteDefaultStyle(const EngineProfile& profile, IDispatch* preferences) {
  PreferencesAccessor accessor(preferences);
  accessor.SetDictionaryList(std::vector<std::u16string>(profile.default_dictionaries.begin(),
                                                         profile.default_dictionaries.end()));
  for (const StyleValue& value : profile.default_values) {
    accessor.SetPreference(value.name, value.value);
  }
}

// `profile_` is a reference, so the profile must outlive the object. `display_names_` is built
// from the member `program_folder_`, because the parameter has been moved from by then; this
// relies on the header declaring `program_folder_` before `display_names_`.
TranslationPreferences::TranslationPreferences(const EngineProfile& profile,
                                               std::filesystem::path program_folder)
    : profile_(profile),
      names_(profile.pair.pair_suffix),
      program_folder_(std::move(program_folder)),
      display_names_(profile, program_folder_) {}

ComPtr<TranslationPreferences> TranslationPreferences::CreateDefault(
    const EngineProfile& profile, std::filesystem::path program_folder) {
  auto preferences = MakeComObject<TranslationPreferences>(profile, std::move(program_folder));
  // The cast selects which dispatch interface is passed, as the object also implements
  // IDictionaryNameInfo.
  WriteDefaultStyle(profile, static_cast<ITranslationPreferences2*>(preferences.Get()));
  return preferences;
}

// A request for IPersist gets a cleared out pointer and E_NOINTERFACE; everything else, a null
// `out` included, goes to the base class.
HRESULT TranslationPreferences::QueryInterface(REFIID iid, void** out) {
  if (out && iid == IID_IPersist) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return ComObject::QueryInterface(iid, out);
}

// Takes `lock_` itself, and std::mutex is not recursive: a caller that already holds the lock
// would deadlock.
void TranslationPreferences::Put(std::u16string_view name, std::u16string_view value) {
  std::lock_guard guard(lock_);
  table_.Put(name, value);
}

// --- ITranslationPreferences2 ---------------------------------------------

HRESULT TranslationPreferences::get_Preference(BSTR name, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  // A name the table lacks gives E_INVALIDARG, with `*value` left null. The text is copied out
  // under the lock so that the BSTR is made after its release.
  return GuardComCall(E_FAIL, [&] {
    std::optional<std::u16string> found;
    {
      std::lock_guard guard(lock_);
      found = table_.Get(BstrView(name));
    }
    return found ? AnswerBstr(*found, value) : E_INVALIDARG;
  });
}

HRESULT TranslationPreferences::put_Preference(BSTR name, BSTR value) {
  return GuardComCall(E_FAIL, [&] {
    Put(BstrView(name), BstrView(value));
    return S_OK;
  });
}

// Clearing a name for which the table reports nothing cleared is an error to the caller, unlike
// ClearAllPreferences, which succeeds on an empty table too.
HRESULT TranslationPreferences::ClearPreference(BSTR name) {
  std::lock_guard guard(lock_);
  return table_.Clear(BstrView(name)) ? S_OK : E_INVALIDARG;
}

HRESULT TranslationPreferences::ClearAllPreferences() {
  std::lock_guard guard(lock_);
  table_.ClearAll();
  return S_OK;
}

HRESULT TranslationPreferences::get_PreferenceTags(VARIANT* names) {
  return GuardComCall(E_FAIL, [&] {
    std::vector<std::u16string> snapshot;
    {
      std::lock_guard guard(lock_);
      snapshot = table_.Names();
    }
    // A null `names` is caught in BstrArray, which answers E_POINTER.
    return BstrArray(snapshot, names);
  });
}

HRESULT TranslationPreferences::get_ChangeCount(UINT* change_count) {
  if (!change_count) return E_POINTER;
  std::lock_guard guard(lock_);
  *change_count = table_.change_count();
  return S_OK;
}

HRESULT TranslationPreferences::IncrementChangeCount() {
  std::lock_guard guard(lock_);
  table_.IncrementChangeCount();
  return S_OK;
}

// The copy gets the entries but not the change count, which is never carried over. The caller owns
// the one reference added at the end; the local pointer's own reference goes when the body
// returns.
HRESULT TranslationPreferences::Clone(IDispatch** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  return GuardComCall(E_FAIL, [&] {
    auto clone = MakeComObject<TranslationPreferences>(profile_, program_folder_);
    PreferenceTable::Entries entries;
    {
      std::lock_guard guard(lock_);
      entries = table_.entries();
    }
    for (const auto& [name, value] : entries) clone->Put(name, value);
    *copy = static_cast<ITranslationPreferences2*>(clone.Get());
    (*copy)->AddRef();
    return S_OK;
  });
}

// Takes values only for names this style already has: with A and B here and B and C in the source,
// B is overwritten, A stays and C is not added.
HRESULT TranslationPreferences::MergeInPreferences(IDispatch* source) {
  if (!source) return E_INVALIDARG;
  ComPtr<ITranslationPreferences2> from;
  if (FAILED(source->QueryInterface(IID_ITranslationPreferences2,
                                    reinterpret_cast<void**>(from.GetAddressOf())))) {
    return E_INVALIDARG;
  }
  return GuardComCall(E_FAIL, [&] {
    std::vector<std::u16string> names;
    {
      std::lock_guard guard(lock_);
      // The names are copied and the lock released before the source is asked. Holding it would
      // deadlock when the source is this same object, whose get_Preference takes the same lock.
      names = table_.Names();
    }
    for (const auto& name : names) {
      Bstr value;
      // A name the source cannot give keeps its present value, and the merge goes on. A failure
      // later in the loop leaves the values merged so far in place.
      if (FAILED(from->get_Preference(Bstr(name).Get(), value.Receive()))) continue;
      Put(name, value.view());
    }
    return S_OK;
  });
}

// Can change the style as well as check it, through the e-mail prefix default. No lock is held
// here, since the accessor works through this object's own methods, which lock for themselves.
HRESULT TranslationPreferences::Validate(IDispatch* error_interface) {
  try {
    PreferencesAccessor accessor(static_cast<ITranslationPreferences2*>(this));
    if (accessor.GetPreference(kEMailPrefixes).empty())
      accessor.SetPreference(kEMailPrefixes, u"1");
    const std::vector<std::u16string> dictionaries = accessor.GetDictionaryList();
    for (const auto& name : dictionaries) {
      // The first name of no known kind ends the check: if the second and third of three names are
      // unknown, only the second is reported. An empty list passes.
      if (names_.Kind(name) != DictionaryKind::kNone) continue;
      try {
        const Variant argument(name);
        ITranslationErrorHelper(error_interface)
            .LogError(3, 2, argument.get(), nullptr, nullptr, nullptr, nullptr);
      } catch (...) {
        // The validation result stands whether or not the report arrived.
      }
      return E_FAIL;
    }
    return S_OK;
  } catch (...) {
    ReportCurrentException(error_interface);
    return E_FAIL;
  }
}

// Accepts a name of any known kind, TMA included, and reports nothing to the error interface.
HRESULT TranslationPreferences::ValidateDictionary(BSTR dictionary_name, IDispatch*) {
  return names_.Kind(BstrView(dictionary_name)) == DictionaryKind::kNone ? E_FAIL : S_OK;
}

HRESULT TranslationPreferences::get_DictionarySuffixes(VARIANT* suffixes) {
  // A pair without dictionaries has no suffixes to list.
  if (names_.system_suffix().empty()) {
    if (!suffixes) return E_POINTER;
    // The answer is an empty variant, not an array of no elements, so callers must test its type
    // before reading it as an array.
    VariantInit(suffixes);
    return S_OK;
  }
  // The order is fixed: system, technical, user. The TMA kind is not listed.
  return BstrArray(
      {std::u16string(names_.system_suffix()), std::u16string(names_.technical_suffix()),
       std::u16string(names_.user_suffix())},
      suffixes);
}

// Needs no lock because `names_` is const. An unknown name is a successful 0 here, whereas
// ValidateDictionary returns E_FAIL for it.
HRESULT TranslationPreferences::KindTest(BSTR name, LONG* valid, DictionaryKind kind) const {
  if (!valid) return E_POINTER;
  *valid = names_.Kind(BstrView(name)) == kind ? 1 : 0;
  return S_OK;
}

HRESULT TranslationPreferences::IsSystemDictionaryName(BSTR name, LONG* valid) {
  return KindTest(name, valid, DictionaryKind::kSystem);
}

HRESULT TranslationPreferences::IsTechnicalDictionaryName(BSTR name, LONG* valid) {
  return KindTest(name, valid, DictionaryKind::kTechnical);
}

HRESULT TranslationPreferences::IsUserDictionaryName(BSTR name, LONG* valid) {
  return KindTest(name, valid, DictionaryKind::kUser);
}

HRESULT TranslationPreferences::IsTMADictionaryName(BSTR name, LONG* valid) {
  return KindTest(name, valid, DictionaryKind::kTma);
}

// SEF, pre-edit and post-edit dictionaries have no suffix of their own here.
HRESULT TranslationPreferences::IsSEFDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

HRESULT TranslationPreferences::IsPreEditDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

HRESULT TranslationPreferences::IsPostEditDictionaryName(BSTR, LONG* valid) {
  return NoName(valid);
}

// --- IDictionaryNameInfo --------------------------------------------------

template <typename Body>
HRESULT TranslationPreferences::PrettyName(BSTR* pretty_name, Body&& body) {
  if (!pretty_name) return E_POINTER;
  *pretty_name = nullptr;
  // `body` runs under the lock because it uses the shared display-name caches, so it must not call
  // back into a method that locks. Only the finished name leaves the locked block.
  return GuardComCall(E_FAIL, [&] {
    std::u16string name;
    {
      std::lock_guard guard(lock_);
      name = body(display_names_);
    }
    return AnswerBstr(name, pretty_name);
  });
}

// The file argument is ignored: the system dictionary's name depends on the interface language
// alone.
HRESULT TranslationPreferences::GetPrettySystemDictName(BSTR, BSTR ui_language, BSTR* pretty_name) {
  return PrettyName(pretty_name,
                    [&](auto& names) { return names.SystemDictionary(BstrView(ui_language)); });
}

HRESULT TranslationPreferences::GetPrettyUserDictName(BSTR file, BSTR ui_language,
                                                      BSTR* pretty_name) {
  return PrettyName(pretty_name, [&](auto& names) {
    return names.UserDictionary(BstrView(file), BstrView(ui_language));
  });
}

HRESULT TranslationPreferences::GetPrettyUserTMAName(BSTR, BSTR ui_language, BSTR* pretty_name) {
  return PrettyName(pretty_name,
                    [&](auto& names) { return names.UserTmaFile(BstrView(ui_language)); });
}

HRESULT TranslationPreferences::GetPrettyTechDictName(BSTR file, BSTR ui_language,
                                                      BSTR* pretty_name) {
  return PrettyName(pretty_name, [&](auto& names) {
    return names.TechnicalDictionary(BstrView(file), BstrView(ui_language));
  });
}

// SEF, pre-edit and post-edit dictionaries share one lookup by file, and the interface language
// plays no part.
HRESULT TranslationPreferences::GetPrettySEFDictName(BSTR file, BSTR, BSTR* pretty_name) {
  return PrettyName(pretty_name,
                    [&](auto& names) { return names.OtherDictionary(BstrView(file)); });
}

HRESULT TranslationPreferences::GetPrettyPreDictName(BSTR file, BSTR, BSTR* pretty_name) {
  return PrettyName(pretty_name,
                    [&](auto& names) { return names.OtherDictionary(BstrView(file)); });
}

HRESULT TranslationPreferences::GetPrettyPostDictName(BSTR file, BSTR, BSTR* pretty_name) {
  return PrettyName(pretty_name,
                    [&](auto& names) { return names.OtherDictionary(BstrView(file)); });
}

// --- Persistence ----------------------------------------------------------

HRESULT TranslationPreferences::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = profile_.pair.preferences_clsid;
  return S_OK;
}

// S_FALSE is a success code, so callers must compare with S_OK; SUCCEEDED is true for both
// answers.
HRESULT TranslationPreferences::IsDirty() {
  std::lock_guard guard(lock_);
  return table_.dirty() ? S_OK : S_FALSE;
}

HRESULT TranslationPreferences::Load(IStream* stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  try {
    // The whole record is read before the lock is taken and the table touched, so a failed read
    // leaves the old style intact.
    PreferenceTable::Entries entries = StyleRecord::Read(stream);
    std::lock_guard guard(lock_);
    table_.Replace(std::move(entries));
    return S_OK;
  } catch (const StorageError& e) {
    return e.hr();
  } catch (...) {
    return STG_E_READFAULT;
  }
}

HRESULT TranslationPreferences::Save(IStream* stream, BOOL clear_dirty) {
  return SaveRecord(stream, clear_dirty, E_FAIL);
}

// Both Save methods end here. A StorageError keeps its own code; `other_failure` lets the stream
// road answer E_FAIL and the storage road STG_E_WRITEFAULT for anything else.
HRESULT TranslationPreferences::SaveRecord(IStream* stream, bool clear_dirty,
                                           HRESULT other_failure) {
  if (!stream) return STG_E_INVALIDPOINTER;
  try {
    PreferenceTable::Entries entries;
    std::uint32_t saved_change = 0;
    {
      std::lock_guard guard(lock_);
      entries = table_.entries();
      // Taken under the same lock as the entries, so it identifies exactly the state being
      // written. If it is 8 here and 9 after the write, the dirty flag stays set and the later
      // change can still be saved.
      saved_change = table_.change_count();
    }
    StyleRecord::Write(entries, stream);
    if (clear_dirty) {
      std::lock_guard guard(lock_);
      // A change made while the record was being written is not in it.
      if (table_.change_count() == saved_change) table_.ClearDirty();
    }
    return S_OK;
  } catch (const StorageError& e) {
    return e.hr();
  } catch (...) {
    return other_failure;
  }
}

HRESULT TranslationPreferences::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return STG_E_INVALIDPOINTER;
  std::lock_guard guard(lock_);
  size->QuadPart = StyleRecord::EncodedSize(table_.entries());
  return S_OK;
}

HRESULT TranslationPreferences::InitNew(IStorage* storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  ComPtr<IStream> contents;
  HRESULT hr =
      storage->CreateStream(kContentsStream, kCreateContents, 0, 0, contents.GetAddressOf());
  if (FAILED(hr)) return hr;
  std::lock_guard guard(lock_);
  table_.ClearDirty();
  return S_OK;
}

// When the contents stream cannot be opened, the storage's own error is returned and the table is
// untouched.
HRESULT TranslationPreferences::Load(IStorage* storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  ComPtr<IStream> contents;
  HRESULT hr =
      storage->OpenStream(kContentsStream, nullptr, kOpenContents, 0, contents.GetAddressOf());
  if (FAILED(hr)) return hr;
  return Load(contents.Get());
}

HRESULT TranslationPreferences::Save(IStorage* storage, BOOL) {
  if (!storage) return STG_E_INVALIDPOINTER;
  ComPtr<IStream> contents;
  HRESULT hr =
      storage->CreateStream(kContentsStream, kCreateContents, 0, 0, contents.GetAddressOf());
  if (FAILED(hr)) return hr;
  return SaveRecord(contents.Get(), true, STG_E_WRITEFAULT);
}

// Nothing to do here or in HandsOffStorage: no storage or stream pointer is kept between calls, as
// each method releases its stream on return.
HRESULT TranslationPreferences::SaveCompleted(IStorage*) {
  return S_OK;
}

HRESULT TranslationPreferences::HandsOffStorage() {
  return S_OK;
}

}  // namespace pellam::engine
