#include "engine/chain/token_text_store.h"

#include <algorithm>

namespace pellam::chain {

void TokenTextStore::Set(Token token, std::u16string_view text) {
  const Serial serial = SerialOf(token);
  const std::size_t page_index = serial >> kPageBits;
  if (page_index >= pages_.size()) pages_.resize(page_index + 1);
  if (!pages_[page_index]) pages_[page_index] = std::make_unique<Page>();
  char16_t* copy = pool_.Allocate(text.size() + 1);
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = u'\0';
  (*pages_[page_index])[serial & ((1u << kPageBits) - 1)] = {copy, text.size()};
}

const TokenTextStore::Entry* TokenTextStore::Find(Token token) const {
  const Serial serial = SerialOf(token);
  const std::size_t page_index = serial >> kPageBits;
  if (page_index >= pages_.size() || !pages_[page_index]) return nullptr;
  const Entry& entry = (*pages_[page_index])[serial & ((1u << kPageBits) - 1)];
  return entry.text ? &entry : nullptr;
}

bool TokenTextStore::Get(Token token, const char16_t*& text) const {
  const Entry* entry = Find(token);
  text = entry ? entry->text : nullptr;
  return entry != nullptr;
}

bool TokenTextStore::GetWithLength(Token token, const char16_t*& text, std::size_t& length) const {
  const Entry* entry = Find(token);
  text = entry ? entry->text : nullptr;
  if (entry) length = entry->length;
  return entry != nullptr;
}

std::u16string_view TokenTextStore::Text(Token token) const {
  const Entry* entry = Find(token);
  return entry ? std::u16string_view(entry->text, entry->length) : std::u16string_view();
}

}  // namespace pellam::chain
