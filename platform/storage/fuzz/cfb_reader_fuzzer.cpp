// libFuzzer entry point for the compound-file reader: any input must either
// parse or be refused with a StorageError.
#include <cstddef>
#include <cstdint>

#include "platform/storage/compound_file.h"
#include "platform/storage/storage_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    pellam::ReadCompoundFile(std::span<const BYTE>(data, size));
  } catch (const pellam::StorageError&) {
  }
  return 0;
}
