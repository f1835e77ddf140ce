/*
 * Builds the program's ApplicationInfo from fixed names, afresh on each call.
 */
#include "batch/app/vantrel_info.h"

namespace pellam::batch {

framework::ApplicationInfo MakeVantrelInfo() {
  return framework::ApplicationInfo(u"Vantrel", {u"Halvorn Vantrel", u"ファイル翻訳", u""});
}

}  // namespace pellam::batch
