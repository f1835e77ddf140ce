/*
 * Answers questions about markup by having the subclass's ParseMarkup split a text into kind and
 * name, then looking the name up in tables held through a shared pointer. Questions about an
 * element's entry pass through FindTagEntry to FindNamedEntry, which remembers recent names with
 * pointers into the current tables. Token forms fetch the text with MarkupTextOf and hand it to
 * the text form, so the text store has to be set first. Additions write through MutableTables,
 * which drops the remembered names and parts from tables shared with a copy before anything
 * changes.
 */
#include "engine/chain/markup/markup_tags.h"

#include <algorithm>
#include <array>

#include "engine/chain/token_text_store.h"
#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

bool IsStartOrEndTag(MarkupKind kind) {
  return kind == MarkupKind::kStartTag || kind == MarkupKind::kEndTag;
}

// The upper-case form of a tag name, as the tables keep names: a short ASCII
// name (every HTML one) is mapped in place, without a library call or an
// allocation.
class UpperName {
 public:
  explicit UpperName(std::u16string_view name) {
    // AddTag builds its keys with ToUpper, so this short path must give the same result for ASCII
    // names, or look-ups would miss. A name of more than 32 units, or with a non-ASCII one, goes
    // to ToUpper itself.
    if (name.size() <= kShort &&
        std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; })) {
      for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        short_[i] = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
      }
      view_ = std::u16string_view(short_.data(), name.size());
    } else {
      long_ = ToUpper(name);
      view_ = long_;
    }
  }
  // view_ points into this object's own short_ or long_; a member-wise copy would still point into
  // the source object.
  UpperName(const UpperName&) = delete;
  UpperName& operator=(const UpperName&) = delete;

  std::u16string_view view() const { return view_; }

 private:
  static constexpr std::size_t kShort = 32;
  // Left unset on purpose of speed or not, just the first name.size() units are written, and view_
  // covers no more than those.
  std::array<char16_t, kShort> short_;
  std::u16string long_;
  std::u16string_view view_;
};

// The reference bits and the longest name length need no test: they change only in
// AddCharacterReference, which leaves entries in `references` and `codes` as well.
bool IsEmptyTables(const MarkupTables& tables) {
  return tables.tags.empty() && tables.references.empty() && tables.codes.empty() &&
         tables.preserved.empty() && tables.global_translate_attributes.empty();
}

}  // namespace

// Starts with an empty table set, not a null pointer, so queries can dereference tables_ without a
// check.
MarkupTags::MarkupTags() : tables_(std::make_shared<const MarkupTables>()) {}

MarkupTags::MarkupTags(const MarkupTags& other) : tables_(other.tables_) {}

MarkupTags::~MarkupTags() = default;

MarkupTables& MarkupTags::MutableTables() {
  // Tables shared with a copy are never changed in place: the copy (possibly
  // in the scheme cache, read by other threads) keeps the old ones.
  ForgetNames();
  // With one copy alive the count is 2, so this object moves to a fresh duplicate and the copy
  // keeps the old tables. Do not keep the returned reference across a later copy of this object,
  // since writing through it would then change shared tables.
  if (tables_.use_count() > 1) tables_ = std::make_shared<const MarkupTables>(*tables_);
  return const_cast<MarkupTables&>(*tables_);
}

void MarkupTags::ForgetNames() {
  // Length 0 is enough to void a slot, because FindNamedEntry never compares an empty name with
  // one.
  for (RememberedName& remembered : remembered_) remembered.length = 0;
}

bool MarkupTags::IsEmpty(std::u16string_view text) const {
  if (text.empty()) return true;
  MarkupKind kind;
  if (!ParseMarkup(text, nullptr, &kind)) return false;
  if (kind == MarkupKind::kReference) return true;
  if (kind == MarkupKind::kEndTag) return false;
  // An XML-style "<A id=x/>" closes itself, whatever the element; the line
  // feed a start tag takes after its ">" does not hide that.
  if (kind == MarkupKind::kStartTag) {
    std::u16string_view tag = text;
    while (!tag.empty() && (tag.back() == u'\n' || tag.back() == u'\r')) tag.remove_suffix(1);
    if (tag.ends_with(u"/>")) return true;
  }
  // Declarations are start tags too and are looked up by name like elements. An element the tables
  // lack counts as not empty, so EndTagFor still builds an end tag for it.
  const MarkupTagInfo* entry = FindTagEntry(text);
  return entry != nullptr && entry->empty;
}

bool MarkupTags::CanContain(std::u16string_view container, std::u16string_view child) const {
  MarkupKind container_kind;
  // An end tag opens nothing, so it cannot forbid what comes after it.
  if (ParseMarkup(container, nullptr, &container_kind) && container_kind == MarkupKind::kEndTag)
    return true;
  std::u16string_view child_name;
  MarkupKind child_kind;
  if (!ParseMarkup(child, &child_name, &child_kind) || !IsStartOrEndTag(child_kind)) return true;
  const MarkupTagInfo* entry = FindTagEntry(container);
  if (entry == nullptr) return true;
  const UpperName upper_child(child_name);
  // If TABLE lists just TR and the tables also hold P, then TR is allowed here, P is refused by
  // the next line, and an unknown FOO is allowed there.
  if (entry->can_contain.contains(upper_child.view())) return true;
  return !tables_->tags.contains(upper_child.view());
}

std::optional<std::u16string_view> MarkupTags::MarkupTextOf(Token token) const {
  const char16_t* text;
  size_t length;
  if (!IsMarkupToken(token) || text_store_ == nullptr ||
      !text_store_->GetWithLength(token, text, length))
    return std::nullopt;
  // The view refers to the characters GetWithLength handed out and makes no copy, so it must not
  // outlive them.
  return std::u16string_view(text, length);
}

std::u16string MarkupTags::EndTagFor(Token token) const {
  const std::optional<std::u16string_view> text = MarkupTextOf(token);
  MarkupKind kind;
  if (!text || !ParseMarkup(*text, nullptr, &kind) || kind != MarkupKind::kStartTag ||
      IsEmpty(*text))
    return {};
  return EndTagText(*text);
}

std::u16string MarkupTags::StartTagFor(Token token) const {
  const std::optional<std::u16string_view> text = MarkupTextOf(token);
  MarkupKind kind;
  if (!text || !ParseMarkup(*text, nullptr, &kind) || kind != MarkupKind::kEndTag) return {};
  return StartTagText(*text);
}

bool MarkupTags::IsDeclarationToken(Token token) const {
  const std::optional<std::u16string_view> text = MarkupTextOf(token);
  return text && IsDeclaration(*text);
}

bool MarkupTags::CanContain(std::u16string_view container, Token child) const {
  if (!IsMarkupToken(child)) return true;
  const std::optional<std::u16string_view> child_text = MarkupTextOf(child);
  return child_text && CanContain(container, *child_text);
}

bool MarkupTags::CanContain(Token container, std::u16string_view child) const {
  if (!IsMarkupToken(container)) return true;
  const std::optional<std::u16string_view> container_text = MarkupTextOf(container);
  return container_text && CanContain(*container_text, child);
}

bool MarkupTags::CanContain(Token container, Token child) const {
  if (!IsMarkupToken(container) || !IsMarkupToken(child)) return true;
  const std::optional<std::u16string_view> container_text = MarkupTextOf(container);
  const std::optional<std::u16string_view> child_text = MarkupTextOf(child);
  return container_text && child_text && CanContain(*container_text, *child_text);
}

MarkupNameSet MarkupTags::GetDontCopyAttributes(Token token) const {
  const std::optional<std::u16string_view> text = MarkupTextOf(token);
  return text ? GetDontCopyAttributes(*text) : MarkupNameSet();
}

MarkupNameSet MarkupTags::GetTranslateAttributes(Token token) const {
  const std::optional<std::u16string_view> text = MarkupTextOf(token);
  return text ? GetTranslateAttributes(*text) : MarkupNameSet();
}

const MarkupTagInfo* MarkupTags::FindTagEntry(std::u16string_view text) const {
  std::u16string_view name;
  MarkupKind kind;
  // References are turned away here, since one named "sub" would otherwise find the entry of an
  // element SUB.
  if (!ParseMarkup(text, &name, &kind) || !IsStartOrEndTag(kind)) return nullptr;
  return FindNamedEntry(name);
}

const MarkupTagInfo* MarkupTags::FindNamedEntry(std::u16string_view name) const {
  const auto look_up = [&] {
    // The temporary UpperName lives to the end of this statement, which is long enough: the
    // iterator found does not refer to it.
    const auto found = tables_->tags.find(UpperName(name).view());
    return found == tables_->tags.end() ? nullptr : &found->second;
  };
  // Names over 15 units do not fit a slot, and an empty name has no front() or back() for the slot
  // formula.
  if (name.empty() || name.size() > kRememberedNameLength) return look_up();
  RememberedName& remembered =
      remembered_[(name.size() * 7 + name.front() * 3 + name.back()) % kRememberedNames];
  if (remembered.length == name.size() &&
      std::equal(name.begin(), name.end(), remembered.name.begin()))
    return remembered.entry;
  // A miss is remembered too, as a null entry, so repeated questions about an unknown element also
  // skip the table.
  remembered.entry = look_up();
  std::copy(name.begin(), name.end(), remembered.name.begin());
  remembered.length = static_cast<std::uint8_t>(name.size());
  return remembered.entry;
}

bool MarkupTags::IsRequiredContainer(std::u16string_view container,
                                     std::u16string_view child) const {
  std::u16string_view container_name;
  MarkupKind container_kind;
  const bool container_parsed = ParseMarkup(container, &container_name, &container_kind);
  if (container_parsed && container_kind == MarkupKind::kEndTag) return false;
  const MarkupTagInfo* entry = FindTagEntry(child);
  if (entry == nullptr || entry->required_containers.empty()) return false;
  // A container that is not markup is looked up under the empty name, so it counts only if the
  // child's list holds that name.
  return entry->required_containers.contains(container_parsed ? ToUpper(container_name)
                                                              : std::u16string());
}

bool MarkupTags::IsMatchingEndTag(std::u16string_view start_tag,
                                  std::u16string_view end_tag) const {
  std::u16string_view start_name, end_name;
  MarkupKind start_kind, end_kind;
  // The tables are not asked, so unknown elements match as well. The argument order matters: "<P>"
  // with "</p>" matches, the reverse does not.
  return ParseMarkup(start_tag, &start_name, &start_kind) &&
         ParseMarkup(end_tag, &end_name, &end_kind) && start_kind == MarkupKind::kStartTag &&
         end_kind == MarkupKind::kEndTag && EqualsIgnoreCase(start_name, end_name);
}

bool MarkupTags::IsSameElement(std::u16string_view first, std::u16string_view second) const {
  std::u16string_view first_name, second_name;
  MarkupKind first_kind, second_kind;
  return ParseMarkup(first, &first_name, &first_kind) &&
         ParseMarkup(second, &second_name, &second_kind) && first_kind == second_kind &&
         EqualsIgnoreCase(first_name, second_name);
}

bool MarkupTags::IsElement(std::u16string_view text, std::u16string_view name) const {
  std::u16string_view parsed;
  return ParseMarkup(text, &parsed, nullptr) && EqualsIgnoreCase(parsed, name);
}

bool MarkupTags::IsBreaking(std::u16string_view text) const {
  const MarkupTagInfo* entry = FindTagEntry(text);
  return entry != nullptr && entry->breaking;
}

bool MarkupTags::HasDontCopyAttributes(std::u16string_view text) const {
  const MarkupTagInfo* entry = FindTagEntry(text);
  return entry != nullptr && !entry->dont_copy_attributes.empty();
}

bool MarkupTags::HasTranslateAttributes(std::u16string_view text) const {
  const MarkupTagInfo* entry = FindTagEntry(text);
  return entry != nullptr && !entry->translate_attributes.empty();
}

MarkupNameSet MarkupTags::GetDontCopyAttributes(std::u16string_view text) const {
  const MarkupTagInfo* entry = FindTagEntry(text);
  return entry == nullptr ? MarkupNameSet() : entry->dont_copy_attributes;
}

MarkupNameSet MarkupTags::GetTranslateAttributes(std::u16string_view text) const {
  const MarkupTagInfo* entry = FindTagEntry(text);
  return entry == nullptr ? MarkupNameSet() : entry->translate_attributes;
}

MarkupNameSet MarkupTags::GetGlobalTranslateAttributes() const {
  return tables_->global_translate_attributes;
}

std::optional<char32_t> MarkupTags::FindReference(std::u16string_view name) const {
  const auto found = tables_->codes.find(name);
  if (found == tables_->codes.end()) return std::nullopt;
  return found->second;
}

std::optional<CharacterReference> MarkupTags::FindLongestReferencePrefix(
    std::u16string_view text) const {
  // Lengths run downwards, so the first hit is the longest. With "not" in the tables and a longest
  // name of 6, "notit=1" is tried as "notit=", "notit", "noti" and then "not". The returned name
  // views the table's key and lasts only as long as the tables do.
  for (size_t length = std::min(text.size(), tables_->longest_reference_name); length > 0;
       --length) {
    const auto found = tables_->codes.find(text.substr(0, length));
    if (found != tables_->codes.end()) return CharacterReference{found->first, found->second};
  }
  return std::nullopt;
}

bool MarkupTags::IsPreserved(std::u16string_view reference_name) const {
  return tables_->preserved.contains(reference_name);
}

bool MarkupTags::AddTag(std::u16string_view name, MarkupTagInfo info) {
  std::u16string upper = ToUpper(name);
  // Tested before MutableTables, so that a dropped tag does not cause a copy of shared tables.
  if (tables_->tags.contains(upper)) return false;
  MutableTables().tags.emplace(std::move(upper), std::move(info));
  return true;
}

void MarkupTags::AddCharacterReference(char32_t code, std::u16string_view name) {
  // Both maps must know their key before the call can be skipped. After 0x26 with "amp", adding
  // 0x26 with "AMP" leaves the code's name alone but still records the second name in `codes`.
  if (tables_->references.contains(code) && tables_->codes.contains(name)) return;
  MarkupTables& tables = MutableTables();
  if (tables.references.try_emplace(code, name).second) {
    // A code beyond the code space stands for no character of a text.
    if (code < 0x10000) {
      tables.reference_units.set(code);
    } else if (code <= 0x10FFFF) {
      // For 0x1D504 the offset 0xD504 shifted by 10 is 0x35, which sets unit 0xD835. 1024 codes
      // share one high surrogate, so a set bit means only that a reference is possible.
      tables.reference_units.set(0xD800 + ((code - 0x10000) >> 10));
    }
  }
  tables.codes.try_emplace(std::u16string(name), code);
  // Bounds the search in FindLongestReferencePrefix; were it too small, longer names would never
  // be tried.
  tables.longest_reference_name = std::max(tables.longest_reference_name, name.size());
}

void MarkupTags::AddPreservedName(std::u16string_view name) {
  if (!tables_->preserved.contains(name)) MutableTables().preserved.emplace(name);
}

void MarkupTags::AddGlobalTranslateAttribute(std::u16string_view name) {
  std::u16string upper = ToUpper(name);
  if (!tables_->global_translate_attributes.contains(upper))
    MutableTables().global_translate_attributes.insert(std::move(upper));
}

void MarkupTags::CopyFrom(const MarkupTags& other) {
  if (&other == this) return;
  text_store_ = other.text_store_;
  if (IsEmptyTables(*tables_)) {
    // This path bypasses MutableTables, so names remembered as missing from the empty tables must
    // be dropped here.
    ForgetNames();
    tables_ = other.tables_;
    return;
  }
  // Hold the source tables: they may be ours, which MutableTables replaces
  // while they are walked.
  const std::shared_ptr<const MarkupTables> source = other.tables_;
  for (const auto& [name, info] : source->tags) AddTag(name, info);
  // Codes first, so that each code keeps the name it has in the source.
  for (const auto& [code, name] : source->references) AddCharacterReference(code, name);
  // Adds the further names of codes that already have one. Were this loop first, "AMP" would sort
  // before "amp" and become the name of 0x26.
  for (const auto& [name, code] : source->codes) AddCharacterReference(code, name);
  for (const auto& name : source->preserved) AddPreservedName(name);
  for (const auto& name : source->global_translate_attributes) AddGlobalTranslateAttribute(name);
}

}  // namespace pellam::chain
