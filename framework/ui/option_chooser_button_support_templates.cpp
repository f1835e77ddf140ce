/*
 * Keeps a list of template files as parallel URLs and titles, filled by LoadTemplates and offered
 * as menu items after the styles. A chosen item goes through SelectTemplate, which gives the owner
 * the URL but adopts the title as the button's own style. That title stays shown until the current
 * style becomes something else.
 */
#include "framework/ui/option_chooser_button_support_templates.h"

#include <algorithm>
#include <system_error>

#include <QAction>

#include "framework/ui/option_chooser_menu.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::framework {

namespace {

constexpr std::string_view kFileUrlPrefix = "file://";

// A "*" tries every possible length, including none: "a*.txt" matches "AB.TXT" once the star has
// taken "B". An empty pattern matches only an empty name.
bool Matches(std::u16string_view name, std::u16string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == u'*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (Matches(name.substr(skip), pattern.substr(1))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pattern.front() != u'?' && AsciiToLower(pattern.front()) != AsciiToLower(name.front()))
    return false;
  return Matches(name.substr(1), pattern.substr(1));
}

}  // namespace

void OptionChooserButtonSupportTemplates::LoadTemplates(const std::filesystem::path& folder,
                                                        std::u16string_view pattern) {
  urls_.clear();
  titles_.clear();
  if (folder.empty()) return;
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_directory(error) && Matches(it->path().filename().u16string(), pattern)) {
      files.push_back(std::filesystem::absolute(it->path(), error));
    }
  }
  // Directory iteration has no fixed order, so sorting keeps the menu order stable.
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    urls_.push_back(std::string(kFileUrlPrefix) + ToUtf8(file.u16string()));
    titles_.push_back(GetTemplateTitle(urls_.back()));
  }
}

std::string OptionChooserButtonSupportTemplates::GetTemplateTitle(std::string_view path) {
  if (path.starts_with(kFileUrlPrefix)) path.remove_prefix(kFileUrlPrefix.size());
  return ToUtf8(std::filesystem::path(ToUtf16(path)).stem().u16string());
}

void OptionChooserButtonSupportTemplates::SelectTemplate(std::string_view url) {
  const auto found = std::find(urls_.begin(), urls_.end(), url);
  if (found == urls_.end()) return;
  // This copy stays valid if `url` points into urls_ and the owner's handler reloads the list.
  const std::string chosen(url);
  if (owner()) owner()->SetCurrentStyle(owner()->GetCurrentLanguagePair(), chosen);
  // Set before AdoptStyle, because OnCurrentStyleChanged clears a title that differs from the
  // current style.
  shown_template_ = GetTemplateTitle(chosen);
  AdoptStyle(shown_template_);
}

void OptionChooserButtonSupportTemplates::OnCurrentStyleChanged() {
  if (current_style() != shown_template_) shown_template_.clear();
  OptionChooserButton::OnCurrentStyleChanged();
}

void OptionChooserButtonSupportTemplates::AddExtraItems(OptionChooserMenu& menu) {
  if (urls_.empty()) return;
  menu.addSeparator();
  for (std::size_t i = 0; i < urls_.size(); ++i) {
    QAction* item = menu.AddItem(QString::fromStdString(titles_[i]), false, false);
    // The URL is captured by value, so the item does not depend on its index in a list that may be
    // reloaded.
    QObject::connect(item, &QAction::triggered, this,
                     [this, url = urls_[i]] { SelectTemplate(url); });
  }
}

QString OptionChooserButtonSupportTemplates::ShownText() const {
  return !shown_template_.empty() ? QString::fromStdString(shown_template_)
                                  : OptionChooserButton::ShownText();
}

}  // namespace pellam::framework
