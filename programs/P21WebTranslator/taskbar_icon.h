// TaskbarIcon: the web translator's icon in the desktop's notification area,
// shown with its tip while the proxy runs. It has no menu and no command: a
// click does nothing. Where the desktop has no notification area (or there
// is no display) nothing shows.
// Threading: the Qt GUI thread only; other threads reach it through Post.
#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QSystemTrayIcon>

namespace pellam {

class TaskbarIcon final : public QObject {
 public:
  TaskbarIcon();

  // Shows the icon with `tip`, or hides it (nullopt), from any thread: the
  // change is made on the icon's thread.
  void Post(std::optional<std::u16string> tip);

  // The picture: a white globe on a blue square, drawn at `size` pixels.
  static QIcon Picture(int size);

 private:
  void Refresh(const std::optional<std::u16string>& tip);

  QSystemTrayIcon icon_;
};

}  // namespace pellam
