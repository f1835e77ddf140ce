// One loaded markup scheme in memory and the questions the chain's stages ask
// about markup: what kind of markup a text is and which element it names,
// whether an element is empty, which end tag closes a start tag, whether one
// element may contain another or must be enclosed by it, which flags and
// attribute lists an element has, and which named character references exist.
//
// Texts are UTF-16 markup as it stands in a document ("<P class=x>", "</td>",
// "&amp;"). Element names compare ignoring case; reference names are exact.
// Queries about a text that is not markup, or an element the tables do not
// hold, answer with a stated default and report nothing.
//
// Threading: the tables are filled once (by the scheme loader) and then only
// read; one object belongs to one chain on one thread (it remembers the
// element names it was last asked about, so even its const questions must not
// come from two threads at once). Copies (the copy constructor, Clone,
// CopyFrom into an empty object) share the tables until one of them is
// changed, so copying a cached scheme costs no table copy; shared tables are
// never changed in place, so copies may live on different threads.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/chain/token.h"

namespace pellam::chain {

class TokenTextStore;

using MarkupNameSet = std::set<std::u16string, std::less<>>;

// What a scheme says about one element; the names in the sets are upper case.
struct MarkupTagInfo {
  bool empty = false;           // no content and no end tag
  bool treat_as_empty = false;  // atomic: content kept whole in the start tag
  bool breaking = false;        // markup is a sentence boundary
  bool dont_copy = false;       // left out of the recorded open-element state
  bool dont_translate = false;  // content is not translated
  MarkupNameSet can_contain;
  MarkupNameSet required_containers;
  MarkupNameSet dont_copy_attributes;
  MarkupNameSet translate_attributes;
};

enum class MarkupKind {
  kReference = 0,  // "&..."
  kStartTag = 1,   // "<...", also declarations "<!" and processing instructions "<?"
  kEndTag = 2,     // "</..."
};

// Hashes a name held as a string or as a view, so that a table keyed by names
// is searched with a view of a text's name, without a copy.
struct MarkupNameHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view name) const {
    return std::hash<std::u16string_view>{}(name);
  }
};

// The tables of one scheme.
struct MarkupTables {
  // Element name (upper case) to its entry, hashed (in no order): every
  // markup token asks it. The first entry of a name wins.
  std::unordered_map<std::u16string, MarkupTagInfo, MarkupNameHash, std::equal_to<>> tags;
  // Character code to reference name (case as written), ascending codes; the
  // first reference of a code wins.
  std::map<char32_t, std::u16string> references;
  // One bit per UTF-16 unit that can begin a character with a reference: the
  // unit of each code below 0x10000, the high surrogate of each code above.
  // Kept with `references`, so that a character without one (nearly every
  // character of a text) is told by one test.
  std::bitset<0x10000> reference_units;
  // Reference name to character code, for look-ups from the text's side; the
  // first reference of a name wins.
  std::map<std::u16string, char32_t, std::less<>> codes;
  // Reference names that stay references in the text (PRESERVE).
  MarkupNameSet preserved;
  // Attributes (upper case) whose values are translated in every element.
  MarkupNameSet global_translate_attributes;
  size_t longest_reference_name = 0;
};

struct CharacterReference {
  std::u16string_view name;  // points into the tables
  char32_t code;
};

class MarkupTags {
 public:
  virtual ~MarkupTags();
  MarkupTags& operator=(const MarkupTags&) = delete;

  // Tells what kind of markup `text` is and its name (a view into `text`, case
  // as written). Either out-parameter may be null. The kind is set as soon as
  // the first markup character is seen, also when the result is false.
  virtual bool ParseMarkup(std::u16string_view text, std::u16string_view* name,
                           MarkupKind* kind) const = 0;
  // "</P>" for "<P class=x>": the end tag that closes a start tag.
  virtual std::u16string EndTagText(std::u16string_view start_tag) const = 0;
  // "<TD>" for "</TD>".
  virtual std::u16string StartTagText(std::u16string_view end_tag) const = 0;
  // "<!..." and "<?..." markup.
  virtual bool IsDeclaration(std::u16string_view text) const = 0;
  // A new object holding the same tables, without text store.
  [[nodiscard]] virtual std::unique_ptr<MarkupTags> Clone() const = 0;
  // Whether the markup has no end tag: references yes, end tags no, start
  // tags written "<A .../>" yes, other elements as their EMPTY flag says,
  // anything else not; the empty text counts as empty.
  virtual bool IsEmpty(std::u16string_view text) const;
  // Whether the child may be open inside the container: only a known child
  // that the container's CANCONTAIN list does not name is refused.
  virtual bool CanContain(std::u16string_view container, std::u16string_view child) const;

  // Token forms. The token's text comes from the text store; a token that is
  // no element markup (types 69 to 71), or whose text the store lacks,
  // answers as each form says.
  //
  // Whether the token is element markup, by its type alone.
  static bool IsMarkupToken(Token token) {
    const TokenType type = TypeOf(token);
    return type == token_type::kStartTag || type == token_type::kEndTag ||
           type == token_type::kReference;
  }
  // The end tag for a start-tag token of an element that has one; else "".
  std::u16string EndTagFor(Token token) const;
  // The start tag for an end-tag token; else "".
  std::u16string StartTagFor(Token token) const;
  bool IsDeclarationToken(Token token) const;
  // True when the token side is no element markup; false when its text is
  // missing; otherwise as the text form.
  bool CanContain(std::u16string_view container, Token child) const;
  bool CanContain(Token container, std::u16string_view child) const;
  // True unless both are element markup; then both texts are needed.
  bool CanContain(Token container, Token child) const;
  // Empty for a token that is no element markup or has no text.
  MarkupNameSet GetDontCopyAttributes(Token token) const;
  MarkupNameSet GetTranslateAttributes(Token token) const;

  // The entry of a start or end tag's element; null for other texts and for
  // elements the tables do not hold. Points into the tables.
  const MarkupTagInfo* FindTagEntry(std::u16string_view text) const;
  // Whether the container's element is one of the child's REQUIREDCONTAINERS.
  bool IsRequiredContainer(std::u16string_view container, std::u16string_view child) const;
  // A start tag and an end tag of the same element.
  bool IsMatchingEndTag(std::u16string_view start_tag, std::u16string_view end_tag) const;
  // Two pieces of markup of the same kind and element.
  bool IsSameElement(std::u16string_view first, std::u16string_view second) const;
  // Markup of any kind whose name is `name`, ignoring case.
  bool IsElement(std::u16string_view text, std::u16string_view name) const;

  bool IsBreaking(std::u16string_view text) const;
  bool HasDontCopyAttributes(std::u16string_view text) const;
  bool HasTranslateAttributes(std::u16string_view text) const;
  MarkupNameSet GetDontCopyAttributes(std::u16string_view text) const;
  MarkupNameSet GetTranslateAttributes(std::u16string_view text) const;
  MarkupNameSet GetGlobalTranslateAttributes() const;

  // The code of the reference named exactly `name` ("notin", not "not").
  std::optional<char32_t> FindReference(std::u16string_view name) const;
  // The longest reference name that `text` begins with, for references
  // written without their ";" ("&notit" holds "not").
  std::optional<CharacterReference> FindLongestReferencePrefix(std::u16string_view text) const;
  bool IsPreserved(std::u16string_view reference_name) const;

  const MarkupTables& Tables() const { return *tables_; }

  // Building. Each addition keeps an entry already present (same element
  // name, same code, same reference name) and drops the new one.
  // Returns whether the tag was added; its name is upper-cased.
  bool AddTag(std::u16string_view name, MarkupTagInfo info);
  void AddCharacterReference(char32_t code, std::u16string_view name);
  void AddPreservedName(std::u16string_view name);
  void AddGlobalTranslateAttribute(std::u16string_view name);
  // Adds the other object's tables to these and takes its text store.
  void CopyFrom(const MarkupTags& other);

  TokenTextStore* text_store() const { return text_store_; }
  void set_text_store(TokenTextStore* store) { text_store_ = store; }

 protected:
  MarkupTags();
  // Shares the tables; the text store stays null.
  MarkupTags(const MarkupTags& other);

 private:
  MarkupTables& MutableTables();
  // The text of an element-markup token; nullopt for other tokens and for a
  // text the store lacks.
  std::optional<std::u16string_view> MarkupTextOf(Token token) const;
  // The entry of an element name as written; null when the tables lack it.
  const MarkupTagInfo* FindNamedEntry(std::u16string_view name) const;
  // Forgets the remembered names (their entries point into the tables).
  void ForgetNames();

  std::shared_ptr<const MarkupTables> tables_;
  TokenTextStore* text_store_ = nullptr;
  // The names last looked up, as written, with their entries: every stage
  // asks about the same tag again, and a remembered name is found without
  // upper-casing and hashing it. Slot chosen by length and end characters.
  static constexpr std::size_t kRememberedNameLength = 15;
  static constexpr std::size_t kRememberedNames = 64;
  struct RememberedName {
    std::uint8_t length = 0;  // 0: an empty slot
    std::array<char16_t, kRememberedNameLength> name;
    const MarkupTagInfo* entry = nullptr;
  };
  mutable std::array<RememberedName, kRememberedNames> remembered_{};
};

}  // namespace pellam::chain
