// The style manager's own settings: the main window's placement and the
// style list's columns and sort order, under
// "TranslationStyleManager\TranslationStyleManager Preferences" of the
// product's per-user key (created when missing). Holds only names; see
// PrefFile for threading.
#pragma once

#include "common/prefs/pref_file.h"

namespace pellam::styles {

class StyleManagerPrefFile final : public PrefFile {
 public:
  StyleManagerPrefFile()
      : PrefFile(PELLAM_COMPANY_NAME, "TranslationStyleManager",
                 "TranslationStyleManager Preferences") {}
};

}  // namespace pellam::styles
