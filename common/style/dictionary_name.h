// Dictionary names and URLs as a style lists them: the last path component,
// its base name and its suffix, and the dictionary kind the suffix gives.
//
// A name is split as a Windows path is: "/" and "\" both end a folder part,
// the suffix is the text from the last "." of the last component on (a bare
// ".tdjct" has an empty base name). Suffixes compare ignoring case.
// Stateless; any thread.
#pragma once

#include <string_view>

namespace pellam {

enum class DictionaryKind {
  kSystem,     // ".sdjct"
  kTechnical,  // ".tdjct"
  kUser,       // ".zdujct"
  kTma,        // ".zdmjct", the example-sentence file
  kNone,       // anything else, the learning-data file ".lrnjct" included
};

class DictionaryName {
 public:
  static constexpr std::u16string_view kSystemSuffix = u".sdjct";
  static constexpr std::u16string_view kTechnicalSuffix = u".tdjct";
  static constexpr std::u16string_view kUserSuffix = u".zdujct";
  static constexpr std::u16string_view kTmaSuffix = u".zdmjct";
  // The user's example-sentence file every style starts with.
  static constexpr std::u16string_view kDefaultTmaFile = u"file:///_PellamUser.zdmjct";

  // The suffix of `name`, dot included; empty when the last component has no dot.
  static std::u16string_view Suffix(std::u16string_view name);
  // The last path component without its suffix.
  static std::u16string_view BaseName(std::u16string_view name);
  static DictionaryKind Kind(std::u16string_view name);
};

}  // namespace pellam
