// Driving the style manager's modal dialogs from tests: a watch runs a
// step on the next modal dialog of a given object name once it shows (a
// screenshot of it saved first when PELLAM_SCREENSHOT_DIR names a folder),
// and small accessors of its controls by id.
//
// Threading: the test's user-interface thread.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "framework/texts/ui_language_setting.h"
#include "framework/ui/alert_dialog.h"
#include "styles/app/tests/style_fixture.h"

namespace pellam::styles::testing {

inline std::string ScreenshotFolder() {
  const char* folder = std::getenv("PELLAM_SCREENSHOT_DIR");
  return folder ? folder : "";
}

// The dialog watches still waiting; StopDialogWatches ends them.
inline std::vector<QPointer<QTimer>>& DialogWatches() {
  static std::vector<QPointer<QTimer>> watches;
  return watches;
}

inline void StopDialogWatches() {
  for (QPointer<QTimer>& watch : DialogWatches()) delete watch.data();
  DialogWatches().clear();
}

// Runs `drive` on the next modal dialog whose object name is `name` ("alert"
// for an alert box) once it shows; gives up after kWaitMs. `*driven` turns
// true when it ran.
inline void OnDialog(const QString& name, std::function<void(QDialog*)> drive,
                     bool* driven = nullptr) {
  auto* timer = new QTimer;
  DialogWatches().emplace_back(timer);
  const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + kWaitMs;
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    const bool match =
        dialog && (name == "alert" ? dynamic_cast<framework::AlertDialog*>(dialog) != nullptr
                                   : dialog->objectName() == name);
    if (!match && QDateTime::currentMSecsSinceEpoch() < deadline) return;
    timer->stop();
    timer->deleteLater();
    if (!match) return;
    if (driven) *driven = true;
    if (!ScreenshotFolder().empty()) {
      dialog->grab().save(QString::fromStdString(ScreenshotFolder()) + "/dialog_" + name + "_" +
                          QString::number(framework::GetUiLanguageSetting().GetIndex()) + ".png");
    }
    drive(dialog);
  });
  timer->start(10);
}

template <typename Widget = QWidget>
Widget* Control(QDialog* dialog, const char* id) {
  return dialog->findChild<Widget*>(QString::fromLatin1(id));
}

inline void Click(QDialog* dialog, const char* id) {
  QAbstractButton* button = Control<QAbstractButton>(dialog, id);
  ASSERT_TRUE(button) << id;
  button->click();
}

// The text of an alert box's message.
inline QString AlertText(QDialog* alert) {
  auto* label = Control<QLabel>(alert, "667");
  return label ? label->text() : QString();
}

}  // namespace pellam::styles::testing
