#include "engine/chain/token_text_store.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace pellam::chain {

namespace {

// Every UTF-16 unit followed by a NUL: the stored form of every text of one
// character.
const char16_t* SingleCharacters() {
  static const std::array<char16_t, 2 * 65536> table = [] {
    std::array<char16_t, 2 * 65536> units{};
    for (std::size_t unit = 0; unit < 65536; ++unit) units[2 * unit] = static_cast<char16_t>(unit);
    return units;
  }();
  return table.data();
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
    stored = SingleCharacters() + 2 * static_cast<std::size_t>(text[0]);
  } else {
    char16_t* copy = pool_.Allocate(text.size() + 1);
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = u'\0';
    stored = copy;
  }
  Page& page = *pages_[page_index];
  page.texts[serial & (kPageSize - 1)] = stored;
  page.lengths[serial & (kPageSize - 1)] = static_cast<std::uint32_t>(text.size());
}

bool TokenTextStore::Find(Token token, const char16_t*& text, std::size_t& length) const {
  const Serial serial = SerialOf(token);
  const std::size_t page_index = serial >> kPageBits;
  if (page_index >= pages_.size() || !pages_[page_index]) return false;
  const Page& page = *pages_[page_index];
  text = page.texts[serial & (kPageSize - 1)];
  length = page.lengths[serial & (kPageSize - 1)];
  return text != nullptr;
}

bool TokenTextStore::Get(Token token, const char16_t*& text) const {
  std::size_t length = 0;
  if (Find(token, text, length)) return true;
  text = nullptr;
  return false;
}

bool TokenTextStore::GetWithLength(Token token, const char16_t*& text, std::size_t& length) const {
  std::size_t found_length = 0;
  if (!Find(token, text, found_length)) {
    text = nullptr;
    return false;
  }
  length = found_length;
  return true;
}

std::u16string_view TokenTextStore::Text(Token token) const {
  const char16_t* text = nullptr;
  std::size_t length = 0;
  return Find(token, text, length) ? std::u16string_view(text, length) : std::u16string_view();
}

}  // namespace pellam::chain
