// The window of the stand-in options editor: one row per option of the
// style handed over, a check box for a value of "0" or "1" and a line box
// for any other, with OK and Cancel. OK hands the options whose value the
// user changed to the owner, then the window closes; Cancel, or closing the
// window, hands nothing. Either way the owner hears once that it closed.
//
// Threading: the user-interface thread. Not guaranteed: the order of the
// rows beyond the order given.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QWidget>

namespace pellam::standins {

class PreferencesEditorWindow final : public QWidget {
 public:
  using Options = std::vector<std::pair<std::u16string, std::u16string>>;

  PreferencesEditorWindow(std::u16string title, Options options);

  // Runs once when the window closes: with the changed options after OK,
  // with nothing after Cancel or any other close.
  void OnFinished(std::function<void(bool accepted, const Options& changes)> finished) {
    finished_ = std::move(finished);
  }
  // Closes as Cancel does.
  void Cancel();

  // The row of option `name`: its check box or its line box (the other null).
  QCheckBox* check_box(std::u16string_view name) const;
  QLineEdit* line_box(std::u16string_view name) const;
  QDialogButtonBox& buttons() { return buttons_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Row {
    std::u16string name;
    std::u16string value;
    QCheckBox* check = nullptr;
    QLineEdit* line = nullptr;
  };

  Options Changes() const;
  void Finish(bool accepted);

  std::vector<Row> rows_;
  QDialogButtonBox buttons_;
  std::function<void(bool, const Options&)> finished_;
  bool done_ = false;
};

}  // namespace pellam::standins
