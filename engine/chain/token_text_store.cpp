#include "engine/chain/token_text_store.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace pellam::chain {

namespace {

// Units before a stored text that hold its length.
constexpr std::size_t kLengthUnits = 2;

// Every UTF-16 unit as a stored text of one character: its length, the unit
// and a NUL.
constexpr std::size_t kSingleStride = kLengthUnits + 2;
const char16_t* SingleCharacters() {
  static const std::array<char16_t, kSingleStride* 65536> table = [] {
    std::array<char16_t, kSingleStride * 65536> units{};
    for (std::size_t unit = 0; unit < 65536; ++unit) {
      units[kSingleStride * unit] = 1;
      units[kSingleStride * unit + kLengthUnits] = static_cast<char16_t>(unit);
    }
    return units;
  }();
  return table.data() + kLengthUnits;
}

}  // namespace

void TokenTextStore::Set(Token token, std::u16string_view text) {
  if (text.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a token text of 2^32 characters or more");
  const Serial serial = SerialOf(token);
  const std::size_t page_index = serial >> kPageBits;
  if (page_index >= pages_.size()) pages_.resize(page_index + 1);
  if (!pages_[page_index]) pages_[page_index] = std::make_unique<Page>();
  const char16_t* stored;
  if (text.size() == 1) {
    stored = SingleCharacters() + kSingleStride * static_cast<std::size_t>(text[0]);
  } else {
    char16_t* copy = pool_.Allocate(kLengthUnits + text.size() + 1) + kLengthUnits;
    copy[-2] = static_cast<char16_t>(text.size() & 0xFFFFu);
    copy[-1] = static_cast<char16_t>(text.size() >> 16);
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = u'\0';
    stored = copy;
  }
  pages_[page_index]->texts[serial & (kPageSize - 1)] = stored;
}

}  // namespace pellam::chain
