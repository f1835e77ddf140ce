/*
 * Turns an AddinInfo into a flat byte image on a stream and back, and keeps such an image in the
 * registry of the current user. Writer and reader walk the same fields in the same order with no
 * tags between them, so a change to one needs the same change in the other and a new version
 * number. The write helpers throw at the first failure, while the read helpers answer false, which
 * ReadAddinInfo turns into its result. The registry functions handle plain bytes and do not look
 * inside the image.
 */
#include "tools/browser/addin_info.h"

#include "common/prefs/product_key.h"
#include "platform/base/hresult_exception.h"
#include "platform/registry/reg_key.h"

namespace pellam::tools::browser {
namespace {

// Checked before the buffer is made, so a text needs at most 204800 bytes. A damaged count such as
// 0xFFFFFFFF would otherwise wrap when doubled in 32 bits.
constexpr std::uint32_t kMaxTextUnits = 102400;
constexpr std::u16string_view kKey = u"Software\\" PELLAM_PRODUCT_PATH "\\IEAddin";
constexpr std::u16string_view kValue = u"Information";

void WriteAll(IStream* stream, const void* data, ULONG size) {
  if (size == 0) return;
  ULONG written = 0;
  ThrowIfFailed(stream->Write(data, size, &written));
  // A write can succeed and still take fewer bytes; the image would then have a hole, so this
  // counts as a failure.
  if (written != size) throw HresultException(STG_E_MEDIUMFULL);
}

void WriteCount(IStream* stream, std::uint32_t value) {
  // The low byte goes first whatever the machine's own order: 300 is 0x012C and is written as 2C
  // 01 00 00.
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  WriteAll(stream, bytes, sizeof bytes);
}

void WriteText(IStream* stream, const std::u16string& text) {
  // The count is in UTF-16 units, not bytes: "AB" is written as 02 00 00 00 41 00 42 00.
  WriteCount(stream, static_cast<std::uint32_t>(text.size()));
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  WriteAll(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}

void WriteTable(IStream* stream, const std::map<std::u16string, std::u16string>& table) {
  WriteCount(stream, static_cast<std::uint32_t>(table.size()));
  for (const auto& [key, value] : table) {
    WriteText(stream, key);
    WriteText(stream, value);
  }
}

// Reads exactly `size` bytes, or answers false.
bool ReadAll(IStream* stream, void* data, ULONG size) {
  if (size == 0) return true;
  ULONG read = 0;
  return SUCCEEDED(stream->Read(data, size, &read)) && read == size;
}

bool ReadCount(IStream* stream, std::uint32_t& value) {
  BYTE bytes[4];
  if (!ReadAll(stream, bytes, sizeof bytes)) return false;
  // The top byte is widened to unsigned first, because as a plain int a value of 0x80 or more
  // would be shifted into the sign bit.
  value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
  return true;
}

bool ReadText(IStream* stream, std::u16string& text) {
  std::uint32_t units = 0;
  if (!ReadCount(stream, units) || units > kMaxTextUnits) return false;
  std::vector<BYTE> bytes(units * 2);
  if (!ReadAll(stream, bytes.data(), static_cast<ULONG>(bytes.size()))) return false;
  text.resize(units);
  for (std::uint32_t i = 0; i < units; ++i) {
    text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return true;
}

}  // namespace

void WriteAddinInfo(IStream* stream, const AddinInfo& info) {
  WriteCount(stream, kAddinInfoVersion);
  WriteText(stream, info.source);
  WriteText(stream, info.target);
  WriteTable(stream, info.styles);
  WriteCount(stream, static_cast<std::uint32_t>(info.view_type));
  WriteTable(stream, info.properties);
}

AddinInfoRead ReadAddinInfo(IStream* stream, AddinInfo& info,
                            const std::function<bool(const std::u16string&)>& keep_style) {
  std::uint32_t version = 0;
  if (!ReadCount(stream, version)) return AddinInfoRead::kOtherVersion;
  if (version != kAddinInfoVersion && version != kAddinInfoOldVersion) {
    return AddinInfoRead::kOtherVersion;
  }
  // A text that fails to read leaves its field as it was, so a break in the target keeps the new
  // source beside the earlier target.
  if (!ReadText(stream, info.source) || !ReadText(stream, info.target)) {
    return AddinInfoRead::kPartial;
  }
  std::uint32_t count = 0;
  if (!ReadCount(stream, count)) return AddinInfoRead::kPartial;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::u16string pair, style;
    // Nothing is reserved from the count, so one that is far too large just ends here when the
    // stream runs out.
    if (!ReadText(stream, pair) || !ReadText(stream, style)) return AddinInfoRead::kPartial;
    // Both texts are read before the pair is judged, so a refused entry still moves the stream on
    // to the next. An existing style wins here, whereas a property read below replaces the one of
    // the same name.
    if (keep_style(pair)) info.styles.emplace(std::move(pair), std::move(style));
  }
  std::uint32_t view_type = 0;
  if (!ReadCount(stream, view_type)) return AddinInfoRead::kPartial;
  // The sign survives the trip through the unsigned count: -1 is stored as 0xFFFFFFFF and comes
  // back as -1.
  info.view_type = static_cast<std::int32_t>(view_type);
  // An image of the old version ends here and is whole; the properties already in info are left
  // alone.
  if (version == kAddinInfoVersion) {
    if (!ReadCount(stream, count)) return AddinInfoRead::kPartial;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::u16string name, text;
      if (!ReadText(stream, name) || !ReadText(stream, text)) return AddinInfoRead::kPartial;
      info.properties[std::move(name)] = std::move(text);
    }
  }
  return AddinInfoRead::kWhole;
}

std::optional<std::vector<BYTE>> LoadSavedAddinInfo() {
  std::optional<RegKey> key = RegKey::Create(HKEY_CURRENT_USER, kKey);
  if (!key) return std::nullopt;
  DWORD type = REG_NONE;
  DWORD size = 0;
  // Without a data buffer the query gives only type and size, which sorts out unusable values
  // before the bytes are read.
  if (RegQueryValueEx(key->get(), std::u16string(kValue).c_str(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      type != REG_BINARY || size == 0) {
    return std::nullopt;
  }
  return key->ReadBinary(kValue);
}

void StoreSavedAddinInfo(const std::vector<BYTE>& image) {
  LSTATUS status = ERROR_SUCCESS;
  std::optional<RegKey> key = RegKey::Create(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS, &status);
  if (!key) throw HresultException(HRESULT_FROM_WIN32(status));
  // Registry calls report plain error codes, converted for the exception: access denied, 5,
  // becomes 0x80070005.
  status = key->WriteBinary(kValue, image);
  if (status != ERROR_SUCCESS) throw HresultException(HRESULT_FROM_WIN32(status));
}

}  // namespace pellam::tools::browser
