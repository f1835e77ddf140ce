// InfoServerServices: what the information server asks of the components
// outside it, as functions its program fills (DefaultInfoServerServices)
// and tests replace. Each raises HresultException on failure; an empty
// member fails with E_NOTIMPL.
//
// Threading: called on the server's thread only. Not guaranteed: that two
// calls reach the same component object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/engines/language_pair_filter.h"
#include "interfaces/info_store.h"
#include "platform/com/com_ptr.h"

namespace pellam::tools::browser {

struct InfoServerServices {
  // The engine locator's language pairs, with or without the pairs only the
  // composite engine serves.
  std::function<std::vector<std::u16string>(bool with_composite)> language_pairs;
  // A new client of the language-pair filter component.
  std::function<framework::LanguagePairFilter()> make_filter;
  // A new translation-helper object.
  std::function<ComPtr<IXlateHelper7>()> make_helper;
};

// The components by their ProgIDs; the locator is created on first need and
// kept, a failed creation is tried again at the next need.
InfoServerServices DefaultInfoServerServices();

}  // namespace pellam::tools::browser
