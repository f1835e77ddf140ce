// AltWordInfo_X: one alternate translation of a word as the alternate-words
// object hands it out. Value type; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace pellam::engine {

class AltWordInfo_X {
 public:
  virtual ~AltWordInfo_X() = default;

  std::u16string source_text;
  std::u16string target_text;
  uint32_t source_pos = 0;
  uint32_t target_pos = 0;
  uint32_t dict_word_len = 0;
  uint32_t dict_id = 0;  // index of the style's dictionary, 99999 for none
  bool enabled = true;
};

}  // namespace pellam::engine
