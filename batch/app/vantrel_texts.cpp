/*
 * Looks up a UI text by number and converts it to QString.
 */
#include "batch/app/vantrel_texts.h"

#include "framework/texts/ui_texts.h"

namespace pellam::batch {

QString Text(int id) {
  return QString::fromStdU16String(framework::UiText(id));
}

}  // namespace pellam::batch
