// Dictionary names and URLs as a style lists them: the last path component,
// its base name and its suffix, and the dictionary kind the suffix gives.
//
// A name is split as a Windows path is: "/" and "\" both end a folder part,
// the suffix is the text from the last "." of the last component on (a bare
// ".tdjct" has an empty base name). Suffixes compare ignoring case. The
// kind suffixes follow from the language pair's suffix ("jct": ".sdjct",
// ".tdjct", ".zdujct", ".zdmjct"); a pair without one has no dictionaries.
// Immutable after construction; any thread.
#pragma once

#include <string>
#include <string_view>

namespace pellam {

enum class DictionaryKind {
  kSystem,     // ".sd<pair>"
  kTechnical,  // ".td<pair>"
  kUser,       // ".zdu<pair>"
  kTma,        // ".zdm<pair>", the example-sentence file
  kNone,       // anything else, the learning-data file ".lrn<pair>" included
};

class DictionaryName {
 public:
  // The kinds of the pair whose suffix is `pair_suffix` ("jct"); none when empty.
  explicit DictionaryName(std::string_view pair_suffix);

  const std::u16string& system_suffix() const { return system_; }
  const std::u16string& technical_suffix() const { return technical_; }
  const std::u16string& user_suffix() const { return user_; }
  const std::u16string& tma_suffix() const { return tma_; }

  DictionaryKind Kind(std::u16string_view name) const;

  // The suffix of `name`, dot included; empty when the last component has no dot.
  static std::u16string_view Suffix(std::u16string_view name);
  // The last path component without its suffix.
  static std::u16string_view BaseName(std::u16string_view name);

 private:
  std::u16string system_;
  std::u16string technical_;
  std::u16string user_;
  std::u16string tma_;
};

}  // namespace pellam
