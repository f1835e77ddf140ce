// The window of a stand-in editor: the open file's name above a list of its
// lines. Closing it tells its owner (the window is only hidden, so the owner
// decides when it goes).
//
// Threading: the user-interface thread. Not guaranteed: files too large for
// memory are listed whole.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QListWidget>
#include <QWidget>

namespace pellam::standins {

class EditorWindow final : public QWidget {
 public:
  explicit EditorWindow(std::u16string title);

  void ShowFile(const std::u16string& file, const std::vector<std::u16string>& lines);
  // Runs when the user closes the window.
  void OnClosed(std::function<void()> closed) { closed_ = std::move(closed); }

  const QLabel& file_label() const { return file_label_; }
  const QListWidget& lines() const { return lines_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::u16string title_;
  QLabel file_label_;
  QListWidget lines_;
  std::function<void()> closed_;
};

}  // namespace pellam::standins
