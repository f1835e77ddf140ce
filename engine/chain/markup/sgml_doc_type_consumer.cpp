/*
 * Pulls tokens until a document type declaration turns up and cuts the quoted identifier out of
 * its text. ReadSGMLPublicDocType wires a tokenizer and consumer over the given producer for one
 * such search, with a text store shared by all three.
 */
#include "engine/chain/markup/sgml_doc_type_consumer.h"

#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

constexpr std::u16string_view kWhiteSpace = u" \t\r\n\f";
constexpr std::u16string_view kNameCharacters =
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.";

}  // namespace

SGMLDocTypeConsumer::SGMLDocTypeConsumer(Producer* upstream, const MarkupTags* tags,
                                         const TokenTextStore* store)
    : Consumer(upstream), tags_(tags), store_(store) {}

std::u16string SGMLDocTypeConsumer::FindPublicId() {
  std::u16string result;
  for (Token token = PullUpstream(); TypeOf(token) != token_type::kEOF; token = PullUpstream()) {
    if (TypeOf(token) != token_type::kStartTag && TypeOf(token) != token_type::kEndTag) continue;
    const std::u16string_view text = store_->Text(token);
    std::u16string_view name;
    if (text.empty() || !tags_->ParseMarkup(text, &name, nullptr)) continue;
    if (EqualsIgnoreCase(name, u"!DOCTYPE")) {
      ExtractDocTypeId(text, result);
      break;
    }
    // A comment ends the search only if an identifier was extracted from it; otherwise a later
    // declaration can still be found.
    if (EqualsIgnoreCase(name, u"!--") && ExtractDocTypeId(text, result)) break;
  }
  return result;
}

bool SGMLDocTypeConsumer::ExtractDocTypeId(std::u16string_view text, std::u16string& id) {
  constexpr std::u16string_view kDeclaration = u"<!DOCTYPE";
  std::size_t p = text.find(kDeclaration);
  if (p == text.npos) return false;
  p = text.find_first_not_of(kWhiteSpace, p + kDeclaration.size());
  if (p == text.npos) return false;
  p = text.find_first_not_of(kNameCharacters, p);
  if (p == text.npos) return false;
  p = text.find_first_not_of(kWhiteSpace, p);
  if (p == text.npos) return false;
  const std::u16string_view rest = text.substr(p);
  if (!rest.starts_with(u"PUBLIC") && !rest.starts_with(u"SYSTEM")) return false;
  // Both keywords are 6 characters long, so one offset skips either.
  const std::size_t q = text.find_first_not_of(kWhiteSpace, p + 6);
  if (q == text.npos) return false;
  // Whatever character stands at q also serves as the closing one. In <!DOCTYPE HTML PUBLIC "abc">
  // q is 22 and e is 26, so 26 - 22 - 1 = 3 characters are taken from position 23.
  const std::size_t e = text.find(text[q], q + 1);
  if (e == text.npos) return false;
  id = text.substr(q + 1, e - q - 1);
  return true;
}

std::u16string ReadSGMLPublicDocType(Producer& head, TokenAllocator& allocator) {
  TokenTextStore store;
  SGMLMarkupTags tags;
  tags.set_text_store(&store);
  SGMLTokenizer tokenizer(&head, &tags, &allocator, &store);
  SGMLDocTypeConsumer consumer(&tokenizer, &tags, &store);
  // Set before FindPublicId pulls the first token, so that the producer, tokenizer and consumer
  // work with one store.
  head.SetTokenAllocator(&allocator);
  head.SetTextStore(&store);
  return consumer.FindPublicId();
}

}  // namespace pellam::chain
