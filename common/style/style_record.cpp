#include "common/style/style_record.h"

#include <algorithm>
#include <string>

#include "platform/com/co_task_mem.h"
#include "platform/storage/storage_error.h"

namespace pellam {

namespace {

// Read-ahead sizes: a stream of unknown size is read in blocks that double
// from the first, which covers any real style's record, to the largest.
constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

void AppendUint32(std::vector<BYTE>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<BYTE>(value >> shift));
}

void AppendText(std::vector<BYTE>& out, const std::u16string& text) {
  AppendUint32(out, static_cast<std::uint32_t>(text.size()));
  for (char16_t unit : text) {
    out.push_back(static_cast<BYTE>(unit));
    out.push_back(static_cast<BYTE>(unit >> 8));
  }
}

StorageError TooLarge() {
  return StorageError(STG_E_DOCFILETOOLARGE, "the style record is larger than a record may be");
}

// Hands out a record's bytes field by field. A stream that can seek is read
// ahead, and Finish sets it back to just after the bytes taken; a read
// ahead that fails past what the record needed so far is not the record's
// failure: the stream is set back and read exactly from there. A stream
// that cannot seek is read exactly throughout.
class RecordReader {
 public:
  explicit RecordReader(IStream* stream) : stream_(stream) {
    ULARGE_INTEGER position{};
    read_ahead_ = SUCCEEDED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position));
    start_ = position.QuadPart;
    STATSTG stat{};
    if (read_ahead_ && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
        stat.cbSize.QuadPart > start_) {
      stream_end_ = stat.cbSize.QuadPart - start_;
    }
    CoTaskMemFree(stat.pwcsName);  // asked for without, but a stream may fill it
  }

  // The next `bytes` bytes, valid until the next call.
  const BYTE* Take(std::size_t bytes) {
    if (bytes > StyleRecord::kMaxBytes - taken_) throw TooLarge();
    Fill(taken_ + bytes);
    const BYTE* at = buffer_.data() + taken_;
    taken_ += bytes;
    return at;
  }

  std::uint32_t TakeUint32() {
    const BYTE* bytes = Take(4);
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
  }

  void Finish() {
    if (buffer_.size() == taken_) return;
    const HRESULT hr = SeekTo(taken_);
    if (FAILED(hr)) throw StorageError(hr, "the style record's stream could not be set back");
  }

 private:
  // How much to ask for when `missing` more bytes are needed: the rest of
  // the stream when its size is known (at first only when that is at most
  // kLargestBlock, so that a count beyond the limits is refused before a
  // large read), else blocks doubling from kFirstBlock to kLargestBlock.
  std::size_t Ask(std::size_t missing) const {
    if (!read_ahead_) return missing;
    const std::size_t held = buffer_.size();
    std::size_t ask = std::clamp(held, kFirstBlock, kLargestBlock);
    if (stream_end_ > held && (held > 0 || stream_end_ <= kLargestBlock)) {
      const ULONGLONG rest = stream_end_ - held;
      ask = static_cast<std::size_t>(std::min<ULONGLONG>(rest, StyleRecord::kMaxBytes));
    }
    return std::max(std::min(ask, StyleRecord::kMaxBytes - held), missing);
  }

  // Reads until the buffer holds `wanted` bytes (at most kMaxBytes).
  void Fill(std::size_t wanted) {
    while (buffer_.size() < wanted) {
      const std::size_t held = buffer_.size();
      const std::size_t missing = wanted - held;
      const std::size_t ask = Ask(missing);
      buffer_.resize(held + ask);
      ULONG got = 0;
      const HRESULT hr = stream_->Read(buffer_.data() + held, static_cast<ULONG>(ask), &got);
      buffer_.resize(held + (SUCCEEDED(hr) ? std::min<std::size_t>(got, ask) : 0));
      if (FAILED(hr) && ask > missing && SUCCEEDED(SeekTo(held))) {
        read_ahead_ = false;
        continue;
      }
      if (FAILED(hr)) throw StorageError(hr, "the style record could not be read");
      if (got == 0) throw StorageError(STG_E_READFAULT, "the style record ends early");
    }
  }

  HRESULT SeekTo(std::size_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(start_ + offset);
    return stream_->Seek(to, STREAM_SEEK_SET, nullptr);
  }

  IStream* stream_;
  bool read_ahead_ = false;
  ULONGLONG start_ = 0;
  // The bytes from the start to the stream's end, 0 when unknown.
  ULONGLONG stream_end_ = 0;
  std::vector<BYTE> buffer_;
  std::size_t taken_ = 0;
};

std::u16string ReadText(RecordReader& reader) {
  const std::uint32_t units = reader.TakeUint32();
  if (units > StyleRecord::kMaxTextUnits) {
    throw StorageError(STG_E_READFAULT, "the style record holds an oversized text");
  }
  const BYTE* bytes = reader.Take(std::size_t{units} * 2);
  std::u16string text(units, u'\0');
  for (std::uint32_t i = 0; i < units; ++i) {
    text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return text;
}

}  // namespace

std::vector<BYTE> StyleRecord::Encode(const PreferenceTable::Entries& entries) {
  std::vector<BYTE> out;
  out.reserve(EncodedSize(entries));
  AppendUint32(out, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [name, value] : entries) {
    AppendText(out, name);
    AppendText(out, value);
  }
  return out;
}

std::uint64_t StyleRecord::EncodedSize(const PreferenceTable::Entries& entries) {
  std::uint64_t size = 4;
  for (const auto& [name, value] : entries) size += 8 + 2 * (name.size() + value.size());
  return size;
}

void StyleRecord::Write(const PreferenceTable::Entries& entries, IStream* stream) {
  if (entries.size() > kMaxEntries || EncodedSize(entries) > kMaxBytes) throw TooLarge();
  const std::vector<BYTE> bytes = Encode(entries);
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) throw StorageError(hr, "the style record could not be written");
  if (written != bytes.size()) throw StorageError(STG_E_WRITEFAULT, "the stream took less");
}

PreferenceTable::Entries StyleRecord::Read(IStream* stream) {
  RecordReader reader(stream);
  const std::uint32_t count = reader.TakeUint32();
  if (count > kMaxEntries) throw TooLarge();
  PreferenceTable::Entries entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::u16string name = ReadText(reader);
    std::u16string value = ReadText(reader);
    entries.emplace(std::move(name), std::move(value));
  }
  reader.Finish();
  return entries;
}

}  // namespace pellam
