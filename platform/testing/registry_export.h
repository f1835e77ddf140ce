// A registry key's export for tests that compare registrations before and
// after a program ran. Any thread; reads the registry of this process's
// sandbox.
#pragma once

#include <string>
#include <string_view>

namespace pellam::testing {

// The export text of `rooted_path` and its subkeys, or "" when the key is
// missing.
std::string ExportOrEmpty(std::u16string_view rooted_path);

}  // namespace pellam::testing
