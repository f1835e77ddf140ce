// Where the transport's test server program lies in the build tree, for the
// tests that start it.
#pragma once

#include <string>

#include "platform/testing/test_server_ids.h"

namespace pellam::test_server {

inline const std::string kServerPath = std::string(PELLAM_BIN_DIR) + "/" + kProgram;

}  // namespace pellam::test_server
