// The translations a user chose among a word's alternatives, which the
// stand-in translation library prefers from then on.
//
// A choice belongs to a word (headword, reading), its part of speech and the
// kind of dictionary that holds it (so that a choice among the user
// dictionary's translations is not undone by one among the system
// dictionary's). With a folder, choices are kept in its file "priorities.txt"
// (UTF-8 lines: kind TAB headword TAB reading TAB code TAB translation)
// and every change is written atomically; without one they last for the
// library's session. Not thread-safe: the library serialises all access.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace pellam::standins {

class LearnedChoices {
 public:
  // In memory only.
  LearnedChoices() = default;
  // Kept in `folder`, which must exist. Throws SdkError(kFileError) when the
  // folder is missing or its file is damaged.
  explicit LearnedChoices(std::filesystem::path folder);

  // The chosen translation, or null.
  const std::u16string* Find(int32_t kind, std::u16string_view headword,
                             std::u16string_view reading, int32_t pos) const;
  // Records the choice; nullopt forgets it. Throws SdkError(kFileError) when the
  // file cannot be written (the choice is then not kept either).
  void Set(int32_t kind, std::u16string_view headword, std::u16string_view reading, int32_t pos,
           std::optional<std::u16string_view> chosen);

 private:
  using Key = std::tuple<int32_t, std::u16string, std::u16string, int32_t>;
  void Save(const std::map<Key, std::u16string>& choices) const;

  std::optional<std::filesystem::path> file_;
  std::map<Key, std::u16string> choices_;
};

}  // namespace pellam::standins
