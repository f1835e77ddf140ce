// The add-in manager's read-only dialogs: the About box (product name and
// program title), the supported host applications with what was detected
// and registered, and the add-in files with their dates and sizes. Each
// shows what addins/addin_information computed and changes nothing.
//
// The user-interface thread. Not guaranteed: the lists stay current while
// a dialog is open (they are filled once).
#pragma once

#include <QDialog>
#include <QLabel>
#include <QTreeWidget>

#include "addins/addin_information.h"

namespace pellam::addins {

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent);
  // The product name (the template's text when ProductInfo has none).
  QLabel* product() const { return product_; }

 private:
  QLabel* product_;
};

// A dialog with one list and OK, as the two lists below share.
class InfoListDialog : public QDialog {
 public:
  InfoListDialog(const char* title, const QStringList& columns, const QList<int>& widths,
                 QWidget* parent);
  QTreeWidget* list() const { return list_; }

 protected:
  void AddRow(const QStringList& texts);

 private:
  QTreeWidget* list_;
};

// "対応アプリケーション一覧".
class SupportedAppsDialog : public InfoListDialog {
 public:
  SupportedAppsDialog(const std::vector<SupportedApplication>& rows, QWidget* parent);
};

// "アドインのバージョン情報".
class AddinVersionsDialog : public InfoListDialog {
 public:
  AddinVersionsDialog(const std::vector<AddinFileRow>& rows, QWidget* parent);
};

}  // namespace pellam::addins
