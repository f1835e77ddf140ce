// HtmlFilesPage: the list of file extensions translated as HTML (the HTML
// list of HtmlPrefsFile), kept in byte order, each once. Add puts a "???"
// line first for the user to type over; a typed extension (no '.', not empty)
// replaces its line when Enter is pressed, when another line is selected,
// when Add is pressed and on OK. The placeholder is never stored. Factory
// Defaults asks first and then stores the factory lists at once (so a Cancel
// keeps them). The SGML list is not shown and is written back as it was read.
//
// Threading: the GUI thread.
#pragma once

#include <string>
#include <vector>

#include "batch/app/property_page.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace pellam::batch {

class HtmlFilesPage final : public PropertyPage {
 public:
  HtmlFilesPage();

  void LoadValues() override;
  void SaveValues() override;
  void UpdateControls() override;

  // The extensions listed, in list order (the placeholder included).
  std::vector<std::string> Extensions() const;

  QListWidget* list() const { return list_; }
  QLineEdit* edit() const { return edit_; }
  QPushButton* add() const { return add_; }
  QPushButton* remove() const { return remove_; }
  QPushButton* factory() const { return factory_; }

 private:
  void LoadLists(bool factory);
  void AddExtension(const std::string& extension);
  void Refill();
  void Select(const std::string& extension);
  void CommitEdit(int row);
  void OnCurrentRowChanged(int current, int previous);
  void Add();
  void Delete();
  void RestoreFactoryLists();
  std::vector<std::string> StoredHtml() const;

  std::vector<std::string> extensions_;
  std::vector<std::string> sgml_;  // as read, written back unchanged
  bool refilling_ = false;
  QListWidget* list_;
  QLineEdit* edit_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* factory_;
};

}  // namespace pellam::batch
