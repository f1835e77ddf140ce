// Driving the style manager's modal dialogs from tests: a watch runs a
// step on the next modal dialog of a given object name once it shows (a
// screenshot of it saved first when PELLAM_SCREENSHOT_DIR names a folder),
// small accessors of its controls by id, and the style store read whole to
// compare before and after a command.
//
// Threading: the test's user-interface thread.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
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

#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/engines/engine_config.h"
#include "framework/texts/ui_language_setting.h"
#include "framework/ui/alert_dialog.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/reg_value.h"
#include "platform/text/utf.h"
#include "styles/app/tests/style_fixture.h"

namespace pellam::styles::testing {

// The style store: every value below it, "<subkey path>\<value name>" -> data.
using Store = std::map<std::u16string, std::vector<std::uint8_t>>;

inline void ReadTree(const RegKey& key, const std::u16string& path, Store& store) {
  for (const RegValue& value : key.Values()) store[path + u"\\" + value.name] = value.data;
  for (const std::u16string& name : key.SubkeyNames()) {
    if (auto sub = RegKey::Open(key.get(), name, KEY_READ))
      ReadTree(*sub, path + u"\\" + name, store);
  }
}

inline Store ReadStore() {
  Store store;
  if (auto key = RegKey::Open(HKEY_CURRENT_USER, kTranslationEnginePrefsKey, KEY_READ)) {
    ReadTree(*key, u"", store);
  }
  return store;
}

// What changed between two reads: "+name", "-name", "*name", sorted.
inline std::set<std::string> Changes(const Store& before, const Store& after) {
  std::set<std::string> changes;
  for (const auto& [name, data] : after) {
    const auto old = before.find(name);
    if (old == before.end()) {
      changes.insert("+" + ToUtf8(name));
    } else if (old->second != data) {
      changes.insert("*" + ToUtf8(name));
    }
  }
  for (const auto& [name, data] : before) {
    if (!after.count(name)) changes.insert("-" + ToUtf8(name));
  }
  return changes;
}

// The engine key's path in the store, as Changes writes it.
inline std::string EngineKey(const char* pair) {
  return "\\" + ToUtf8(framework::FindEngineForLanguagePair(pair).GetFullName());
}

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
