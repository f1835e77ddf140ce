#include "batch/app/vantrel_info.h"

namespace pellam::batch {

ApplicationInfo MakeVantrelInfo() {
  return ApplicationInfo(u"Vantrel", {u"Halvorn Vantrel", u"ファイル翻訳", u""});
}

}  // namespace pellam::batch
