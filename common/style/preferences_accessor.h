// PreferencesAccessor: typed reads and writes of a translation style's named
// preferences through its IDispatch, using the older preferences interface
// when the object answers it and the newer one otherwise. Numbered lists
// ("Dictionary_0", "Dictionary_1", ... ended by an empty entry) and the
// dictionary-kind tests go through it too. Failing calls raise their HRESULT
// (HresultException) unless a member says otherwise.
// One accessor is used by one thread at a time; the object it wraps may be
// shared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam {

class PreferencesAccessor {
 public:
  explicit PreferencesAccessor(IDispatch* preferences);

  IDispatch* preferences() const { return preferences_.Get(); }
  // Whether the object answers either preferences interface.
  bool has_interface() const { return HasInterface(); }

  // The value of `name`; a name the object does not hold reads as empty.
  // Raises E_NOINTERFACE when the object answers neither interface.
  std::u16string GetPreference(std::u16string_view name) const;
  // The same, empty on any failure.
  std::u16string GetPreferenceNoThrow(std::u16string_view name) const noexcept;
  // The value in the ANSI code page; empty on any failure.
  std::string GetPreferenceAsAnsi(std::u16string_view name) const noexcept;
  std::string GetPreferenceA(std::string_view name) const noexcept;
  // The decimal integer at the start of the value (after white space and a
  // sign) is not 0; empty, missing or non-numeric text reads as false.
  bool GetBoolPreference(std::string_view name) const noexcept;

  void SetPreference(std::u16string_view name, std::u16string_view value);
  void SetPreferenceA(std::string_view name, std::string_view value);
  void ClearPreference(std::u16string_view name);
  // The names of the preferences the object holds.
  std::vector<std::u16string> GetPreferenceTags() const;
  // Copies every preference of `source` into the object.
  void MergeInPreferences(IDispatch* source);

  // Items prefix0, prefix1, ... up to the first empty or missing one; a
  // failure ends the list with what was read. Empty without an object.
  std::vector<std::u16string> GetNumberedList(std::u16string_view prefix) const;
  // The same list, raising a failing read instead of ending the list there,
  // for a caller that writes the list back.
  std::vector<std::u16string> ReadNumberedList(std::u16string_view prefix) const;
  // Writes the items and an empty entry after them.
  void SetNumberedList(std::u16string_view prefix, const std::vector<std::u16string>& items);
  std::vector<std::u16string> GetDictionaryList() const;
  void SetDictionaryList(const std::vector<std::u16string>& items);

  // The object's own kind tests; false when it answers neither interface.
  bool IsSystemDictionaryName(std::u16string_view name) const {
    return AskKind(DictionaryKind::kSystem, name);
  }
  bool IsTechnicalDictionaryName(std::u16string_view name) const {
    return AskKind(DictionaryKind::kTechnical, name);
  }
  bool IsUserDictionaryName(std::u16string_view name) const {
    return AskKind(DictionaryKind::kUser, name);
  }
  // The newer kind tests, which only the newer interface declares; false
  // when the object does not answer it.
  bool IsTMADictionaryName(std::u16string_view name) const {
    return AskKind(DictionaryKind::kTma, name);
  }
  bool IsSEFDictionaryName(std::u16string_view name) const {
    return AskKind(DictionaryKind::kSef, name);
  }
  bool IsPreEditDictionaryName(std::u16string_view name) const {
    return AskKind(DictionaryKind::kPreEdit, name);
  }
  bool IsPostEditDictionaryName(std::u16string_view name) const {
    return AskKind(DictionaryKind::kPostEdit, name);
  }
  // Whether the engine accepts the reference for this style; raises the
  // object's failure (E_NOINTERFACE when it answers neither interface).
  void ValidateDictionary(std::u16string_view reference, IDispatch* error_interface) const;
  // The whole style, every dictionary it lists included, checked by its
  // engine, problems reported to `error_interface`; raises the object's
  // failure.
  void Validate(IDispatch* error_interface) const;
  // The count of changes made to the object; raises as ValidateDictionary.
  unsigned GetChangeCount() const;

 private:
  // Runs `call` on the older interface when held, else on the newer one;
  // raises E_NOINTERFACE when neither is held and a failing HRESULT.
  template <typename Call>
  HRESULT Invoke(Call&& call) const;
  bool HasInterface() const { return old_ || new_; }
  enum class DictionaryKind { kSystem, kTechnical, kUser, kTma, kSef, kPreEdit, kPostEdit };
  bool AskKind(DictionaryKind kind, std::u16string_view name) const;
  // Appends the items read before a failure, which it raises.
  void ReadNumberedListInto(std::u16string_view prefix, std::vector<std::u16string>& items) const;

  ComPtr<IDispatch> preferences_;
  ComPtr<ITranslationPreferences> old_;
  ComPtr<ITranslationPreferences2> new_;
};

// The four markup options that decide how a request is read.
struct ChainOptions {
  bool html = false;
  std::u16string html_base_url;  // read only when `html` is set
  bool sgml = false;
  std::u16string sgml_public_doc_type_id;

  // Reads the options; only reading "HTMLBaseURL" can raise.
  static ChainOptions Read(const PreferencesAccessor& preferences);
  // The "file:///" URL of the markup scheme the user's SGML catalog names for
  // a public document-type identifier; empty when it names none.
  static std::string FindCatalogMarkupScheme(std::u16string_view public_id);
};

inline constexpr std::u16string_view kDictionaryPrefix = u"Dictionary_";

}  // namespace pellam
