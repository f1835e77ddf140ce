/*
 * Resolves the translation library's exports into typed function pointers and decodes the packed
 * buffers those functions fill. The constructor looks each export up by name, and the pointers are
 * good only while that library stays loaded. ReadWordRecords follows a chain of variable-length
 * records, whereas ReadLookupEntries goes to fixed offsets. Both read through at(), so a buffer
 * shorter than its own counts claim ends in an exception.
 */
#include "standins/testing/engine_sdk.h"

#include <stdexcept>

namespace pellam::standins::testing {
namespace {

// For text stored without a terminator, its length held in a field elsewhere. A negative length
// becomes a huge count here, and the loop then ends in the std::out_of_range thrown at the
// buffer's end.
std::u16string ReadUnits(const std::vector<uint8_t>& buffer, size_t offset, size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(Read16(buffer, offset + 2 * i));
  return text;
}

// The room is counted in code units, so 256 means a field of 512 bytes. A zero in the first unit
// gives an empty text.
std::u16string ReadTerminated(const std::vector<uint8_t>& buffer, size_t offset, size_t room) {
  std::u16string text;
  for (size_t i = 0; i < room; ++i) {
    char16_t unit = static_cast<char16_t>(Read16(buffer, offset + 2 * i));
    if (unit == 0) return text;
    text += unit;
  }
  throw std::runtime_error("text without terminator");
}

}  // namespace

// Members are initialised in the order of their declaration, so library must stay declared before
// the function pointers that are looked up through it.
EngineSdk::EngineSdk()
    : library(std::make_unique<Library>(EngineFolder() / "JpnSChSDK.dll")),
      StartSession(library->Get<sdk::StartSessionFn>("StartSession")),
      OpenEngine(library->Get<sdk::OpenEngineFn>("OpenEngine")),
      SetBasicDictPathM(library->Get<sdk::SetBasicDictPathMFn>("SetBasicDictPathM")),
      SetUserDictPathM(library->Get<sdk::SetUserDictPathMFn>("SetUserDictPathM")),
      SetProfDictPathM(library->Get<sdk::SetProfDictPathMFn>("SetProfDictPathM")),
      SetUserLearningDataPath(
          library->Get<sdk::SetUserLearningDataPathFn>("SetUserLearningDataPath")),
      SetTranslationOption3(library->Get<sdk::SetTranslationOption3Fn>("SetTranslationOption3")),
      TranslateSentence3(library->Get<sdk::TranslateSentence3Fn>("TranslateSentence3")),
      LookupDictionary6(library->Get<sdk::LookupDictionary6Fn>("LookupDictionary6")),
      GetPrevNextWordData3(library->Get<sdk::GetPrevNextWordData3Fn>("GetPrevNextWordData3")),
      AddWordM(library->Get<sdk::AddWordMFn>("AddWordM")),
      DeleteWordM(library->Get<sdk::DeleteWordMFn>("DeleteWordM")),
      AddWordsM(library->Get<sdk::AddWordsMFn>("AddWordsM")),
      DeleteWordsM(library->Get<sdk::DeleteWordsMFn>("DeleteWordsM")),
      SetUserFirstPriorityTranslation(
          library->Get<sdk::SetUserFirstPriorityTranslationFn>("SetUserFirstPriorityTranslation")),
      CloseEngineM(library->Get<sdk::CloseEngineMFn>("CloseEngineM")),
      EndSession(library->Get<sdk::EndSessionFn>("EndSession")),
      RemoveProfDictPathM(library->Get<sdk::RemoveProfDictPathMFn>("RemoveProfDictPathM")),
      GetProfDictPath(library->Get<sdk::GetProfDictPathFn>("GetProfDictPath")),
      ExtractSentenceWM(library->Get<sdk::ExtractSentenceWMFn>("ExtractSentenceWM")),
      SimpleTransSentM(library->Get<sdk::SimpleTransSentMFn>("SimpleTransSentM")) {}

std::filesystem::path EngineFolder() {
  return BinFolder() / "JapaneseSChinese";
}

// Little-endian whatever the host: the bytes 34 12 give 0x1234.
uint16_t Read16(const std::vector<uint8_t>& buffer, size_t offset) {
  return static_cast<uint16_t>(buffer.at(offset) | (buffer.at(offset + 1) << 8));
}

int32_t Read32(const std::vector<uint8_t>& buffer, size_t offset) {
  uint32_t value = 0;
  // Assembled unsigned, because shifting a byte into the sign bit of a signed int is best avoided;
  // FF FF FF FF comes out as -1.
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{buffer.at(offset + i)} << (8 * i);
  return static_cast<int32_t>(value);
}

std::vector<WordRecord> ReadWordRecords(const std::vector<uint8_t>& buffer) {
  std::vector<WordRecord> records;
  // The leading 16-bit number counts the bytes after the 4-byte header, so 0 gives an end of 4 and
  // no records.
  size_t end = Read16(buffer, 0) + size_t{4};
  for (size_t at = 4; at < end;) {
    WordRecord r;
    r.offset = at;
    r.source_length = static_cast<int8_t>(buffer.at(at));
    r.source_start = Read16(buffer, at + 1);
    r.source_end = Read16(buffer, at + 3);
    r.headword_length = static_cast<int8_t>(buffer.at(at + 10));
    r.reading_length = static_cast<int8_t>(buffer.at(at + 11));
    r.fourth_length = static_cast<int8_t>(buffer.at(at + 12));
    r.target_start = Read16(buffer, at + 13);
    r.target_end = Read16(buffer, at + 15);
    r.kind = buffer.at(at + 24);
    r.sub_id = buffer.at(at + 25);
    r.pos = buffer.at(at + 26);
    // The texts follow the 35 fixed bytes back to back, in the order source, headword, reading,
    // fourth, so each start depends on the lengths before it.
    size_t text = at + 35;
    r.source = ReadUnits(buffer, text, r.source_length);
    text += 2 * r.source_length;
    r.headword = ReadUnits(buffer, text, r.headword_length);
    text += 2 * r.headword_length;
    r.reading = ReadUnits(buffer, text, r.reading_length);
    text += 2 * r.reading_length;
    r.fourth = ReadUnits(buffer, text, r.fourth_length);
    // Lengths count code units of two bytes: 1, 1, 3 and 1 give 35 + 2 * 6 = 47, and the next
    // record starts there.
    r.bytes = 35 + 2 * (r.source_length + r.headword_length + r.reading_length + r.fourth_length);
    at += r.bytes;
    records.push_back(std::move(r));
  }
  return records;
}

std::vector<LookupEntry> ReadLookupEntries(const std::vector<uint8_t>& buffer) {
  std::vector<LookupEntry> entries;
  int32_t count = Read32(buffer, 0);
  // Twenty entries fill the buffer exactly: 80 + 20 * 44,496 = 890,000 bytes.
  if (count < 0 || count > 20) throw std::runtime_error("bad entry count");
  for (int32_t i = 0; i < count; ++i) {
    size_t at = 80 + size_t{44'496} * i;
    LookupEntry entry;
    entry.headword = ReadTerminated(buffer, at + 512, 256);
    entry.reading = ReadTerminated(buffer, at + 1024, 256);
    int32_t senses = Read32(buffer, at + 1536);
    if (senses < 0 || senses > 8) throw std::runtime_error("bad sense count");
    for (int32_t k = 0; k < senses; ++k) {
      // Eight senses of 5,360 bytes from 1,540 end at 44,420, where the entry's kind is stored.
      size_t s = at + 1540 + size_t{5'360} * k;
      LookupSense sense;
      sense.pos = Read32(buffer, s);
      int32_t translations = Read32(buffer, s + 4);
      if (translations < 0 || translations > 8) throw std::runtime_error("bad translation count");
      size_t text = s + 808;
      for (int32_t t = 0; t < translations; ++t) {
        // Eight 4-byte lengths from 776 end at 808, where the translations begin, packed without
        // terminators.
        int32_t length = Read32(buffer, s + 776 + 4 * t);
        sense.translations.push_back(ReadUnits(buffer, text, length));
        text += 2 * length;
      }
      // The mark sits at 5,300, so the translations of one sense share 4,492 bytes, or 2,246
      // units.
      if (text > s + 5300) throw std::runtime_error("translations overflow their room");
      sense.mark = buffer.at(s + 5300);
      entry.senses.push_back(std::move(sense));
    }
    entry.kind = Read32(buffer, at + 44'420);
    entry.sub_id = Read32(buffer, at + 44'424);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace pellam::standins::testing
