/*
 * Set turns a token's serial into a page and a slot, and points the slot at a text with its length
 * just in front. One-character texts come from a table shared by all stores, others from a copy in
 * the store's pool. Find in the header reads both alike, so both must keep the same layout.
 */
#include "engine/chain/token_text_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace pellam::chain {

TokenTextStore::Page TokenTextStore::empty_page_;

const char16_t* TokenTextStore::SingleCharacters() {
  // Built once, on first use. With a stride of 4, unit 65 has its length at 260, itself at 262 and
  // its NUL at 263.
  static const std::array<char16_t, kSingleStride* 65536> table = [] {
    std::array<char16_t, kSingleStride * 65536> units{};
    for (std::size_t unit = 0; unit < 65536; ++unit) {
      char16_t* stored = &units[kSingleStride * unit + kLengthUnits];
      WriteLength(stored, 1);
      stored[0] = static_cast<char16_t>(unit);
    }
    return units;
  }();
  return table.data() + kLengthUnits;
}

void TokenTextStore::Set(Token token, std::u16string_view text) {
  if (text.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a token text of 2^32 characters or more");
  const Serial serial = SerialOf(token);
  const std::size_t page_index = serial >> kPageBits;
  // Skipped places get the empty page because Find dereferences every place without a test. Serial
  // 5000 lands in page 1, slot 904.
  if (page_index >= pages_.size()) pages_.resize(page_index + 1, &empty_page_);
  if (pages_[page_index] == &empty_page_) {
    owned_.reserve(owned_.size() + 1);
    owned_.push_back(std::make_unique<Page>());
    pages_[page_index] = owned_.back().get();
  }
  const char16_t* stored;
  if (text.size() == 1) {
    stored = SingleCharacters() + kSingleStride * static_cast<std::size_t>(text[0]);
  } else {
    char16_t* copy = pool_.Allocate(kLengthUnits + text.size() + 1) + kLengthUnits;
    WriteLength(copy, static_cast<std::uint32_t>(text.size()));
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = u'\0';
    stored = copy;
  }
  // Written last, so a failed allocation leaves the earlier text in place.
  pages_[page_index]->texts[serial & (kPageSize - 1)] = stored;
}

}  // namespace pellam::chain
