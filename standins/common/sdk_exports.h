// The exported functions of the translation library ("JpnSChSDK") and the two
// script libraries ("SChTChSDK", "TChSChSDK") as function-pointer types, for
// the code that loads them by name and for the libraries' own definitions.
//
// All are extern "C" and answer 0 for success (OpenEngine: 3 when the key is
// already open). Keys are 32-bit; UTF-16 texts are NUL-terminated char16_t;
// folders passed as narrow text are UTF-8. The libraries serialise calls
// themselves but are meant to be called by one thread at a time.
#pragma once

#include <cstdint>

namespace pellam::standins::sdk {

extern "C" {
// Shared by all three libraries.
using StartSessionFn = int32_t (*)(const char16_t* base_folder, const char16_t* technical_folders,
                                   const char16_t* cooperating_library,
                                   const char16_t* cooperating_folder);
using EndSessionFn = int32_t (*)();
using OpenEngineFn = int32_t (*)(uint32_t key);
using CloseEngineMFn = int32_t (*)(uint32_t key);
using SetBasicDictPathMFn = int32_t (*)(uint32_t key, const char* folder);
using SetTranslationOption3Fn = int32_t (*)(uint32_t key, int32_t, int32_t, int32_t, int32_t,
                                            int32_t, int32_t, int32_t, int32_t, int32_t);
// Converts or translates `text` into `output` (`output_size` units).
using SimpleTransSentMFn = int32_t (*)(uint32_t key, const char16_t* text, char16_t* output,
                                       int32_t output_size, int32_t reserved);
// Copies the first sentence of `text` into `output`; `used` (may be null)
// receives its length in units.
using ExtractSentenceWMFn = int32_t (*)(uint32_t key, const char16_t* text, char16_t* output,
                                        int32_t output_size, int32_t* used);

// Translation library only.
using SetUserDictPathMFn = int32_t (*)(uint32_t key, const char* folder);
// position: -1 appends.
using SetProfDictPathMFn = int32_t (*)(uint32_t key, const char* folder, int32_t position);
using RemoveProfDictPathMFn = int32_t (*)(uint32_t key, const char* folder);
// The technical folders joined by ";" into `buffer` of `size` bytes.
using GetProfDictPathFn = int32_t (*)(uint32_t key, char* buffer, int32_t size);
using SetUserLearningDataPathFn = int32_t (*)(uint32_t key, const char16_t* folder);
using TranslateSentence3Fn = int32_t (*)(uint32_t key, const char16_t* sentence, char16_t* output,
                                         int32_t output_size, uint8_t* words, int32_t words_size,
                                         int32_t, int32_t, int32_t, int32_t, int32_t);
// selector: 1 system, 2 technical, 3 user, 4 all; `result` holds 890,000 bytes.
using LookupDictionary6Fn = int32_t (*)(uint32_t key, const char16_t* headword,
                                        const char16_t* reading, int32_t selector, int32_t reserved,
                                        int32_t exact, uint8_t* result, int32_t flag,
                                        int32_t reserved2);
// direction: 1 next, 2 previous; 0 when an entry was returned.
using GetPrevNextWordData3Fn = int32_t (*)(uint32_t key, const uint8_t* current, int32_t direction,
                                           uint8_t* result, int32_t reserved);
// pos_codes: five codes, one per ";;"-separated group of `translation`.
using AddWordMFn = int32_t (*)(uint32_t key, const char16_t* headword, const char16_t* reading,
                               int32_t kind, int32_t sub_id, const int32_t* pos_codes,
                               const char16_t* translation, int32_t reserved, int32_t flag);
using DeleteWordMFn = int32_t (*)(uint32_t key, const char16_t* headword, const char16_t* reading,
                                  int32_t kind, int32_t sub_id);
// One word of a batch, in the argument shapes of AddWordM (DeleteWordsM reads
// the headword and reading only).
struct UserWordM {
  const char16_t* headword;
  const char16_t* reading;
  const int32_t* pos_codes;
  const char16_t* translation;
};
// Adds or removes `count` words of the user dictionary (kind 3, sub_id) and
// writes each word's result code into `results`: a refused word changes
// nothing and does not stop the others. The words count at once; the
// dictionary file is written, once and atomically, by a call whose `save` is
// not 0, with every change made since it was last written (`count` may be 0).
// A failed write takes all those changes back and answers kFileError.
using AddWordsMFn = int32_t (*)(uint32_t key, int32_t kind, int32_t sub_id, const UserWordM* words,
                                int32_t count, int32_t* results, int32_t save);
using DeleteWordsMFn = int32_t (*)(uint32_t key, int32_t kind, int32_t sub_id,
                                   const UserWordM* words, int32_t count, int32_t* results,
                                   int32_t save);
// chosen: the translation to prefer, or null to forget the preference.
using SetUserFirstPriorityTranslationFn = int32_t (*)(uint32_t key, const char16_t* headword,
                                                      const char16_t* reading, int32_t kind,
                                                      int32_t sub_id, int32_t pos,
                                                      const char16_t* chosen);

// Simplified-to-Traditional script library only.
using LoadCooperateEngineFn = int32_t (*)(const char16_t* library, const char16_t* folder);
}

}  // namespace pellam::standins::sdk
