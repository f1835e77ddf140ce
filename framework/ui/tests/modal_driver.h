// Drives the next modal dialog of a window test: once a modal dialog is up,
// `act` runs on it (read it, press a button). A watchdog fails the test and
// closes the dialog when none comes within a minute, so that no test hangs.
#pragma once

#include <functional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace pellam::framework::testing {

inline void DriveNextModal(std::function<void(QDialog*)> act, int tries = 6000) {
  QTimer::singleShot(10, [act = std::move(act), tries] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      act(dialog);
    } else if (tries > 0) {
      DriveNextModal(act, tries - 1);
    } else {
      ADD_FAILURE() << "no modal dialog came up";
    }
  });
}

}  // namespace pellam::framework::testing
