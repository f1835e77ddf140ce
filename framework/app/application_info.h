// ApplicationInfo: the program's names, set once at start: its fixed
// internal name (help files, bus names, alert titles when it has no display
// name) and its display name in each UI language. Also the display names of
// the suite's editors for messages (GetAppletDisplayName).
//
// Threading: set on the main thread before any window or alert; read from
// any thread afterwards. Not guaranteed: a display name for every language.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace pellam::framework {

class ApplicationInfo {
 public:
  ApplicationInfo() = default;
  // `display_names` by UI-language index (English, Japanese, Spanish).
  ApplicationInfo(std::u16string name, std::array<std::u16string, 3> display_names);

  const std::u16string& GetName() const { return name_; }
  // The name without a leading "Halvorn " (the maker's name and a blank).
  std::u16string GetShortName() const;
  // In the current UI language; empty when the program has none.
  std::u16string GetDisplayName() const;
  // What alerts show as the program's name: the display name, else the name.
  std::u16string GetTitle() const;
  // The help pages in the current UI language: "<name>_E" (English), "_J"
  // (Japanese) or "_S" (Spanish, any other index) in `program_folder`, and
  // its "index.htm".
  std::filesystem::path GetHelpPage(const std::filesystem::path& program_folder) const;

 private:
  std::u16string name_;
  std::array<std::u16string, 3> display_names_;
};

void SetApplicationInfo(ApplicationInfo info);
const ApplicationInfo& GetApplicationInfo();

// "User Dictionary Editor" -> "Halvorn User Dictionary Editor", likewise for
// the other editors of the suite (exact comparison); other names unchanged.
std::u16string GetAppletDisplayName(std::u16string_view name);

}  // namespace pellam::framework
