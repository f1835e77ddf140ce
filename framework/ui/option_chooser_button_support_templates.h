// OptionChooserButtonSupportTemplates: the style chooser button whose menu
// also lists style templates, the files of a folder matching a pattern,
// after the styles. Choosing a template hands the owner the template's
// "file://" URL as the style; the button then shows the template's title
// (its file name without folder and extension). Unlike the other style
// buttons, its menu does not re-read the owner first, so a chosen template
// stays shown.
//
// Threading: the user-interface thread. Not guaranteed: a template file
// still exists when it is chosen.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/option_chooser_button.h"

namespace pellam::framework {

class OptionChooserButtonSupportTemplates : public OptionChooserButton {
 public:
  using OptionChooserButton::OptionChooserButton;

  // Lists the files (not folders) of `folder` whose names match `pattern`
  // ("*" any run, "?" any one character, ASCII letters in either case), in
  // name order. An empty or unreadable folder lists none.
  void LoadTemplates(const std::filesystem::path& folder, std::u16string_view pattern);
  // The file name of a path or URL without folder and extension.
  static std::string GetTemplateTitle(std::string_view path);
  // Hands the owner the template's URL as its style and shows its title;
  // nothing for a URL that is not listed.
  void SelectTemplate(std::string_view url);

  const std::vector<std::string>& template_urls() const { return urls_; }
  const std::vector<std::string>& template_titles() const { return titles_; }

 protected:
  void AddExtraItems(OptionChooserMenu& menu) override;
  bool RereadsBeforeMenu() const override { return false; }
  QString ShownText() const override;
  void OnCurrentStyleChanged() override;

 private:
  std::string shown_template_;  // the title of the template chosen last
  std::vector<std::string> urls_;
  std::vector<std::string> titles_;
};

}  // namespace pellam::framework
