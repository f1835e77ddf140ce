// The markup tag tables with the SGML rules of markup syntax: the one kind of
// tables every markup chain owns. See markup_tags.h for the queries.
//
// Threading and guarantees as for MarkupTags.
#pragma once

#include "engine/chain/markup/markup_tags.h"

namespace pellam::chain {

class SGMLMarkupTags final : public MarkupTags {
 public:
  SGMLMarkupTags() = default;
  SGMLMarkupTags(const SGMLMarkupTags& other) = default;

  using MarkupTags::CanContain;

  // Leading spaces, tabs and line feeds are skipped (carriage returns are
  // not). "&" starts a reference (a "#" after it is skipped and the next
  // character is taken whatever it is), "</" an end tag, "<!" and "<?" a start
  // tag whose name begins with that "!" or "?", any other "<" a start tag. The
  // name runs over ASCII letters, digits, "." and "-"; an empty name is no
  // markup.
  bool ParseMarkup(std::u16string_view text, std::u16string_view* name,
                   MarkupKind* kind) const override;
  std::u16string EndTagText(std::u16string_view start_tag) const override;
  std::u16string StartTagText(std::u16string_view end_tag) const override;
  bool IsDeclaration(std::u16string_view text) const override;
  [[nodiscard]] std::unique_ptr<MarkupTags> Clone() const override;
  // Declarations are empty and may stand in any element.
  bool IsEmpty(std::u16string_view text) const override;
  bool CanContain(std::u16string_view container, std::u16string_view child) const override;
};

}  // namespace pellam::chain
