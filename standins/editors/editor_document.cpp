/*
 * Ties one text file to an editor window and to an entry in the running object table. Open reads
 * and registers the file, edits in the window come back through Save, and closing the window
 * revokes the entry. A stamp of the file on disk tells Save whether someone else changed it, and a
 * nonzero cookie_ means the entry exists.
 */
#include "standins/editors/editor_document.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/fs/atomic_file.h"
#include "platform/text/utf.h"

namespace pellam::standins {

std::vector<std::u16string> ReadTextLines(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) throw HresultException(STG_E_FILENOTFOUND);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw HresultException(STG_E_ACCESSDENIED);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw HresultException(STG_E_ACCESSDENIED);
  std::string_view rest(bytes);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  std::vector<std::u16string> lines;
  // A final newline adds no empty line: "a\r\n\nb\n" gives "a", "" and "b".
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(ToUtf16(line));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return lines;
}

EditorDocument::EditorDocument(const EditorIdentity& identity, IUnknown* object)
    : identity_(identity), object_(object), window_(std::u16string(identity.title)) {
  // Counts this editor as a reason to keep the process running; the destructor gives the count
  // back.
  CoAddRefServerProcess();
  // Only the entry goes; file_ stays set, which lets Show register the same file again.
  window_.OnClosed([this] { Revoke(); });
  window_.OnEdited([this](const std::vector<std::u16string>& lines) { Save(lines); });
}

EditorDocument::~EditorDocument() {
  // The running object table held the object while registered, so nothing
  // is registered any more. The last editor gone: the program ends (unless another was made
  // meanwhile).
  if (CoReleaseServerProcess() == 0 && QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          // Counted again because an editor may have been made between posting this and running
          // it.
          if (ServerProcessLockCount() == 0) QCoreApplication::quit();
        },
        Qt::QueuedConnection);
  }
}

void EditorDocument::Open(const std::filesystem::path& file) {
  if (file.empty()) throw HresultException(E_INVALIDARG);
  const std::filesystem::path normal = std::filesystem::absolute(file).lexically_normal();
  // Taken before reading: a change made during the read then leaves an outdated stamp, and the
  // next Save notices it.
  const FileStamp stamp = StampOf(normal);
  const std::vector<std::u16string> lines = ReadTextLines(normal);
  // Reopening the registered file keeps its entry. Reading and registering come before any member
  // is assigned, so a failure in either leaves the earlier file in place.
  if (normal != file_ || cookie_ == 0) Register(normal);
  file_ = normal;
  stamp_ = stamp;
  window_.ShowFile(normal.u16string(), lines);
  window_.ShowMessage(u"");
}

void EditorDocument::Save(const std::vector<std::u16string>& lines) {
  // After Close there is no file, and an edit has nowhere to go.
  if (file_.empty()) return;
  std::u16string message = u"Saved.";
  try {
    // Inode, size and modification time are compared, so a file replaced by renaming another over
    // it is noticed even at equal size.
    if (StampOf(file_) == stamp_) {
      std::string text;
      // Each line ends in a bare newline, so CRLF endings and a byte order mark read earlier are
      // not written back.
      for (const std::u16string& line : lines) text += ToUtf8(line) + "\n";
      WriteFileAtomically(file_, text);
      // Our own write changes the stamp; with the old one, the next Save would take it for a
      // foreign change.
      stamp_ = StampOf(file_);
      window_.ShowFile(file_.u16string(), lines);
      window_.ShowMessage(message);
      return;
    }
    message = u"The file changed on disk and was read again; the edit was not saved.";
  } catch (const std::exception& error) {
    message = u"The file cannot be saved: " + ToUtf16(error.what());
  }
  // The window shows what the file holds.
  try {
    const FileStamp stamp = StampOf(file_);
    window_.ShowFile(file_.u16string(), ReadTextLines(file_));
    // Stored only after the read succeeded, so an unread version is not accepted as the one shown.
    stamp_ = stamp;
  } catch (const HresultException&) {
    message += u" The file cannot be read.";
  }
  window_.ShowMessage(message);
}

EditorDocument::FileStamp EditorDocument::StampOf(const std::filesystem::path& file) {
  struct stat info {};
  // A file that cannot be examined gives an empty stamp, not an error.
  if (::stat(file.c_str(), &info) != 0) return {};
  return {true, static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
          std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void EditorDocument::Show(bool show) {
  if (show) {
    // A window closed by the user and shown again is found again.
    if (!file_.empty() && cookie_ == 0) Register(file_);
    window_.show();
    window_.raise();
    window_.activateWindow();
  } else {
    window_.hide();
  }
}

void EditorDocument::Close() {
  Revoke();
  // Cleared so that a later Show does not register the file again.
  file_.clear();
  window_.ShowFile(u"", {});
  window_.hide();
}

std::int64_t EditorDocument::WindowId() const {
  return static_cast<std::int64_t>(window_.winId());
}

void EditorDocument::Register(const std::filesystem::path& file) {
  // The new entry first, so that a failure leaves the earlier one in place.
  DWORD cookie = 0;
  ThrowIfFailed(RegisterActiveFileObject(object_, identity_.clsid, file,
                                         ROTFLAGS_REGISTRATIONKEEPSALIVE, &cookie));
  Revoke();
  cookie_ = cookie;
}

// Does nothing without an entry, so closing twice is harmless. cookie_ becomes 0 before the table
// is called, so a nested call finds nothing left to revoke.
void EditorDocument::Revoke() {
  if (cookie_ == 0) return;
  // The table's reference may be the object's last: it is let go from the
  // event loop, never while this document (or its window's close) is running.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [keep = ComPtr<IUnknown>(object_)] {}, Qt::QueuedConnection);
  (void)RevokeActiveObject(std::exchange(cookie_, 0), nullptr);
}

}  // namespace pellam::standins
