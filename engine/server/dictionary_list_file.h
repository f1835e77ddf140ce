// The dictionary list files kept beside the engine server program (their
// names come from the build's profile): one dictionary per line, its file name or URL, a tab, and
// its display name, in code page 932.
//
// Lines are read as StdfileTool reads them (a CR before the LF belongs to the
// line end; a last line without a line end is not read). A line with an
// empty first or second field, or without a tab, is skipped. A missing or
// unreadable file reads as no entries. Stateless; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::engine {

class DictionaryListFile {
 public:
  struct Entry {
    std::u16string file;
    std::u16string display_name;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  enum class FilePrefix {
    kKeep,   // the first field as written
    kStrip,  // a leading "file:///" removed from the first field
  };

  static std::vector<Entry> Read(const std::filesystem::path& path, FilePrefix prefix);
};

}  // namespace pellam::engine
