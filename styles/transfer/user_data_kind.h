// The kinds of user-data file a translation style names, one bit each, as
// the engines' dictionary information takes them (walked from the lowest
// bit up). Constants only.
#pragma once

#include "platform/base/win_types.h"

namespace pellam::styles {

enum UserDataKind : LONG {
  kSystemDictionaries = 0x01,
  kUserDictionaries = 0x02,
  kTmaFiles = 0x04,
  kSefFiles = 0x08,
  kPreEditFiles = 0x10,
  kPostEditFiles = 0x20,
  kTechnicalDictionaries = 0x40,
  kLearningFiles = 0x80,
};

}  // namespace pellam::styles
