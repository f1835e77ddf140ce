// libFuzzer entry point for the old user-data reader: any input must either
// parse or be refused with an OldDataError.
#include <cstddef>
#include <cstdint>

#include "standins/old_versions/old_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    pellam::standins::OldDataFile::Parse(std::span<const std::uint8_t>(data, size));
  } catch (const pellam::standins::OldDataError&) {
  }
  return 0;
}
