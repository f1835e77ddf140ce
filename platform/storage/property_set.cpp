/*
 * Converts between the bytes of a property set stream and a PropertySet in memory. Parsing checks
 * the header, looks up the section by format identifier and then works through a second Reader
 * limited to that section, since the offsets in its table count from the section's start.
 * Serialising lays out one section with zeros where sizes and offsets belong and patches them once
 * they are known. The code page is used while decoding strings, left out of the resulting map and
 * written afresh as 1200, so the two directions do not reproduce a file byte for byte.
 */
#include "platform/storage/property_set.h"

#include <algorithm>
#include <cstring>

#include "platform/storage/storage_error.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// Stored low byte first, so a stream starts with the bytes FE FF.
constexpr WORD kByteOrder = 0xFFFE;
constexpr DWORD kSystemIdentifier = 0x00020006;
constexpr WORD kCodePageUtf8 = 65001;

class Reader {
 public:
  explicit Reader(std::span<const BYTE> bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  // Compares by subtraction because at + n could wrap around; testing at first keeps the
  // subtraction from going below zero. With 10 bytes, at 8 and n 4, 4 > 2 throws.
  void Need(std::size_t at, std::size_t n) const {
    if (at > bytes_.size() || n > bytes_.size() - at) {
      throw StorageError(STG_E_DOCFILECORRUPT, "a property runs past the end of its set");
    }
  }
  WORD U16(std::size_t at) const {
    Need(at, 2);
    return static_cast<WORD>(bytes_[at] | bytes_[at + 1] << 8);
  }
  DWORD U32(std::size_t at) const {
    Need(at, 4);
    // The top byte is cast before the shift, since as a promoted int a value of 0x80 or more would
    // reach the sign bit.
    return bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 |
           static_cast<DWORD>(bytes_[at + 3]) << 24;
  }
  std::uint64_t U64(std::size_t at) const { return U32(at) | std::uint64_t{U32(at + 4)} << 32; }
  GUID Guid(std::size_t at) const {
    GUID g;
    g.Data1 = U32(at);
    g.Data2 = U16(at + 4);
    g.Data3 = U16(at + 6);
    Need(at + 8, 8);
    std::memcpy(g.Data4.data(), bytes_.data() + at + 8, 8);
    return g;
  }
  std::span<const BYTE> Bytes(std::size_t at, std::size_t n) const {
    Need(at, n);
    return bytes_.subspan(at, n);
  }

 private:
  std::span<const BYTE> bytes_;
};

class Writer {
 public:
  void U16(WORD v) { Put(v, 2); }
  void U32(DWORD v) { Put(v, 4); }
  void U64(std::uint64_t v) { Put(v, 8); }
  void Guid(const GUID& g) {
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    bytes_.insert(bytes_.end(), g.Data4.begin(), g.Data4.end());
  }
  void Bytes(std::span<const BYTE> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Utf16(std::u16string_view text) {
    for (char16_t c : text) U16(c);
    U16(0);
  }
  // Pads with zeros to a multiple of 4: size 5 becomes 8, size 8 stays. This also aligns within
  // the section, because that starts at 48.
  void Align4() { bytes_.resize((bytes_.size() + 3) & ~std::size_t{3}); }
  // Overwrites four bytes that must already have been written; it does not grow the buffer.
  void Patch32(std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<BYTE>(v >> (8 * i));
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<BYTE> Take() { return std::move(bytes_); }

 private:
  void Put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  std::vector<BYTE> bytes_;
};

std::u16string DecodeAnsi(std::span<const BYTE> bytes, WORD code_page) {
  if (code_page == CP_WINUNICODE) {
    std::u16string text;
    // Stops at a zero unit and drops an odd last byte: 41 00 42 gives "A".
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      char16_t c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
      if (c == 0) break;
      text += c;
    }
    return text;
  }
  std::string_view narrow(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  narrow = narrow.substr(0, narrow.find('\0'));
  if (auto utf16 = Utf8ToUtf16(narrow, BadUnits::kRefuse)) return *utf16;
  return std::u16string(narrow.begin(), narrow.end());  // Latin-1, byte for byte
}

// `at` is the offset of the type word, which is followed by two bytes of padding, so the value
// starts at at + 4. `end` matters only for uninterpreted types, whose length is not known here.
PropertyValue ReadValue(const Reader& r, std::size_t at, std::size_t end, WORD code_page) {
  PropertyValue v;
  v.vt = r.U16(at);
  std::size_t value = at + 4;
  switch (v.vt) {
    case VT_I2:
    case VT_BOOL:
      v.scalar = r.U16(value);
      break;
    case VT_I4:
    case VT_UI4:
      v.scalar = r.U32(value);
      break;
    case VT_FILETIME:
      v.scalar = r.U64(value);
      break;
    case VT_LPSTR:
      // The count is in bytes even when the code page is UTF-16, unlike VT_LPWSTR below, which
      // counts 16-bit units.
      v.text = DecodeAnsi(r.Bytes(value + 4, r.U32(value)), code_page);
      break;
    case VT_LPWSTR: {
      DWORD units = r.U32(value);
      if (units > r.size()) throw StorageError(STG_E_DOCFILECORRUPT, "a string is too long");
      v.text = DecodeAnsi(r.Bytes(value + 4, units * std::size_t{2}), CP_WINUNICODE);
      break;
    }
    default: {
      // Offsets 40 and 42 would give value 44 and end 42, and end - value would wrap to a huge
      // length.
      if (end < value) throw StorageError(STG_E_DOCFILECORRUPT, "properties overlap");
      auto raw = r.Bytes(value, end - value);
      v.raw.assign(raw.begin(), raw.end());
    }
  }
  return v;
}

}  // namespace

PropertySet ParsePropertySet(std::span<const BYTE> bytes, REFFMTID fmtid) {
  Reader r(bytes);
  // The fixed header takes 28 bytes (2 + 2 + 4 + 16 + 4). Testing the size first makes a short
  // stream report STG_E_INVALIDHEADER, not the corruption error from Need.
  if (bytes.size() < 28 || r.U16(0) != kByteOrder || r.U16(2) > 1) {
    throw StorageError(STG_E_INVALIDHEADER, "not a property set");
  }
  PropertySet set;
  set.fmtid = fmtid;
  set.clsid = r.Guid(8);
  DWORD sections = r.U32(24);
  // Zero can stand for "not found" because offset 0 is the header itself.
  std::size_t section = 0;
  for (DWORD i = 0; i < sections && !section; ++i) {
    // Each entry is a 16-byte identifier and a 4-byte offset: entry 1 starts at 48 and its offset
    // is at 64. An inflated section count ends in an exception once entries pass the end.
    if (r.Guid(28 + 20 * std::size_t{i}) == fmtid) section = r.U32(28 + 20 * std::size_t{i} + 16);
  }
  if (!section) throw StorageError(STG_E_FILENOTFOUND, "the property set has no such section");
  Reader s(r.Bytes(section, r.U32(section)));
  DWORD count = s.U32(4);
  // A table entry takes 8 bytes, so a larger count cannot be real; this bounds the loop and the
  // vector below.
  if (count > s.size() / 8) throw StorageError(STG_E_DOCFILECORRUPT, "too many properties");

  std::vector<std::pair<DWORD, PROPID>> offsets;  // (offset, id), to find each one's end
  WORD code_page = CP_WINUNICODE;
  for (DWORD i = 0; i < count; ++i) {
    PROPID id = s.U32(8 + 8 * std::size_t{i});
    DWORD offset = s.U32(12 + 8 * std::size_t{i});
    offsets.emplace_back(offset, id);
    // Found in a pass of its own, because the code page may stand anywhere in the table and has to
    // be known before the first string is decoded.
    if (id == PID_CODEPAGE && s.U16(offset) == VT_I2) code_page = s.U16(offset + 4);
  }
  // The table need not follow the order of the data. In an 80-byte section with offsets 60 and 40,
  // the property at 40 ends at 60 and the one at 60 ends at 80.
  std::sort(offsets.begin(), offsets.end());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    auto [offset, id] = offsets[i];
    if (id == PID_CODEPAGE) continue;
    // Names are kept in a dictionary in the set's code page; it is only
    // carried over when that stays the same.
    if (id == PID_DICTIONARY && code_page != CP_WINUNICODE) continue;
    std::size_t end = i + 1 < offsets.size() ? offsets[i + 1].first : s.size();
    set.properties[id] = ReadValue(s, offset, end, code_page);
  }
  return set;
}

std::vector<BYTE> SerializePropertySet(const PropertySet& set) {
  Writer w;
  w.U16(kByteOrder);
  w.U16(0);
  w.U32(kSystemIdentifier);
  w.Guid(set.clsid);
  w.U32(1);
  w.Guid(set.fmtid);
  // Offset of the section: 28 bytes of header plus this one 20-byte entry.
  w.U32(48);

  const std::size_t section = w.size();
  // One more than the map holds, for the code page.
  const DWORD count = static_cast<DWORD>(set.properties.size() + 1);
  w.U32(0);  // section size, patched below
  w.U32(count);
  const std::size_t table = w.size();
  for (DWORD i = 0; i < count; ++i) w.U64(0);

  auto begin_property = [&](DWORD index, PROPID id, VARTYPE vt) {
    w.Patch32(table + 8 * index, id);
    w.Patch32(table + 8 * index + 4, static_cast<DWORD>(w.size() - section));
    w.U16(vt);
    w.U16(0);
  };
  // With two properties in the map, count is 3 and the table ends at section offset 8 + 24 = 32.
  // The code page goes there, takes 6 bytes padded to 8, and the next property starts at 40.
  begin_property(0, PID_CODEPAGE, VT_I2);
  w.U16(CP_WINUNICODE);
  w.Align4();
  DWORD index = 1;
  for (const auto& [id, v] : set.properties) {
    begin_property(index++, id, v.vt);
    switch (v.vt) {
      case VT_I2:
      case VT_BOOL:
        w.U16(static_cast<WORD>(v.scalar));
        break;
      case VT_I4:
      case VT_UI4:
        w.U32(static_cast<DWORD>(v.scalar));
        break;
      case VT_FILETIME:
        w.U64(v.scalar);
        break;
      case VT_LPSTR:  // in code page 1200: a byte count, then UTF-16
        w.U32(static_cast<DWORD>((v.text.size() + 1) * 2));
        w.Utf16(v.text);
        break;
      case VT_LPWSTR:
        w.U32(static_cast<DWORD>(v.text.size() + 1));
        w.Utf16(v.text);
        break;
      default:
        // raw begins after the type word and its padding, which begin_property has just written
        // again.
        w.Bytes(v.raw);
    }
    w.Align4();
  }
  w.Patch32(section, static_cast<DWORD>(w.size() - section));
  return w.Take();
}

}  // namespace pellam
