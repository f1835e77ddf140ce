// The body every stand-in editor shares: the file it has open, its window,
// and its entry in the running object table under the editor's class and
// that file, so that the suite finds the editor already open on a file
// instead of starting another. The entry keeps the editor (and its process)
// alive while its window is open; closing the window, Close or Quit revoke
// it (showing the window again with its file restores it). Each document holds a server-process
// lock for its life. Each edit in the window writes the file whole,
// atomically (UTF-8, "\n" line ends), and keeps the entry; when the file
// changed on disk since it was read, the edit is dropped and the file read
// again, so nothing another program wrote is lost.
//
// Threading: the user-interface thread (the program's single-threaded
// apartment). Not guaranteed: a file that changes on disk is not read again
// until the next edit or Open.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "standins/editors/editor_identities.h"
#include "standins/editors/editor_window.h"

namespace pellam::standins {

class EditorDocument {
 public:
  // `object` is the editor's COM identity, registered as open on the file.
  EditorDocument(const EditorIdentity& identity, IUnknown* object);
  EditorDocument(const EditorDocument&) = delete;
  EditorDocument& operator=(const EditorDocument&) = delete;
  ~EditorDocument();

  // Reads `file` (UTF-8 text; bad bytes shown as U+FFFD) and lists it.
  // Raises HresultException: E_INVALIDARG for an empty name,
  // STG_E_FILENOTFOUND when no such file is there, STG_E_ACCESSDENIED when
  // it cannot be read. After a failure the earlier file stays open.
  void Open(const std::filesystem::path& file);
  // Empty until a file is open.
  const std::filesystem::path& file() const { return file_; }

  // Showing a window the user closed registers it again.
  void Show(bool show);
  // Forgets the file, hides the window and leaves the running object table.
  void Close();
  std::int64_t WindowId() const;

  EditorWindow& window() { return window_; }

 private:
  void Register(const std::filesystem::path& file);
  void Revoke();
  void Save(const std::vector<std::u16string>& lines);

  // What a file was when it was last read or written.
  struct FileStamp {
    bool exists = false;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(const std::filesystem::path& file);

  const EditorIdentity& identity_;
  IUnknown* const object_;
  std::filesystem::path file_;
  FileStamp stamp_;
  DWORD cookie_ = 0;
  EditorWindow window_;
};

// The lines of a UTF-8 text file ("\n" or "\r\n"; a leading byte-order mark
// dropped). Raises as EditorDocument::Open.
std::vector<std::u16string> ReadTextLines(const std::filesystem::path& file);

}  // namespace pellam::standins
