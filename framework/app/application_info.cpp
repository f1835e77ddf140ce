/*
 * Keeps one process-wide record of the program's names and derives titles and help paths from it.
 * SetApplicationInfo fills the record and GetApplicationInfo hands out a reference to it, while
 * the language is looked up at each call, so a change of UI language shows in the next result.
 */
#include "framework/app/application_info.h"

#include <utility>

#include "framework/texts/ui_language_setting.h"
#include "platform/text/utf.h"

namespace pellam::framework {
namespace {

constexpr std::u16string_view kMaker = u"Halvorn ";

// Built on first use, so it is ready even for callers that run during static initialization.
// Before SetApplicationInfo its names are empty.
ApplicationInfo& Info() {
  static ApplicationInfo info;
  return info;
}

}  // namespace

ApplicationInfo::ApplicationInfo(std::u16string name, std::array<std::u16string, 3> display_names)
    : name_(std::move(name)), display_names_(std::move(display_names)) {}

// The prefix includes its blank, so a longer first word that merely begins with the same letters
// is kept whole.
std::u16string ApplicationInfo::GetShortName() const {
  std::u16string_view name = name_;
  if (name.starts_with(kMaker)) name.remove_prefix(kMaker.size());
  return std::u16string(name);
}

std::u16string ApplicationInfo::GetDisplayName() const {
  const int index = GetUiLanguageSetting().GetIndex();
  // An index other than English or Japanese takes the Spanish entry, which also keeps the access
  // within the three names.
  return display_names_[index == kUiEnglish || index == kUiJapanese ? index : kUiSpanish];
}

std::u16string ApplicationInfo::GetTitle() const {
  std::u16string display = GetDisplayName();
  return display.empty() ? name_ : display;
}

std::filesystem::path ApplicationInfo::GetHelpPage(
    const std::filesystem::path& program_folder) const {
  static constexpr std::u16string_view kSuffixes[] = {u"_E", u"_J", u"_S"};
  const int index = GetUiLanguageSetting().GetIndex();
  // The folder uses the internal name, not the display name: "X" in Japanese gives X_J/index.htm.
  const std::u16string folder =
      name_ + std::u16string(kSuffixes[index == kUiEnglish || index == kUiJapanese ? index : 2]);
  return program_folder / ToUtf8(folder) / "index.htm";
}

void SetApplicationInfo(ApplicationInfo info) {
  Info() = std::move(info);
}

const ApplicationInfo& GetApplicationInfo() {
  return Info();
}

std::u16string GetAppletDisplayName(std::u16string_view name) {
  static constexpr std::u16string_view kApplets[] = {u"User Dictionary Editor",
                                                     u"Dictionary Browser", u"Fuzzy Match Editor",
                                                     u"TMA Browser", u"Alternate Sentence Chooser"};
  // The whole name must match, so one that already has the prefix does not get it twice.
  for (std::u16string_view applet : kApplets) {
    if (name == applet) return std::u16string(kMaker) + std::u16string(name);
  }
  return std::u16string(name);
}

}  // namespace pellam::framework
