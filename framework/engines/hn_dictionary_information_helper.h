// HNDictionaryInformationHelper: an engine's user-data files through its
// IHNDictionaryInformation (listing, creating, deleting and renaming the
// files of a kind, their references and the engine's messages). It holds
// the interface, queried from the engine object, or nothing when the engine
// lacks it. No member raises: a missing interface or a failing call answers
// the member's failure value (an empty text or list, -1).
//
// Kinds are the UserDataKind bits the engine takes as its dictionary type
// (0x02 user dictionaries, 0x04 example-sentence files, 0x40 technical
// dictionaries; the engines list files of those three only).
//
// Threading: the thread of the engine object's apartment, one call at a
// time. Not guaranteed: an answer is still true once the call returns (other
// programs change the same folder).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {

class HNDictionaryInformationHelper {
 public:
  explicit HNDictionaryInformationHelper(IDispatch* engine);

  bool available() const { return info_ != nullptr; }

  // The engine's message for an error code in "English" or "Japanese".
  std::u16string GetErrorMessage(int error_code, std::u16string_view ui_language) const;
  // The references of the kind's files; empty on any failure or a non-zero
  // error code.
  std::vector<std::u16string> GetAvailableDictionaries(LONG kind) const;
  // The engine's error code, 0 when done; -1 without the interface or when
  // the call fails.
  int CreateDictionary(LONG kind, std::u16string_view reference) const;
  int DeleteDictionary(LONG kind, std::u16string_view reference) const;
  int RenameDictionary(LONG kind, std::u16string_view new_reference,
                       std::u16string_view old_reference) const;
  // The full path on this machine of the file a reference (or name) of the
  // kind names; empty on failure.
  std::u16string GetDictionaryFilePath(LONG kind, std::u16string_view reference) const;
  // The reference the engine uses for a file name; empty on failure.
  std::u16string GetDictionaryMangledName(LONG kind, std::u16string_view file_name) const;
  // The longest new file name of the kind; -1 on failure.
  int LimitNewFileName(LONG kind) const;
  // 0 when the name is valid, else the engine's error code; -1 on failure.
  int IsValidNewFileName(LONG kind, std::u16string_view file_name) const;

 private:
  ComPtr<IHNDictionaryInformation> info_;
};

}  // namespace pellam::framework
