/*
 * Locates the template files of a direction and turns such a file into a preferences object.
 * GetTemplateFolder and TemplatePattern say where and what to look for. LoadStyleFromTemplate
 * opens the file as structured storage, has a clone of the base object load itself from it and, on
 * request, passes the clone through DropInvalidDictionaries.
 */
#include "styles/app/style_template.h"

#include <vector>

#include "common/prefs/product_key.h"
#include "common/style/preferences_accessor.h"
#include "interfaces/translation_engine.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/storage.h"
#include "platform/storage/storage_file.h"

namespace pellam::styles {
namespace {

constexpr std::string_view kEnglishToJapanese = "English to Japanese";
constexpr std::string_view kJapaneseToEnglish = "Japanese to English";

}  // namespace

std::optional<std::filesystem::path> GetTemplateFolder(std::string_view direction) {
  // The macro is joined to its neighbours at compile time, so it has to be a string literal.
  std::u16string key = u"SOFTWARE\\" PELLAM_PRODUCT_PATH u"\\TechDict\\";
  if (direction == kEnglishToJapanese) {
    key += u"EtoJ";
  } else if (direction == kJapaneseToEnglish) {
    key += u"JtoE";
  } else {
    return std::nullopt;
  }
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    std::optional<RegKey> opened = RegKey::Open(root, key, KEY_READ);
    if (!opened) continue;
    if (std::optional<std::u16string> folder = opened->ReadString(u"InstallFolder")) {
      // An empty value ends the search: an empty per-user folder hides a per-machine one, while a
      // missing key or value moves on to the next root.
      if (folder->empty()) return std::nullopt;
      return std::filesystem::path(*folder);
    }
  }
  return std::nullopt;
}

std::u16string TemplatePattern(std::string_view direction) {
  if (direction == kEnglishToJapanese) return u"*.zdpej";
  if (direction == kJapaneseToEnglish) return u"*.zdpje";
  return {};
}

ComPtr<IDispatch> ClonePreferences(IDispatch* prefs) {
  if (!prefs) return {};
  ComPtr<IDispatch> copy;
  ComPtr<ITranslationPreferences> older;
  ComPtr<ITranslationPreferences2> newer;
  // The older interface wins when an object offers both, and a failed Clone on it does not fall
  // back to the newer one.
  if (SUCCEEDED(prefs->QueryInterface(ITranslationPreferences::kIid,
                                      reinterpret_cast<void**>(older.GetAddressOf()))) &&
      older) {
    if (FAILED(older->Clone(copy.GetAddressOf()))) return {};
  } else if (SUCCEEDED(prefs->QueryInterface(ITranslationPreferences2::kIid,
                                             reinterpret_cast<void**>(newer.GetAddressOf()))) &&
             newer) {
    if (FAILED(newer->Clone(copy.GetAddressOf()))) return {};
  }
  // Still null here when the object offers neither interface.
  return copy;
}

ComPtr<IDispatch> LoadStyleFromTemplate(const std::filesystem::path& file, IDispatch* base,
                                        bool validate) {
  try {
    ComPtr<IStorage> storage;
    if (FAILED(StgOpenStorage(file.u16string().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                              nullptr, 0, storage.GetAddressOf())) ||
        !storage) {
      return {};
    }
    // Load replaces the state of the object it is called on, so it must run on a clone to leave
    // `base` as it was.
    ComPtr<IDispatch> copy = ClonePreferences(base);
    if (!copy) return {};
    ComPtr<IPersistStorage> persist;
    if (FAILED(copy->QueryInterface(IPersistStorage::kIid,
                                    reinterpret_cast<void**>(persist.GetAddressOf()))) ||
        !persist || FAILED(persist->Load(storage.Get()))) {
      return {};
    }
    // The answer is ignored: a style whose list could not be filtered is still returned.
    if (validate) (void)DropInvalidDictionaries(copy.Get());
    return copy;
  } catch (...) {
    return {};
  }
}

bool DropInvalidDictionaries(IDispatch* prefs) {
  try {
    PreferencesAccessor style(prefs);
    std::vector<std::u16string> kept;
    // Any exception from the validation counts as a refusal of that entry: A, B, C with B refused
    // leaves A, C. Failures in reading or writing the list itself reach the outer catch.
    for (std::u16string& entry : style.ReadNumberedList(kDictionaryPrefix)) {
      try {
        style.ValidateDictionary(entry, nullptr);
        kept.push_back(std::move(entry));
      } catch (...) {
        // The engine refuses the reference: it is left out.
      }
    }
    style.SetDictionaryList(kept);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace pellam::styles
