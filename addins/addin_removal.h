// The removal of every add-in setting, the plain start of the add-in
// manager: the browser's context-menu entries, the Office add-ins of hosts
// 13-36 (2013 down to 2000; the 2016 and 2019 entries share the VSTO key
// of 2013 and 2010), the Ichitaro registration (forgotten, Ichitaro not
// started), the Acrobat and Reader plug-ins, and the recorded Word macro
// file when no Word 2007-2019 add-in remains.
//
// Each step runs whatever the previous ones did; a refused or failed step
// leaves its host as it was. A macro file that cannot be deleted keeps the
// value that names it, so that it is not forgotten. The document's thread.
#pragma once

#include "addins/addin_document.h"

namespace pellam::addins {

// `show_messages` replaces the document's flag for the run (restored
// after). Always 1.
int RemoveAllAddins(AddinDocument& document, bool show_messages, bool unregister_servers,
                    bool call_remover);

}  // namespace pellam::addins
