/*
 * Runs the removers one after another on the same document, with its message flag replaced for the
 * run and put back at the end, and drops their results so that a refusal does not stop the rest.
 */
#include "addins/addin_removal.h"

#include "addins/adobe_plugins.h"
#include "addins/context_menu_control.h"
#include "addins/office_addins.h"
#include "addins/taro_addin.h"

namespace pellam::addins {

int RemoveAllAddins(AddinDocument& document, bool show_messages, bool unregister_servers,
                    bool call_remover) {
  const bool saved = document.messages().enabled();
  document.messages().set_enabled(show_messages);
  ContextMenuControl menu;
  // RemoveAllEntries walks the loaded list, so without this call it would remove nothing.
  menu.LoadEntries();
  menu.RemoveAllEntries();
  OfficeAddins office(document);
  for (int host = 13; host <= kLastHost; ++host) {
    (void)office.RemoveOfficeAddin(host, unregister_servers, call_remover);
  }
  (void)TaroAddin(document).Remove(0);
  AdobePlugins adobe(document);
  (void)adobe.Remove(AdobeProduct::kAcrobat);
  (void)adobe.Remove(AdobeProduct::kReader);
  // Asked after the host loop, because the answer depends on which Word add-ins that loop has
  // left.
  if (!(document.state().AppState(OfficeApp::kWord) & 2)) office.DeleteWordMacroFile();
  document.messages().set_enabled(saved);
  return 1;
}

}  // namespace pellam::addins
