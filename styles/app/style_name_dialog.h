// StyleNameDialog: the style manager's name prompts, each with OK and
// Cancel in the UI language.
//   New ("New Style", caption led by the pair's initials, "E to J New
//   Style"): the new style's name and the style or template file it starts
//   from, chosen with a style chooser button that also lists the pair's
//   template files. OK is enabled while the name is not empty.
//   Rename ("Rename Translation Style"): the old name shown (and the time a
//   style was saved, when given), the new name typed, starting as the old
//   one; OK is enabled while the name is not empty and differs from the
//   old one.
// Names hold at most 32 characters. OK asks the owner whether the name is
// free; a refused name shows alert 302 with the owner's message and the
// dialog stays open.
//
// Threading: the user-interface thread. Not guaranteed: the name is still
// free when the caller stores it (the caller checks nothing more).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "framework/choosers/option_chooser.h"

namespace pellam::framework {
class OptionChooserButtonSupportTemplates;
}

namespace pellam::styles {

class StyleNameDialog final : public QDialog, private framework::OptionChooser::Owner {
 public:
  class Owner {
   public:
    virtual ~Owner() = default;
    // Whether `name` may name a style; `renamed_id` is the identifier of the
    // style being renamed (its own identifier is no clash), empty for New.
    // A refusal sets `message`.
    virtual bool IsStyleNameUnique(std::string_view name, std::string_view renamed_id,
                                   std::u16string& message) = 0;
  };

  static constexpr int kMaxNameLength = 32;

  // New on `pair`, starting from the style `source`; the chooser also lists
  // the files of `template_folder` matching `pattern` (none when empty).
  StyleNameDialog(Owner* owner, QWidget* parent, int ui_index, std::string_view pair,
                  std::string_view source, const std::filesystem::path& template_folder,
                  std::u16string_view pattern);
  // Rename of the style `renamed_id` shown as `old_name`; `saved_time` (FILETIME
  // ticks, 0 for none) is shown when given.
  StyleNameDialog(Owner* owner, QWidget* parent, int ui_index, std::string_view renamed_id,
                  std::string_view old_name, std::int64_t saved_time);
  ~StyleNameDialog() override;

  // The accepted name (UTF-8); empty until OK.
  const std::string& name() const { return name_; }
  // New: the chosen source, a style identifier or a template's "file://" URL.
  const std::string& source() const { return source_; }
  framework::OptionChooserButtonSupportTemplates* source_button() const { return source_button_; }

 private:
  void Build(const QString& caption, QWidget* top);
  void UpdateOk();
  void OnOk();

  // framework::OptionChooser::Owner: the source button's owner.
  std::string GetCurrentLanguagePair() override { return pair_; }
  void SetCurrentLanguagePair(std::string_view) override {}
  ComPtr<IDispatch> GetStylePreferences(std::string_view,
                                        const framework::EngineSpecification&) override {
    return {};
  }
  void StoreStylePreferences(std::string_view, const framework::EngineSpecification&,
                             IDispatch*) override {}
  bool EditStylePreferences(std::string_view, const framework::EngineSpecification&,
                            IDispatch*) override {
    return false;
  }
  std::string GetCurrentStyle(std::string_view) override { return source_; }
  void SetCurrentStyle(std::string_view, std::string_view style) override { source_ = style; }

  Owner* owner_;
  int ui_index_;
  std::string pair_;
  std::string renamed_id_;
  QString old_name_;  // Rename only: OK needs another name
  bool renaming_ = false;
  std::string source_;
  std::string name_;
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  framework::OptionChooserButtonSupportTemplates* source_button_ = nullptr;
};

// "E to J": the first letters of a pair's source and target.
std::string PairInitials(std::string_view pair);

}  // namespace pellam::styles
