// PropertySheet: the program's tabbed settings dialog. It owns its pages,
// loads a page when it is first shown, keeps a page that refuses to be left
// (Validate) current, and has OK, Cancel and Help but no Apply. OK runs
// BeforeOk, remembers the page and stores every shown page's values in one
// registry transaction: a refused write says so, stores nothing and keeps the
// sheet open. OK and Cancel remember the active page per user (HKCU
// ...\<program>\PropertyPage, "<name>_TotalPages" and
// "<name>_ActivePageIndex"); the next sheet with as many pages opens there,
// any other stored count or index opens page 0. Shown, the sheet sits at
// least 25 pixels below its owner's top and inside the screens.
//
// Threading: the GUI thread. Not guaranteed: the desktop honours the
// placement.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QTabWidget;

namespace pellam::batch {

class PropertyPage;

class PropertySheet : public QDialog {
 public:
  // `program` names the registry section, `settings_name` prefixes the
  // remembered values.
  PropertySheet(const QString& caption, QWidget* owner, std::string program,
                std::string settings_name);
  ~PropertySheet() override;

  // Appends a page; the sheet owns it.
  void AddPage(std::unique_ptr<PropertyPage> page);
  int page_count() const;
  int active_page() const;
  void SetActivePage(int index);
  PropertyPage* page(int index) const;

  // Runs the sheet modally; QDialog::Accepted after OK.
  int Run();

  void accept() override;
  void reject() override;

 protected:
  // Called first by OK; false keeps the sheet open and stores nothing.
  virtual bool BeforeOk() { return true; }
  void showEvent(QShowEvent* event) override;

 private:
  void SaveActivePage();
  void RestoreActivePage();
  void PlaceWindow();
  void OnPageChanged(int index);

  QTabWidget* tabs_;
  std::string program_;
  std::string settings_name_;
  int current_ = -1;
  bool placed_ = false;
};

}  // namespace pellam::batch
