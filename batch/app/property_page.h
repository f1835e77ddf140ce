// PropertyPage: one page of a PropertySheet. The sheet calls its four moments
// at fixed times: LoadValues and UpdateControls when the page is first shown,
// UpdateControls again at every activation, Validate before the page may be
// left, SaveValues on OK (only pages that were shown). Check boxes bound to
// registry values go through LoadCheckBox and SaveCheckBox.
//
// Threading: the GUI thread. Not guaranteed: SaveValues is atomic by itself;
// the sheet makes the whole OK one registry transaction.
#pragma once

#include <QWidget>
#include <stdexcept>

class QCheckBox;

namespace pellam {
class RegistryInterface;
}

namespace pellam::batch {

// A registry write the sheet's OK could not make.
class SettingsNotStored : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PropertyPage : public QWidget {
 public:
  explicit PropertyPage(QString caption) : caption_(std::move(caption)) {}

  const QString& caption() const { return caption_; }
  // Whether LoadValues has run (the page was shown).
  bool loaded() const { return loaded_; }
  // LoadValues and UpdateControls, the first time only.
  void LoadOnce();

  // May the page be left (and the sheet end with OK)?
  virtual bool Validate() { return true; }
  virtual void LoadValues() = 0;
  // Throws SettingsNotStored when a write is refused.
  virtual void SaveValues() = 0;
  virtual void UpdateControls() {}

 protected:
  // Sets `box` from the DWORD `name`; a missing value is written with
  // `fallback` first.
  static void LoadCheckBox(RegistryInterface& prefs, const char* name, QCheckBox* box,
                           bool fallback);
  // Writes `box`'s state to `name` when it differs from the stored value.
  static void SaveCheckBox(RegistryInterface& prefs, const char* name, const QCheckBox* box);
  // Throws SettingsNotStored naming `name` unless `status` is success.
  static void Check(long status, const char* name);

 private:
  QString caption_;
  bool loaded_ = false;
};

}  // namespace pellam::batch
