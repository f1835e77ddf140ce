/*
 * Wraps PrefFile's getters so that a failed read yields the caller's fallback, whatever the getter
 * left in `value`.
 */
#include "batch/documents/vantrel_pref_file.h"

namespace pellam::batch {

bool VantrelPrefFile::ReadBool(const char* name, bool fallback) {
  bool value = fallback;
  return GetBool(name, value) ? value : fallback;
}

std::string VantrelPrefFile::ReadText(const char* name, std::string fallback) {
  std::string value;
  return GetString(name, value) ? value : fallback;
}

}  // namespace pellam::batch
