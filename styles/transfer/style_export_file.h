// StyleExportFile: the style export file, one translation style of one
// direction with a copy of every user-data file it refers to, as a compound
// file ("HNX" + the initials of the direction's two languages). Elements of
// the root storage, in the order the export writes them:
//   "StyleName"            the style's name in UTF-16LE and one zero unit
//   "Preferences"          the style's record as its IPersistStream saves it
//   summary information    author (4) and comments (6), code page 1200
//   "Dictionaries_<n>"     a 32-bit little-endian byte count, then the file's bytes
//   "FileManifest"         which file each "Dictionaries_<n>" holds (below)
// The manifest pairs streams and files: for each stream, in order, the
// file's kind, the style's reference it follows from, that reference's kind
// and how its path follows from the reference (StyleFile::Part and tail);
// with it, the direction. Little-endian: u32 version (1), u32 length +
// UTF-8 direction, u32 count, then per stream u32 kind, u32 reference kind,
// u32 part, u32 length + UTF-16 units of the reference, u32 length + UTF-8
// tail. Files written before the manifest lack it; readers of such files
// pair streams with the walk's files by position.
//
// A new file reaches the disk only on Commit, whole (temporary file and
// rename): a failed export leaves no file, and an existing file of that
// name stays as it was until then. A file opened for reading is read whole
// into memory and held until the object goes.
//
// Threading: one thread at a time. Every failure raises HresultException;
// a file that is not a well-formed export file raises
// STG_E_DOCFILECORRUPT (or the storage's own error), never reads past its
// streams and never allocates more than a stream holds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/storage/storage.h"
#include "styles/transfer/style_file_walk.h"

namespace pellam::styles {

// "HNX" + the first letters of the source and target language names of
// "<source> to <target>"; empty for an empty direction or one that starts
// with " to " or has none.
std::string MakeStyleFileExtension(std::string_view direction);

// What one file stream holds.
struct ManifestEntry {
  LONG kind = 0;
  LONG reference_kind = 0;
  StyleFile::Part part = StyleFile::Part::kSelf;
  std::u16string reference;
  std::string tail;

  bool Holds(const StyleFile& file) const;
  bool operator==(const ManifestEntry&) const = default;
};

struct FileManifest {
  std::string direction;
  std::vector<ManifestEntry> entries;
};

class StyleExportFile {
 public:
  static StyleExportFile Create(const std::filesystem::path& path);
  static StyleExportFile Open(const std::filesystem::path& path);
  StyleExportFile(StyleExportFile&&) = default;
  StyleExportFile& operator=(StyleExportFile&&) = default;

  // Writing, in the file's order.
  void WriteStyleName(std::u16string_view name);
  void WritePreferences(IDispatch* prefs);
  // "PreferencesAuthor" and "PreferencesComments" of the style; a missing
  // one is written as an empty string.
  void WriteSummaryInformation(IDispatch* prefs);
  // Stream "Dictionaries_<index>" with the file's bytes; a file that cannot
  // be opened gives an empty entry, one over 4 GiB - 1 is refused.
  void WriteFileStream(std::size_t index, const std::filesystem::path& file);
  void WriteManifest(std::string_view direction, const std::vector<StyleFile>& files);
  void Commit();

  // Reading.
  std::u16string ReadStyleName() const;
  // Loads the record into `prefs`; an empty stream leaves it as it was.
  void LoadPreferences(IDispatch* prefs) const;
  // Stores the author and comments into `prefs` (empty when the file has no
  // summary information or cannot read it); an empty text is stored only
  // over a non-empty one.
  void ReadSummaryInformation(IDispatch* prefs) const;
  // The number of file streams: "Dictionaries_0" up to the first missing
  // number; a stream numbered past a gap is a damaged file.
  std::size_t CountFileStreams() const;
  std::vector<BYTE> ReadFileStream(std::size_t index) const;
  // The byte count of stream `index`, checked against its length without
  // reading the bytes.
  std::uint32_t ReadFileStreamSize(std::size_t index) const;
  // Nullopt for a file written without one.
  std::optional<FileManifest> ReadManifest() const;

 private:
  explicit StyleExportFile(ComPtr<IStorage> root) : root_(std::move(root)) {}

  ComPtr<IStorage> root_;
};

}  // namespace pellam::styles
