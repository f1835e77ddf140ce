/*
 * Frees an exception record's strings and nulls them, so a second clear frees nothing.
 */
#include "platform/com/dispatch.h"

namespace pellam {

void ClearExcepInfo(EXCEPINFO* info) {
  if (!info) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}

}  // namespace pellam
