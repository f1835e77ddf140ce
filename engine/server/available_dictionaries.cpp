/*
 * Answers which dictionaries of a kind can be added, from a list file read on demand or directly
 * from the profile. GetAvailableDictionaries wraps List and packs its names into a VARIANT array,
 * turning anything raised into an error code.
 */
#include "engine/server/available_dictionaries.h"

#include <utility>

#include "common/style/dictionary_name.h"
#include "engine/server/dictionary_list_file.h"
#include "platform/com/safearray.h"

namespace pellam::engine {

AvailableDictionaries::AvailableDictionaries(const EngineProfile& profile,
                                             std::filesystem::path program_folder)
    : profile_(profile), program_folder_(std::move(program_folder)) {}

std::vector<std::u16string> AvailableDictionaries::List(long kind) {
  std::vector<std::u16string>* list = nullptr;
  std::u16string list_name;
  switch (kind) {
    case kUserDictionaries:
      list = &user_;
      list_name = profile_.UserListName();
      break;
    case kTechnicalDictionaries:
      list = &technical_;
      list_name = profile_.TechnicalListName();
      break;
    case kTmaFiles:
      if (!profile_.example_sentences) return {};
      return {profile_.DefaultExamplesReference()};
    default:
      return {};
  }
  // Held across the file read, so a second caller waits and finds the list filled and does not
  // append the same names again.
  std::lock_guard guard(lock_);
  // Without a list name the path would be just the program folder, so nothing is read.
  if (list->empty() && !list_name.empty()) {
    for (auto& entry : DictionaryListFile::Read(program_folder_ / list_name,
                                                DictionaryListFile::FilePrefix::kKeep)) {
      list->push_back(std::move(entry.file));
    }
  }
  return *list;
}

HRESULT AvailableDictionaries::GetAvailableDictionaries(long kind, VARIANT* names,
                                                        int* error_code) {
  if (!names || !error_code) return E_POINTER;
  VariantInit(names);
  try {
    const std::vector<std::u16string> list = List(kind);
    if (!list.empty()) {
      // The array is finished before `names` refers to it; a failure halfway leaves `names` as
      // VT_EMPTY.
      SafeArray array = SafeArray::Vector(VT_VARIANT, static_cast<ULONG>(list.size()));
      {
        SafeArrayDataLock data(array.Get());
        auto elements = data.Elements<VARIANT>();
        // Detach hands each string over to its slot, so the array owns it from then on.
        for (std::size_t i = 0; i < list.size(); ++i) Variant(list[i]).Detach(&elements[i]);
      }
      names->vt = VT_ARRAY | VT_VARIANT;
      names->parray = array.Detach();
    }
    *error_code = 0;
  } catch (...) {
    *error_code = kFailed;
  }
  return S_OK;
}

}  // namespace pellam::engine
