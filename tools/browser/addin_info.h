// AddinInfo: the state the information server shares between its clients
// (the last pair, view type and style per pair that any client set, and the
// named properties), and its saved image, which outlives the server as one
// binary registry value of the current user.
//
// Image, integers 32-bit little-endian: version (300; 200 is read too, it
// lacks the properties), source text, target text, the style count and its
// (pair, style) texts in ascending order of the pair, the view type, then
// (version 300) the property count and its (name, text) texts in ascending
// order of the name. A text is a count of UTF-16 units (at most 102400 when
// read) and the units, without terminator.
//
// Functions only; any thread. Not guaranteed: that a stream written by a
// failing Write holds anything useful (callers keep the image in memory and
// store it only once it is whole).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace pellam::tools::browser {

struct AddinInfo {
  std::u16string source;
  std::u16string target;
  // Language pair to style name; ordered by UTF-16 units, as written.
  std::map<std::u16string, std::u16string> styles;
  std::int32_t view_type = 0;
  std::map<std::u16string, std::u16string> properties;
};

inline constexpr std::uint32_t kAddinInfoVersion = 300;
inline constexpr std::uint32_t kAddinInfoOldVersion = 200;

// Writes the whole image. Raises HresultException with the write's failure,
// or STG_E_MEDIUMFULL when a write takes fewer bytes than it was given.
void WriteAddinInfo(IStream* stream, const AddinInfo& info);

enum class AddinInfoRead {
  kOtherVersion,  // not an image this reader knows (or no version at all): nothing taken
  kPartial,       // the image broke off (short read, over-long text): fields read so far taken
  kWhole,
};

// Reads an image into `info`, field by field as they come. A style entry is
// taken only when `keep_style` says so for its pair and the pair has no
// entry yet. Never raises for a damaged image.
AddinInfoRead ReadAddinInfo(IStream* stream, AddinInfo& info,
                            const std::function<bool(const std::u16string&)>& keep_style);

// The saved image as stored, or nullopt when none is stored (no value, an
// empty one or one of another type).
std::optional<std::vector<BYTE>> LoadSavedAddinInfo();
// Replaces the saved image with `image` as one registry write, so that a
// failure leaves the earlier image whole. Raises HresultException.
void StoreSavedAddinInfo(const std::vector<BYTE>& image);

}  // namespace pellam::tools::browser
