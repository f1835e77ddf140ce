/*
 * Turns the RegTextError of a failed export into an empty string; other exceptions pass through.
 */
#include "platform/testing/registry_export.h"

#include "platform/registry/reg_text.h"

namespace pellam::testing {

std::string ExportOrEmpty(std::u16string_view rooted_path) {
  try {
    return ExportRegText(rooted_path);
  } catch (const RegTextError&) {
    return "";
  }
}

}  // namespace pellam::testing
