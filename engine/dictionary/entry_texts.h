// EntryTexts: the texts of one dictionary entry as the browsing objects hand
// it out: the two source forms ("Singular", "Plural"), the part-of-speech
// text (one name, or names joined by ";;"), the translation ("Base Form")
// and the dictionary the entry came from. A plain value; no locking.
#pragma once

#include <string>

namespace pellam::engine::dictionary {

inline constexpr std::u16string_view kSingular = u"Singular";
inline constexpr std::u16string_view kPlural = u"Plural";
inline constexpr std::u16string_view kBaseForm = u"Base Form";
inline constexpr std::u16string_view kMatchAnyInflection = u"Match Any Inflection";
inline constexpr std::u16string_view kUnknown = u"Unknown";

struct EntryTexts {
  std::u16string singular;
  std::u16string plural;
  std::u16string part_of_speech;
  std::u16string base_form;
  std::u16string dictionary;
  bool operator==(const EntryTexts&) const = default;
};

}  // namespace pellam::engine::dictionary
