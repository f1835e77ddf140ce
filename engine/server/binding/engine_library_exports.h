// The exports of the outside translation library and the two script
// libraries as this server calls them: C functions answering 0 for success;
// keys are 32-bit; texts are NUL-terminated UTF-16, folders marked narrow are
// in the ANSI code page.
#pragma once

#include <cstdint>

namespace pellam::engine::library {

extern "C" {
using StartSession = int32_t (*)(const char16_t* base_folder, const char16_t* technical_folders,
                                 const char16_t* cooperating_library,
                                 const char16_t* cooperating_folder);
using EndSession = int32_t (*)();
using OpenEngine = int32_t (*)(uint32_t key);
using CloseEngineM = int32_t (*)(uint32_t key);
using SetBasicDictPathM = int32_t (*)(uint32_t key, const char* folder);
using SetUserDictPathM = int32_t (*)(uint32_t key, const char* folder);
using SetProfDictPathM = int32_t (*)(uint32_t key, const char* folder, int32_t position);
using SetUserLearningDataPath = int32_t (*)(uint32_t key, const char16_t* folder);
using SetTranslationOption3 = int32_t (*)(uint32_t key, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          int32_t, int32_t, int32_t, int32_t);
using TranslateSentence3 = int32_t (*)(uint32_t key, const char16_t* sentence, char16_t* output,
                                       int32_t output_size, uint8_t* words, int32_t words_size,
                                       int32_t, int32_t, int32_t, int32_t, int32_t);
using LookupDictionary6 = int32_t (*)(uint32_t key, const char16_t* headword,
                                      const char16_t* reading, int32_t selector, int32_t,
                                      int32_t exact, uint8_t* result, int32_t flag, int32_t);
using GetPrevNextWordData3 = int32_t (*)(uint32_t key, const uint8_t* current, int32_t direction,
                                         uint8_t* result, int32_t);
using AddWordM = int32_t (*)(uint32_t key, const char16_t* headword, const char16_t* reading,
                             int32_t kind, int32_t sub_id, const int32_t* pos_codes,
                             const char16_t* translation, int32_t, int32_t flag);
using DeleteWordM = int32_t (*)(uint32_t key, const char16_t* headword, const char16_t* reading,
                                int32_t kind, int32_t sub_id);
// One word of a batch in the shapes of AddWordM; removal reads the
// headword and reading only.
struct UserWordM {
  const char16_t* headword;
  const char16_t* reading;
  const int32_t* pos_codes;
  const char16_t* translation;
};
// Each word's result into `results`; the changes count at once, and the
// dictionary file is written once, with every change not yet written, when
// `save` is not 0 (a failed write takes those changes back).
using AddWordsM = int32_t (*)(uint32_t key, int32_t kind, int32_t sub_id, const UserWordM* words,
                              int32_t count, int32_t* results, int32_t save);
using DeleteWordsM = int32_t (*)(uint32_t key, int32_t kind, int32_t sub_id, const UserWordM* words,
                                 int32_t count, int32_t* results, int32_t save);
using SetUserFirstPriorityTranslation = int32_t (*)(uint32_t key, const char16_t* headword,
                                                    const char16_t* reading, int32_t kind,
                                                    int32_t sub_id, int32_t pos,
                                                    const char16_t* chosen);
using SimpleTransSentM = int32_t (*)(uint32_t key, const char16_t* text, char16_t* output,
                                     int32_t output_size, int32_t);
using ChineseStrToPinyinM2 = int32_t (*)(uint32_t key, const char16_t* text, char16_t* output,
                                         int32_t output_size, int32_t flag);
using LoadCooperateEngine = int32_t (*)(const char16_t* library, const char16_t* folder);
}

}  // namespace pellam::engine::library
