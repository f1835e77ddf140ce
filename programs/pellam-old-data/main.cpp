// pellam-old-data <ej|je|tm|am> <version> <output file>: reads a table from
// standard input (format in standins/old_versions/old_data_table.h) and
// writes it as an old user-data file, atomically. Exit status 0 when written,
// 1 for a bad table or file, 2 for bad arguments.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/fs/atomic_file.h"
#include "standins/old_versions/old_data_table.h"

int main(int argc, char** argv) {
  using namespace pellam::standins;
  const auto kind = argc == 4 ? OldDataKindNamed(argv[1]) : std::nullopt;
  const std::string version = argc == 4 ? argv[2] : "";
  if (!kind || (version != "1" && version != "2")) {
    std::fprintf(stderr, "usage: pellam-old-data <ej|je|tm|am> <1|2> <output file> < table\n");
    return 2;
  }
  const std::string table(std::istreambuf_iterator<char>(std::cin), {});
  try {
    const OldDataFile file =
        ParseOldDataTable(*kind, static_cast<uint16_t>(std::stoi(version)), table);
    pellam::WriteFileAtomically(argv[3], file.Serialize());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pellam-old-data: %s\n", error.what());
    return 1;
  }
  return 0;
}
