// The window of a stand-in editor: the open file's name above a list of its
// lines, and under them a line box with Add, Change and Delete: Add appends
// the box's text as a new line, Change replaces the selected line with it,
// Delete removes the selected line. Choosing a line puts it in the box; Tab
// in the box types a TAB, since dictionary lines separate their fields so.
// Each edit hands the whole new list to its owner, which saves it; closing
// the window tells its owner (the window is only hidden, so the owner
// decides when it goes).
//
// Threading: the user-interface thread. Not guaranteed: files too large for
// memory are listed whole.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace pellam::standins {

class EditorWindow final : public QWidget {
 public:
  explicit EditorWindow(std::u16string title);

  // Lists the lines; editing is offered while a file is shown.
  void ShowFile(const std::u16string& file, const std::vector<std::u16string>& lines);
  // A line under the buttons: what the last edit came to; empty clears it.
  void ShowMessage(const std::u16string& message);
  // Runs when the user closes the window.
  void OnClosed(std::function<void()> closed) { closed_ = std::move(closed); }
  // Runs with the whole list after each edit; the owner saves it and shows
  // the file again (or what it holds when the edit could not be saved).
  void OnEdited(std::function<void(std::vector<std::u16string>)> edited) {
    edited_ = std::move(edited);
  }

  const QLabel& file_label() const { return file_label_; }
  const QListWidget& lines() const { return lines_; }
  QListWidget& lines() { return lines_; }
  QLineEdit& line_box() { return line_box_; }
  QPushButton& add_button() { return add_; }
  QPushButton& change_button() { return change_; }
  QPushButton& delete_button() { return delete_; }
  const QLabel& message() const { return message_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<std::u16string> Lines() const;
  void Edit(int row, bool remove, bool insert);

  std::u16string title_;
  QLabel file_label_;
  QListWidget lines_;
  QLineEdit line_box_;
  QPushButton add_;
  QPushButton change_;
  QPushButton delete_;
  QLabel message_;
  std::function<void()> closed_;
  std::function<void(std::vector<std::u16string>)> edited_;
};

}  // namespace pellam::standins
