#include "common/style/style_record.h"

#include <string>

#include "platform/storage/storage_error.h"

namespace pellam {

namespace {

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

void ReadExactly(IStream* stream, void* buffer, ULONG bytes) {
  if (bytes == 0) return;
  ULONG read = 0;
  HRESULT hr = stream->Read(buffer, bytes, &read);
  if (FAILED(hr)) throw StorageError(hr, "the style record could not be read");
  if (read != bytes) throw StorageError(STG_E_READFAULT, "the style record ends early");
}

std::uint32_t ReadUint32(IStream* stream) {
  BYTE bytes[4];
  ReadExactly(stream, bytes, sizeof bytes);
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

std::u16string ReadText(IStream* stream) {
  const std::uint32_t units = ReadUint32(stream);
  if (units > StyleRecord::kMaxTextUnits) {
    throw StorageError(STG_E_READFAULT, "the style record holds an oversized text");
  }
  std::vector<BYTE> bytes(std::size_t{units} * 2);
  ReadExactly(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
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
  const std::vector<BYTE> bytes = Encode(entries);
  if (bytes.size() > ULONG{0xFFFFFFFF}) {
    throw StorageError(STG_E_WRITEFAULT, "the style record is too large for one write");
  }
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) throw StorageError(hr, "the style record could not be written");
  if (written != bytes.size()) throw StorageError(STG_E_WRITEFAULT, "the stream took less");
}

PreferenceTable::Entries StyleRecord::Read(IStream* stream) {
  PreferenceTable::Entries entries;
  const std::uint32_t count = ReadUint32(stream);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::u16string name = ReadText(stream);
    std::u16string value = ReadText(stream);
    entries.emplace(std::move(name), std::move(value));
  }
  return entries;
}

}  // namespace pellam
