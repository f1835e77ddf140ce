// Installs the transport's runtime extension when the program starts. This
// file is linked into every program that uses the transport (see
// CMakeLists.txt), so that no program has to remember to do it.
#include "platform/com/transport/transport_runtime.h"

namespace {

[[maybe_unused]] const bool installed = [] {
  pellam::SetComRuntimeExtension(pellam::TransportRuntime::Shared());
  return true;
}();

}  // namespace
