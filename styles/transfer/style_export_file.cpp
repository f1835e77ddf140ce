/*
 * Writes and reads a style export as a compound file: one stream each for the style's name, its
 * preferences record and the manifest, a numbered stream per user-data file, and the standard
 * summary property set. Writing goes from Create through the Write methods to Commit, without
 * which the transacted root drops the changes. Reading starts with Open, after which the Read
 * methods can be called in any order, since each opens what it needs. The object's shared state is
 * the root storage. Lengths and counts found in a file are checked against the bytes present
 * before they are used.
 */
#include "styles/transfer/style_export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "common/style/preferences_accessor.h"
#include "common/style/style_record.h"
#include "framework/styles/style_store.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_task_mem.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/prop_variant.h"
#include "platform/storage/storage_file.h"
#include "platform/text/utf.h"

namespace pellam::styles {
namespace {

constexpr char16_t kStyleNameStream[] = u"StyleName";
constexpr char16_t kPreferencesStream[] = u"Preferences";
constexpr char16_t kManifestStream[] = u"FileManifest";
constexpr std::u16string_view kFileStreamPrefix = u"Dictionaries_";
constexpr std::uint32_t kManifestVersion = 1;
// A short read or write of a stream.
constexpr HRESULT kShortTransfer = static_cast<HRESULT>(0x800401C4);
// STGM_CREATE replaces a stream of the same name, so a part written twice keeps the later
// contents. Compound files demand exclusive sharing for streams.
constexpr DWORD kCreateStream = STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadStream = STGM_READ | STGM_SHARE_EXCLUSIVE;
// Longer names are not names of styles.
constexpr std::size_t kMaxNameUnits = 1024;

// Raised for contents that contradict the format. A style name or file stream that ends too early
// raises kShortTransfer instead, while Reader uses this code for early ends as well.
[[noreturn]] void Corrupt() {
  throw HresultException(STG_E_DOCFILECORRUPT);
}

// The number is not padded: index 12 gives "Dictionaries_12", the one spelling that
// CountFileStreams accepts.
std::u16string FileStreamName(std::size_t index) {
  return std::u16string(kFileStreamPrefix) + ToUtf16(std::to_string(index));
}

ComPtr<IStream> CreateStream(IStorage* root, const char16_t* name) {
  ComPtr<IStream> stream;
  ThrowIfFailed(root->CreateStream(name, kCreateStream, 0, 0, stream.GetAddressOf()));
  // A success code without a stream counts as a failure, so callers can use the result unchecked.
  if (!stream) throw HresultException(E_OUTOFMEMORY);
  return stream;
}

void WriteAll(IStream* stream, const void* bytes, std::size_t size) {
  const BYTE* at = static_cast<const BYTE*>(bytes);
  while (size > 0) {
    // IStream::Write takes a 32-bit count, so larger data goes in pieces of at most 1 GiB.
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    ULONG written = 0;
    ThrowIfFailed(stream->Write(at, chunk, &written));
    // Write can succeed and still take fewer bytes; that counts as a failure here and is not
    // resumed.
    if (written != chunk) throw HresultException(kShortTransfer);
    at += chunk;
    size -= chunk;
  }
}

void WriteU32(std::vector<BYTE>& out, std::uint32_t value) {
  // Lowest byte first on any machine: 0x0102 is stored as 02 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<BYTE>(value >> shift));
}

// The whole stream `name`; raises when it is missing.
std::vector<BYTE> ReadStream(IStorage* root, const char16_t* name) {
  ComPtr<IStream> stream;
  ThrowIfFailed(root->OpenStream(name, nullptr, kReadStream, 0, stream.GetAddressOf()));
  if (!stream) throw HresultException(E_OUTOFMEMORY);
  std::vector<BYTE> bytes;
  ThrowIfFailed(ReadStreamBytes(stream.Get(), &bytes));
  return bytes;
}

bool HasElement(IStorage* root, const char16_t* name) {
  // Any failure to open counts as absent. The stream is released on return, which lets ReadStream
  // open it again in exclusive mode.
  ComPtr<IStream> stream;
  return SUCCEEDED(root->OpenStream(name, nullptr, kReadStream, 0, stream.GetAddressOf()));
}

// Reads little-endian fields off a byte span, refusing to pass its end.
class Reader {
 public:
  explicit Reader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}

  std::uint32_t U32() {
    // The position never passes the end, so this difference cannot wrap below zero. The other two
    // readers rely on the same rule.
    if (bytes_.size() - at_ < 4) Corrupt();
    std::uint32_t value = 0;
    // Starts from the highest byte, so 02 01 00 00 gives 0x0102.
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes_[at_ + static_cast<std::size_t>(i)];
    at_ += 4;
    return value;
  }
  std::string Utf8() {
    const std::uint32_t size = U32();
    // Compared before the string is made, so a huge length in a short stream is refused without a
    // huge allocation.
    if (bytes_.size() - at_ < size) Corrupt();
    std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
    return text;
  }
  std::u16string Utf16() {
    const std::uint32_t units = U32();
    // Halves what is left instead of doubling the count: twice 0x80000000 would wrap to 0 in 32
    // bits and pass the check.
    if ((bytes_.size() - at_) / 2 < units) Corrupt();
    std::u16string text(units, u'\0');
    for (std::size_t i = 0; i < units; ++i) {
      text[i] = static_cast<char16_t>(bytes_[at_ + 2 * i] | bytes_[at_ + 2 * i + 1] << 8);
    }
    at_ += 2 * std::size_t{units};
    return text;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  // A reference, not a copy: the bytes must outlive the reader.
  const std::vector<BYTE>& bytes_;
  std::size_t at_ = 0;
};

PROPSPEC Property(PROPID id) {
  PROPSPEC key{};
  key.ulKind = PRSPEC_PROPID;
  key.propid = id;
  return key;
}

}  // namespace

std::string MakeStyleFileExtension(std::string_view direction) {
  // Joins the first letters of the two languages: in "English to Japanese" the separator is at 7,
  // so letters 0 and 11 give "HNXEJ". Different pairs can share an extension, as "Japanese to
  // ChineseS" and "Japanese to ChineseT" both give "HNXJC".
  const std::size_t to = direction.find(" to ");
  // Both sides must have at least one character, or the second index would reach past the end.
  if (direction.empty() || to == 0 || to == std::string_view::npos || to + 4 >= direction.size()) {
    return {};
  }
  return std::string("HNX") + direction[0] + direction[to + 4];
}

bool ManifestEntry::Holds(const StyleFile& file) const {
  // All five fields must agree, and the texts are compared exactly, case included.
  return kind == file.kind && reference_kind == file.reference_kind && part == file.part &&
         reference == file.reference && tail == file.tail;
}

StyleExportFile StyleExportFile::Create(const std::filesystem::path& path) {
  ComPtr<IStorage> root;
  // STGM_TRANSACTED holds changes back until Commit; releasing the root before that discards them.
  ThrowIfFailed(CreateDocfileOnCommit(
      path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, CfbVersion::k3,
      root.GetAddressOf()));
  if (!root) throw HresultException(E_OUTOFMEMORY);
  return StyleExportFile(std::move(root));
}

StyleExportFile StyleExportFile::Open(const std::filesystem::path& path) {
  ComPtr<IStorage> root;
  // Opened for reading, so the Write methods fail on an object made here.
  ThrowIfFailed(StgOpenStorage(path.u16string().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                               nullptr, 0, root.GetAddressOf()));
  if (!root) throw HresultException(E_OUTOFMEMORY);
  return StyleExportFile(std::move(root));
}

void StyleExportFile::WriteStyleName(std::u16string_view name) {
  std::vector<BYTE> bytes;
  for (char16_t unit : name) {
    bytes.push_back(static_cast<BYTE>(unit));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  // ReadStyleName needs this closing zero to find the end. An empty name is therefore a stream of
  // two bytes, not an empty one.
  bytes.insert(bytes.end(), {0, 0});
  WriteAll(CreateStream(root_.Get(), kStyleNameStream).Get(), bytes.data(), bytes.size());
}

void StyleExportFile::WritePreferences(IDispatch* prefs) {
  // The record is made before the stream, so a style that cannot be saved leaves no empty stream
  // behind.
  const std::vector<BYTE> record = framework::SaveStyleRecord(prefs);
  WriteAll(CreateStream(root_.Get(), kPreferencesStream).Get(), record.data(), record.size());
}

void StyleExportFile::WriteSummaryInformation(IDispatch* prefs) {
  const PreferencesAccessor style(prefs);
  ComPtr<IPropertySetStorage> sets;
  ThrowIfFailed(root_->QueryInterface(IID_IPropertySetStorage,
                                      reinterpret_cast<void**>(sets.GetAddressOf())));
  ComPtr<IPropertyStorage> summary;
  ThrowIfFailed(sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_DEFAULT,
                             STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                             summary.GetAddressOf()));
  if (!summary) throw HresultException(E_OUTOFMEMORY);
  for (const auto& [id, name] : {std::pair{PIDSI_AUTHOR, u"PreferencesAuthor"},
                                 std::pair{PIDSI_COMMENTS, u"PreferencesComments"}}) {
    // A modifiable local, because the property's pointer is not const. The string keeps owning the
    // memory, so `value` must not be cleared with PropVariantClear.
    std::u16string text = style.GetPreferenceNoThrow(name);
    const PROPSPEC key = Property(id);
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_LPWSTR;
    value.pwszVal = text.data();
    ThrowIfFailed(summary->WriteMultiple(1, &key, &value, PID_FIRST_USABLE));
  }
  // This moves the property set into the root storage; the root's own Commit is still needed to
  // keep it.
  ThrowIfFailed(summary->Commit(STGC_DEFAULT));
}

void StyleExportFile::WriteFileStream(std::size_t index, const std::filesystem::path& file) {
  const ComPtr<IStream> stream = CreateStream(root_.Get(), FileStreamName(index).c_str());
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  std::uint64_t size = 0;
  // A file that cannot be opened, or is not a regular file, keeps size 0. Its stream is still
  // written, as four zero bytes, so the numbering stays without gaps.
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    size = static_cast<std::uint64_t>(status.st_size);
  }
  // A size above zero implies that the file was opened, so the descriptor is valid here.
  if (size > 0xFFFFFFFFu) {
    ::close(fd);
    throw HresultException(STG_E_MEDIUMFULL);  // the count is 32 bits
  }
  // The stream takes its whole size at once, then the file's bytes go
  // straight into it piece by piece: no second copy of the file in memory.
  ULARGE_INTEGER total{};
  total.QuadPart = 4 + size;
  ThrowIfFailed(stream->SetSize(total));
  LARGE_INTEGER at{};
  at.QuadPart = 4;
  ThrowIfFailed(stream->Seek(at, STREAM_SEEK_SET, nullptr));
  // File bytes are read in behind the first four, so one piece is at most 1 MiB. For a file of
  // size 0 the buffer is just those four bytes and the loop does not run.
  std::vector<BYTE> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 20)) + 4);
  std::uint64_t copied = 0;
  while (fd >= 0 && copied < size) {
    // Never asks for more than the size measured at the start, so a file growing meanwhile cannot
    // pass the 32-bit count.
    const ssize_t got =
        ::read(fd, buffer.data() + 4,
               static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - 4, size - copied)));
    // A read interrupted by a signal has delivered nothing and is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the file shrank: the count says what was read
    WriteAll(stream.Get(), buffer.data() + 4, static_cast<std::size_t>(got));
    copied += static_cast<std::uint64_t>(got);
  }
  if (fd >= 0) ::close(fd);
  // The count goes in front once the bytes are known.
  total.QuadPart = 4 + copied;
  // Cuts off what was reserved but not filled: a file measured at 10 bytes reserves 14, and if
  // just 6 could be read, the stream shrinks to 10 and the count says 6.
  ThrowIfFailed(stream->SetSize(total));
  at.QuadPart = 0;
  ThrowIfFailed(stream->Seek(at, STREAM_SEEK_SET, nullptr));
  std::vector<BYTE> count;
  WriteU32(count, static_cast<std::uint32_t>(copied));
  WriteAll(stream.Get(), count.data(), count.size());
}

void StyleExportFile::WriteManifest(std::string_view direction,
                                    const std::vector<StyleFile>& files) {
  // ReadManifest reads the fields in exactly this order, so a change to the layout has to be made
  // in both and needs a new version number.
  std::vector<BYTE> bytes;
  WriteU32(bytes, kManifestVersion);
  WriteU32(bytes, static_cast<std::uint32_t>(direction.size()));
  bytes.insert(bytes.end(), direction.begin(), direction.end());
  WriteU32(bytes, static_cast<std::uint32_t>(files.size()));
  for (const StyleFile& file : files) {
    WriteU32(bytes, static_cast<std::uint32_t>(file.kind));
    WriteU32(bytes, static_cast<std::uint32_t>(file.reference_kind));
    WriteU32(bytes, static_cast<std::uint32_t>(file.part));
    // Counts UTF-16 units, not bytes: "ab" is stored as 2 followed by four bytes. The lengths of
    // the direction and the tail count bytes.
    WriteU32(bytes, static_cast<std::uint32_t>(file.reference.size()));
    for (char16_t unit : file.reference) {
      bytes.push_back(static_cast<BYTE>(unit));
      bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    WriteU32(bytes, static_cast<std::uint32_t>(file.tail.size()));
    bytes.insert(bytes.end(), file.tail.begin(), file.tail.end());
  }
  WriteAll(CreateStream(root_.Get(), kManifestStream).Get(), bytes.data(), bytes.size());
}

void StyleExportFile::Commit() {
  // With STGC_ONLYIFCURRENT the commit fails, instead of overwriting, when someone else has
  // changed the storage since it was opened.
  ThrowIfFailed(root_->Commit(STGC_ONLYIFCURRENT));
}

std::u16string StyleExportFile::ReadStyleName() const {
  const std::vector<BYTE> bytes = ReadStream(root_.Get(), kStyleNameStream);
  std::u16string name;
  for (std::size_t at = 0;; at += 2) {
    // The position advances by 2 only after two bytes were found, so the difference cannot wrap. A
    // lone last byte is refused too; bytes after the closing zero are ignored.
    if (bytes.size() - at < 2) throw HresultException(kShortTransfer);  // no closing zero
    const char16_t unit = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
    if (unit == 0) break;
    name.push_back(unit);
    // Tested after the unit is added: 1024 units are accepted and the next one is refused.
    if (name.size() > kMaxNameUnits) Corrupt();
  }
  // A name becomes a registry value name: lone surrogates are refused.
  if (!Utf16ToUtf8(name, BadUnits::kRefuse)) Corrupt();
  return name;
}

void StyleExportFile::LoadPreferences(IDispatch* prefs) const {
  const std::vector<BYTE> record = ReadStream(root_.Get(), kPreferencesStream);
  // An empty record leaves the preferences as they are, and a null `prefs` does no harm in that
  // case.
  if (record.empty()) return;
  // Checked before the preferences object sees any of the data.
  if (record.size() > StyleRecord::kMaxBytes) Corrupt();
  ComPtr<IStream> stream;
  ThrowIfFailed(CreateMemoryStream(record, stream.GetAddressOf()));
  if (!prefs) throw HresultException(E_POINTER);
  ComPtr<IPersistStream> persist;
  ThrowIfFailed(prefs->QueryInterface(IPersistStream::kIid,
                                      reinterpret_cast<void**>(persist.GetAddressOf())));
  ThrowIfFailed(persist->Load(stream.Get()));
}

void StyleExportFile::ReadSummaryInformation(IDispatch* prefs) const {
  std::u16string author, comments;
  try {
    ComPtr<IPropertySetStorage> sets;
    ComPtr<IPropertyStorage> summary;
    if (SUCCEEDED(root_->QueryInterface(IID_IPropertySetStorage,
                                        reinterpret_cast<void**>(sets.GetAddressOf()))) &&
        SUCCEEDED(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE,
                             summary.GetAddressOf())) &&
        summary) {
      for (auto [id, text] :
           {std::pair{PIDSI_COMMENTS, &comments}, std::pair{PIDSI_AUTHOR, &author}}) {
        const PROPSPEC key = Property(id);
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(summary->ReadMultiple(1, &key, &value))) {
          // The text may be stored as wide or as narrow characters; any other type leaves it
          // empty.
          if (value.vt == VT_LPWSTR && value.pwszVal) *text = value.pwszVal;
          if (value.vt == VT_LPSTR && value.pszVal) *text = ToUtf16(value.pszVal);
        }
        // Frees the string that the read allocated; the text was copied out above.
        PropVariantClear(&value);
      }
    }
  } catch (...) {
    // Unreadable summary information leaves the texts empty.
  }
  // Stored where they say something or the record holds something else, so
  // that the style comes back with the record it left with.
  PreferencesAccessor style(prefs);
  for (const auto& [name, text] :
       {std::pair{u"PreferencesAuthor", &author}, std::pair{u"PreferencesComments", &comments}}) {
    // Nothing is written only when both sides are empty. An empty text still replaces an author
    // the loaded record holds.
    if (!text->empty() || !style.GetPreference(name).empty()) style.SetPreference(name, *text);
  }
}

std::size_t StyleExportFile::CountFileStreams() const {
  ComPtr<IEnumSTATSTG> elements;
  ThrowIfFailed(root_->EnumElements(0, nullptr, 0, elements.GetAddressOf()));
  std::set<std::size_t> numbers;
  STATSTG stat{};
  ULONG fetched = 0;
  while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
    // Copied and freed at once, so that neither the skip nor a refusal below leaks the
    // enumerator's string.
    const std::u16string name = stat.pwcsName ? stat.pwcsName : u"";
    CoTaskMemFree(stat.pwcsName);
    // Other elements are passed over, the bare prefix without a number among them.
    if (name.size() <= kFileStreamPrefix.size() || !name.starts_with(kFileStreamPrefix)) continue;
    const std::u16string_view digits = std::u16string_view(name).substr(kFileStreamPrefix.size());
    std::size_t number = 0;
    for (char16_t unit : digits) {
      // At most nine digits, so the number stays below 1,000,000,000 and cannot overflow.
      if (unit < u'0' || unit > u'9' || digits.size() > 9) Corrupt();
      number = number * 10 + (unit - u'0');
    }
    if (digits.size() > 1 && digits[0] == u'0') Corrupt();  // no leading zeros
    // The numbers are distinct, so they run from 0 without a gap exactly when the largest is one
    // below their count. Streams 0, 1 and 3 give 3 against 2 and are refused.
    numbers.insert(number);
  }
  // Numbers run from 0 without gaps.
  if (!numbers.empty() && *numbers.rbegin() != numbers.size() - 1) Corrupt();
  return numbers.size();
}

std::vector<BYTE> StyleExportFile::ReadFileStream(std::size_t index) const {
  std::vector<BYTE> bytes = ReadStream(root_.Get(), FileStreamName(index).c_str());
  if (bytes.size() < 4) throw HresultException(kShortTransfer);
  // The top byte is widened to unsigned first, since shifting a value of 0x80 or more by 24 does
  // not fit a signed int.
  const std::uint32_t count = static_cast<std::uint32_t>(
      bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
  // A count beyond the data is refused, while a smaller one is accepted and the surplus cut off:
  // 14 bytes with a count of 6 give the first 6 after the count.
  if (bytes.size() - 4 < count) throw HresultException(kShortTransfer);
  bytes.erase(bytes.begin(), bytes.begin() + 4);
  bytes.resize(count);
  return bytes;
}

std::uint32_t StyleExportFile::ReadFileStreamSize(std::size_t index) const {
  ComPtr<IStream> stream;
  ThrowIfFailed(root_->OpenStream(FileStreamName(index).c_str(), nullptr, kReadStream, 0,
                                  stream.GetAddressOf()));
  if (!stream) throw HresultException(E_OUTOFMEMORY);
  // Takes the length from the stream's statistics and reads just the count, so a large file's size
  // is known without loading it.
  STATSTG stat{};
  ThrowIfFailed(stream->Stat(&stat, STATFLAG_NONAME));
  BYTE head[4] = {};
  ULONG read = 0;
  ThrowIfFailed(stream->Read(head, sizeof head, &read));
  if (read != sizeof head) throw HresultException(kShortTransfer);
  const std::uint32_t count = static_cast<std::uint32_t>(head[0] | head[1] << 8 | head[2] << 16 |
                                                         static_cast<std::uint32_t>(head[3]) << 24);
  // The four bytes were read above, so the size is at least 4 and the subtraction cannot wrap. The
  // test matches the one in ReadFileStream, so both accept the same streams.
  if (stat.cbSize.QuadPart - 4 < count) throw HresultException(kShortTransfer);
  return count;
}

std::optional<FileManifest> StyleExportFile::ReadManifest() const {
  // A missing manifest is a valid answer, kept apart from a damaged one, which raises.
  if (!HasElement(root_.Get(), kManifestStream)) return std::nullopt;
  const std::vector<BYTE> bytes = ReadStream(root_.Get(), kManifestStream);
  Reader reader(bytes);
  if (reader.U32() != kManifestVersion) Corrupt();
  FileManifest manifest;
  manifest.direction = reader.Utf8();
  const std::uint32_t count = reader.U32();
  // No space is reserved from the count. An entry takes at least 20 bytes, five 32-bit fields, so
  // an inflated count soon runs into the reader's end check.
  for (std::uint32_t i = 0; i < count; ++i) {
    ManifestEntry entry;
    entry.kind = static_cast<LONG>(reader.U32());
    entry.reference_kind = static_cast<LONG>(reader.U32());
    const std::uint32_t part = reader.U32();
    // Checked as a plain number before it becomes the enumeration value.
    if (part > static_cast<std::uint32_t>(StyleFile::Part::kInFolder)) Corrupt();
    entry.part = static_cast<StyleFile::Part>(part);
    entry.reference = reader.Utf16();
    entry.tail = reader.Utf8();
    manifest.entries.push_back(std::move(entry));
  }
  // Bytes left over mean that the counts and the contents disagree.
  if (!reader.AtEnd()) Corrupt();
  return manifest;
}

}  // namespace pellam::styles
