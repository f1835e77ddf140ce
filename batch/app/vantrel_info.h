// The batch translator's application information: its internal name
// "Vantrel" and its product name in each UI language, for alerts and titles.
// MakeVantrelInfo is what the program's main hands to SetApplicationInfo.
//
// Stateless; any thread. Not guaranteed: a Spanish product name (there is
// none; alerts then show the internal name).
#pragma once

#include "framework/app/application_info.h"

namespace pellam::batch {

framework::ApplicationInfo MakeVantrelInfo();

}  // namespace pellam::batch
