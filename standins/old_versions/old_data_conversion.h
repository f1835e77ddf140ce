// The conversion of one old file (OldDataFile) into the file the stand-in
// engines read: a user dictionary in the lexicon format (one header line,
// then "headword TAB reading TAB part-of-speech code TAB translation"), or
// example sentences in the example-sentence file format (see README.md).
// Entries those formats cannot hold are refused one by one, repeated ones
// counted as duplicates; the first of a repeated key is kept.
//
// Stateless; any thread. Writes nothing itself: WriteConvertedData writes the
// text atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "standins/old_versions/old_data_file.h"

namespace pellam::standins {

struct ConversionCounts {
  int32_t processed = 0;
  int32_t registered = 0;
  int32_t duplicates = 0;
  int32_t errors = 0;
  bool operator==(const ConversionCounts&) const = default;
};

struct ConvertedData {
  std::string text;  // UTF-8
  ConversionCounts counts;
};

// The largest old file ReadOldDataFile reads.
inline constexpr size_t kMaxOldFileBytes = size_t{64} << 20;

// Reads and parses the old file at `path`. Raises OldDataError for a damaged
// or over-large file, HresultException STG_E_FILENOTFOUND or
// STG_E_ACCESSDENIED for one that cannot be read.
OldDataFile ReadOldDataFile(const std::filesystem::path& path);

// `report` receives one line per refused or repeated entry; `progress` the
// number of entries processed so far, after each one.
ConvertedData ConvertOldData(const OldDataFile& file,
                             const std::function<void(std::u16string_view)>& report,
                             const std::function<void(int32_t)>& progress = {});

// Writes the text atomically over `target`; raises HresultException
// (STG_E_PATHNOTFOUND for a missing folder, STG_E_WRITEFAULT otherwise).
void WriteConvertedData(const std::filesystem::path& target, std::string_view text);

// The header line of a user-data file, as the catalogue of the engines makes it.
inline constexpr std::string_view kUserDataHeader = "# Pellam user data\n";

}  // namespace pellam::standins
