/*
 * Answers COM calls about user dictionaries by passing them to one UserDataCatalog and putting the
 * results into COM form. Results come on two levels: the HRESULT tells whether the call itself
 * could be carried out, while the catalogue's own code goes to the caller through an INT. Null out
 * pointers are turned away before the catalogue is asked, and string results are set to null
 * first, so a failed call leaves no stale pointer. ForProfile and PrepareStandardFiles work out
 * the same folder from a profile, the one to build the object, the other to put the standard files
 * in place.
 */
#include "engine/variants/dictionary_information.h"

#include <utility>

#include "common/paths/user_data_paths.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

constexpr std::u16string_view kStandardName = u"_PellamUser";

// Answers a code through `out`; the call itself succeeded.
template <typename Body>
HRESULT AnswerCode(INT* out, Body&& body) {
  if (out == nullptr) return E_POINTER;
  // The caller's value is written after the body has returned, so a body that throws leaves it as
  // it was.
  return GuardComCall({}, [&] {
    *out = body();
    return S_OK;
  });
}

}  // namespace

DictionaryInformation::DictionaryInformation(UserDataCatalog catalog)
    : catalog_(std::move(catalog)) {}

ComPtr<IHNDictionaryInformation> DictionaryInformation::ForProfile(const EngineProfile& profile) {
  const std::string folder = GetUserDataFolder(profile.pair.user_data_folder);
  // There is no object without a folder, so this raises, where PrepareStandardFiles returns
  // quietly.
  if (folder.empty()) throw HresultException(E_FAIL);
  auto made = MakeComObject<DictionaryInformation>(
      UserDataCatalog(std::filesystem::path(folder), profile.pair.pair_suffix));
  return ComPtr<IHNDictionaryInformation>(made.Get());
}

void DictionaryInformation::PrepareStandardFiles(const EngineProfile& profile) {
  const std::string folder = GetUserDataFolder(profile.pair.user_data_folder);
  if (folder.empty()) return;
  const UserDataCatalog catalog(std::filesystem::path(folder), profile.pair.pair_suffix);
  // The codes are dropped on purpose of the loop: a code reporting failure for kind 2 does not
  // keep 4 and 128 from being tried.
  for (long kind : {2L, 4L, 128L}) catalog.Create(kind, kStandardName);
}

HRESULT DictionaryInformation::GetErrorMessage(INT code, BSTR language, BSTR* message) {
  if (message == nullptr) return E_POINTER;
  *message = nullptr;
  const std::u16string_view text =
      UserDataCatalog::Message(code, BstrView(language) == u"Japanese");
  // A code without a text is the caller's mistake; the message stays null.
  if (text.empty()) return E_INVALIDARG;
  return AnswerBstr(text, message);
}

HRESULT DictionaryInformation::GetAvailableDictionaries(LONG kind, VARIANT* names,
                                                        INT* error_code) {
  if (names == nullptr || error_code == nullptr) return E_POINTER;
  // Makes the result VT_EMPTY without releasing what it held before, so the caller must pass a
  // VARIANT that owns nothing.
  VariantInit(names);
  return AnswerCode(error_code, [&] {
    const std::vector<std::u16string> list = catalog_.Available(kind);
    // With no names the result stays VT_EMPTY and the code is still 0; callers must not expect an
    // array of no elements.
    if (!list.empty()) {
      SafeArray array = SafeArray::Vector(VT_VARIANT, static_cast<ULONG>(list.size()));
      {
        // The inner block ends the data lock before the array is detached below.
        SafeArrayDataLock data(array.Get());
        auto elements = data.Elements<VARIANT>();
        for (std::size_t i = 0; i < list.size(); ++i) Variant(list[i]).Detach(&elements[i]);
      }
      // Set once the array is filled, so an exception while filling leaves the caller an empty
      // VARIANT.
      names->vt = VT_ARRAY | VT_VARIANT;
      names->parray = array.Detach();
    }
    return 0;
  });
}

HRESULT DictionaryInformation::CreateDictionary(LONG kind, BSTR name, INT* error_code) {
  return AnswerCode(error_code, [&] { return catalog_.Create(kind, BstrView(name)); });
}

HRESULT DictionaryInformation::DeleteDictionary(LONG kind, BSTR name, INT* error_code) {
  return AnswerCode(error_code, [&] { return catalog_.Delete(kind, BstrView(name)); });
}

HRESULT DictionaryInformation::RenameDictionary(LONG kind, BSTR new_name, BSTR old_name,
                                                INT* error_code) {
  // The new name goes before the old one; both are BSTRs, so the compiler would not notice them
  // swapped.
  return AnswerCode(error_code,
                    [&] { return catalog_.Rename(kind, BstrView(new_name), BstrView(old_name)); });
}

HRESULT DictionaryInformation::GetDictionaryFilePath(LONG kind, BSTR name, BSTR* path) {
  if (path == nullptr) return E_POINTER;
  *path = nullptr;
  return GuardComCall({}, [&] {
    return AnswerBstr(ToUtf16(catalog_.FilePath(kind, BstrView(name)).string()), path);
  });
}

HRESULT DictionaryInformation::GetDictionaryMangledName(LONG kind, BSTR name, BSTR* mangled) {
  if (mangled == nullptr) return E_POINTER;
  *mangled = nullptr;
  return GuardComCall(
      {}, [&] { return AnswerBstr(catalog_.Reference(kind, BstrView(name)), mangled); });
}

// The kind is not read: kind 2 and kind 128 get the same limit.
HRESULT DictionaryInformation::LimitNewFileName(LONG, INT* limit) {
  if (limit == nullptr) return E_POINTER;
  *limit = UserDataCatalog::kNameLimit;
  return S_OK;
}

HRESULT DictionaryInformation::IsValidNewFileName(LONG kind, BSTR pretty_name, INT* error_code) {
  return AnswerCode(error_code, [&] { return catalog_.Validate(kind, BstrView(pretty_name)); });
}

}  // namespace pellam::variants
