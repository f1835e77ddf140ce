// A scripted translation library for the binding's tests. TranslateSentence3
// copies the sentence and describes one word per unit: unit i spans (i, i) on
// both sides, comes from dictionary kind 1 + i % 4 and has part of speech i.
// A sentence holding "!" fails with code 7; one holding "#" gets a record
// that reaches past both texts. FakeSessionArgument tells what StartSession
// was given, FakeTranslationOption what the last SetTranslationOption3 was
// given; ChineseStr_to_PinyinM2 romanises every unit as "Xian3". Built
// with FAKE_OPEN_RESULT (what OpenEngine
// answers) and FAKE_OMIT_EXPORT (leaves GetProfDictPath out).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What the last StartSession and SetTranslationOption3 were given.
std::u16string g_session_arguments[4];
int32_t g_translation_options[10];

std::map<uint32_t, int>& OpenCounts() {
  static std::map<uint32_t, int> counts;
  return counts;
}

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

EXPORT int32_t StartSession(const char16_t* base, const char16_t* technical,
                            const char16_t* cooperating_library,
                            const char16_t* cooperating_folder) {
  const char16_t* arguments[] = {base, technical, cooperating_library, cooperating_folder};
  for (int i = 0; i < 4; ++i) g_session_arguments[i] = arguments[i] ? arguments[i] : u"";
  return 0;
}
// Argument `index` of the last StartSession, copied into `out` (`size` units
// with its terminator); -1 when it does not fit.
EXPORT int32_t FakeSessionArgument(int32_t index, char16_t* out, int32_t size) {
  const std::u16string& argument = g_session_arguments[index];
  if (argument.size() + 1 > static_cast<std::size_t>(size)) return -1;
  std::copy(argument.begin(), argument.end(), out);
  out[argument.size()] = u'\0';
  return 0;
}
EXPORT int32_t EndSession() {
  return 0;
}
EXPORT int32_t OpenEngine(uint32_t key) {
  if (FAKE_OPEN_RESULT != 0) return FAKE_OPEN_RESULT;
  return OpenCounts()[key]++ == 0 ? 0 : 3;
}
EXPORT int32_t CloseEngineM(uint32_t key) {
  if (--OpenCounts()[key] <= 0) OpenCounts().erase(key);
  return 0;
}
// How many openings of `key` are not yet closed.
EXPORT int32_t FakeOpenCount(uint32_t key) {
  const auto found = OpenCounts().find(key);
  return found == OpenCounts().end() ? 0 : found->second;
}
EXPORT int32_t SetBasicDictPathM(uint32_t, const char*) {
  return 0;
}
EXPORT int32_t SetUserDictPathM(uint32_t, const char*) {
  return 0;
}
EXPORT int32_t SetProfDictPathM(uint32_t, const char*, int32_t) {
  return 0;
}
EXPORT int32_t RemoveProfDictPathM(uint32_t, const char*) {
  return 0;
}
#ifndef FAKE_OMIT_EXPORT
EXPORT int32_t GetProfDictPath(uint32_t, char*, int32_t) {
  return 0;
}
#endif
EXPORT int32_t SetUserLearningDataPath(uint32_t, const char16_t*) {
  return 0;
}
EXPORT int32_t SetTranslationOption3(uint32_t key, int32_t a, int32_t b, int32_t c, int32_t d,
                                     int32_t e, int32_t f, int32_t g, int32_t h, int32_t i) {
  const int32_t options[] = {static_cast<int32_t>(key), a, b, c, d, e, f, g, h, i};
  std::copy(std::begin(options), std::end(options), g_translation_options);
  return 0;
}
// Argument `index` (0 the key) of the last SetTranslationOption3.
EXPORT int32_t FakeTranslationOption(int32_t index) {
  return g_translation_options[index];
}
EXPORT int32_t TranslateSentence3(uint32_t, const char16_t* sentence, char16_t* output,
                                  int32_t output_size, uint8_t* words, int32_t words_size, int32_t,
                                  int32_t, int32_t, int32_t, int32_t) {
  const std::u16string text(sentence);
  if (text.find(u'!') != std::u16string::npos) return 7;
  if (static_cast<int32_t>(text.size()) >= output_size) return 8;
  std::memcpy(output, text.c_str(), 2 * (text.size() + 1));
  std::memset(words, 0, static_cast<std::size_t>(words_size));
  std::size_t at = 4;
  for (std::size_t i = 0; i < text.size() && at + 35 <= static_cast<std::size_t>(words_size);
       ++i, at += 35) {
    const auto unit = static_cast<uint16_t>(i);
    const bool beyond = text[i] == u'#';
    Put16(words + at + 1, unit);
    Put16(words + at + 3, beyond ? static_cast<uint16_t>(text.size()) : unit);
    Put16(words + at + 13, unit);
    Put16(words + at + 15, unit);
    words[at + 24] = static_cast<uint8_t>(1 + i % 4);
    words[at + 26] = static_cast<uint8_t>(i);
  }
  Put16(words, static_cast<uint16_t>(at - 4));
  return 0;
}
EXPORT int32_t LookupDictionary6(uint32_t, const char16_t*, const char16_t*, int32_t, int32_t,
                                 int32_t, uint8_t*, int32_t, int32_t) {
  return 1;
}
EXPORT int32_t GetPrevNextWordData3(uint32_t, const uint8_t*, int32_t, uint8_t*, int32_t) {
  return 1;
}
EXPORT int32_t AddWordM(uint32_t, const char16_t*, const char16_t*, int32_t, int32_t,
                        const int32_t*, const char16_t*, int32_t, int32_t) {
  return 0;
}
EXPORT int32_t DeleteWordM(uint32_t, const char16_t*, const char16_t*, int32_t, int32_t) {
  return 0;
}
EXPORT int32_t AddWordsM(uint32_t, int32_t, int32_t, const void*, int32_t count, int32_t* results,
                         int32_t) {
  for (int32_t i = 0; i < count; ++i) results[i] = 0;
  return 0;
}
EXPORT int32_t DeleteWordsM(uint32_t, int32_t, int32_t, const void*, int32_t count,
                            int32_t* results, int32_t) {
  for (int32_t i = 0; i < count; ++i) results[i] = 0;
  return 0;
}
EXPORT int32_t SetUserFirstPriorityTranslation(uint32_t, const char16_t*, const char16_t*, int32_t,
                                               int32_t, int32_t, const char16_t*) {
  return 0;
}
EXPORT int32_t ExtractSentenceWM(uint32_t, const char16_t*, char16_t*, int32_t, int32_t*) {
  return 0;
}
// "Xian3" for each unit of the run, spaced; a run holding U+9519 fails
// with code 7.
EXPORT int32_t ChineseStr_to_PinyinM2(uint32_t, const char16_t* text, char16_t* output,
                                      int32_t output_size, int32_t) {
  const std::u16string run(text);
  if (run.find(u'\u9519') != std::u16string::npos) return 7;
  std::u16string pinyin;
  for (std::size_t i = 0; i < run.size(); ++i) pinyin += i == 0 ? u"Xian3" : u" Xian3";
  if (static_cast<int32_t>(pinyin.size()) >= output_size) return 8;
  std::memcpy(output, pinyin.c_str(), 2 * (pinyin.size() + 1));
  return 0;
}
EXPORT int32_t SimpleTransSentM(uint32_t, const char16_t*, char16_t*, int32_t, int32_t) {
  return 0;
}
