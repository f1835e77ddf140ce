// InfoServerServices: what the information server asks of the components
// outside it, as functions its program fills (DefaultInfoServerServices)
// and tests replace. Each raises HresultException on failure; an empty
// member fails with E_NOTIMPL.
//
// Threading: called on the server's thread only. Not guaranteed: that two
// calls reach the same component object.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/engines/language_pair_filter.h"
#include "interfaces/info_store.h"
#include "platform/com/com_ptr.h"
#include "tools/browser/tool_desktop.h"

namespace pellam::tools::browser {

struct InfoServerServices {
  // The engine locator's language pairs, with or without the pairs only the
  // composite engine serves.
  std::function<std::vector<std::u16string>(bool with_composite)> language_pairs;
  // A new client of the language-pair filter component.
  std::function<framework::LanguagePairFilter()> make_filter;
  // A new translation-helper object.
  std::function<ComPtr<IXlateHelper7>()> make_helper;
  // Programs, windows and files of the desktop, for starting tools.
  ToolDesktop desktop;
  // Shows the busy window over the add-in's window `owner` (0: none) while
  // a tool starts; it goes when the answer is released. Empty: none shown.
  std::function<std::shared_ptr<void>(LONG owner)> show_busy;
  // The folder of the suite's programs: the applets that may be started
  // live here, and help files are looked for here last.
  std::filesystem::path program_folder;
};

// The components by their ProgIDs, the default desktop and the program's
// own folder, without a busy window; the locator is created on first need
// and kept, a failed creation is tried again at the next need.
InfoServerServices DefaultInfoServerServices();

}  // namespace pellam::tools::browser
