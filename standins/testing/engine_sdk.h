// Test helper: the translation library's 21 exports, loaded from the build
// tree, and independent readers of its result buffers (written from the
// buffer layouts, not from the library's code). Not thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/library.h"
#include "standins/common/sdk_exports.h"
#include "standins/testing/test_folders.h"

namespace pellam::standins::testing {

struct EngineSdk {
  EngineSdk();

  std::unique_ptr<Library> library;
  sdk::StartSessionFn StartSession;
  sdk::OpenEngineFn OpenEngine;
  sdk::SetBasicDictPathMFn SetBasicDictPathM;
  sdk::SetUserDictPathMFn SetUserDictPathM;
  sdk::SetProfDictPathMFn SetProfDictPathM;
  sdk::SetUserLearningDataPathFn SetUserLearningDataPath;
  sdk::SetTranslationOption3Fn SetTranslationOption3;
  sdk::TranslateSentence3Fn TranslateSentence3;
  sdk::LookupDictionary6Fn LookupDictionary6;
  sdk::GetPrevNextWordData3Fn GetPrevNextWordData3;
  sdk::AddWordMFn AddWordM;
  sdk::DeleteWordMFn DeleteWordM;
  sdk::AddWordsMFn AddWordsM;
  sdk::DeleteWordsMFn DeleteWordsM;
  sdk::SetUserFirstPriorityTranslationFn SetUserFirstPriorityTranslation;
  sdk::CloseEngineMFn CloseEngineM;
  sdk::EndSessionFn EndSession;
  sdk::RemoveProfDictPathMFn RemoveProfDictPathM;
  sdk::GetProfDictPathFn GetProfDictPath;
  sdk::ExtractSentenceWMFn ExtractSentenceWM;
  sdk::SimpleTransSentMFn SimpleTransSentM;
};

std::filesystem::path EngineFolder();  // beside the programs: "JapaneseSChinese"

// One packed word record as the engine server reads it.
struct WordRecord {
  size_t offset = 0;  // of the record in the buffer
  size_t bytes = 0;   // its length
  int8_t source_length = 0;
  uint16_t source_start = 0, source_end = 0;
  int8_t headword_length = 0, reading_length = 0, fourth_length = 0;
  uint16_t target_start = 0, target_end = 0;
  uint8_t kind = 0, sub_id = 0, pos = 0;
  std::u16string source, headword, reading, fourth;
};
// The records of a word buffer, stopping at N + 4.
std::vector<WordRecord> ReadWordRecords(const std::vector<uint8_t>& buffer);

struct LookupSense {
  int32_t pos = 0;
  std::vector<std::u16string> translations;
  uint8_t mark = 0;
};
struct LookupEntry {
  std::u16string headword, reading;
  std::vector<LookupSense> senses;
  int32_t kind = 0, sub_id = 0;
};
// The entries of a lookup buffer (890,000 bytes).
std::vector<LookupEntry> ReadLookupEntries(const std::vector<uint8_t>& buffer);

uint16_t Read16(const std::vector<uint8_t>& buffer, size_t offset);
int32_t Read32(const std::vector<uint8_t>& buffer, size_t offset);

}  // namespace pellam::standins::testing
