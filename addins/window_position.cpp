/*
 * Stores the window's normal rectangle as four registry values and decides whether a rectangle
 * read back can still be used. Reading gives all four edges or nothing, so a half-written position
 * is never applied.
 */
#include "addins/window_position.h"

#include <algorithm>

#include "addins/addin_profile.h"
#include "platform/registry/reg_key.h"

namespace pellam::addins {
namespace {

constexpr DWORD kNoValue = 30000;
constexpr int kCorner = 30;
constexpr const char16_t* kNames[] = {u"StartX", u"StartY", u"StartW", u"StartH"};

std::u16string PositionKey() {
  return AddinProfile::ProgramKey() + u"\\WindowPosition";
}

}  // namespace

std::optional<framework::ScreenRect> ReadWindowPosition() {
  auto key = RegKey::Open(HKEY_CURRENT_USER, PositionKey());
  if (!key) return std::nullopt;
  int values[4];
  for (int i = 0; i < 4; ++i) {
    const DWORD value = key->ReadDword(kNames[i]).value_or(kNoValue);
    if (value == kNoValue) return std::nullopt;
    // The casts to DWORD and back keep negative coordinates, as on a screen left of the primary
    // one: -100 is stored as 4294967196 and read as -100.
    values[i] = static_cast<int>(value);
  }
  return framework::ScreenRect{values[0], values[1], values[2], values[3]};
}

void SaveWindowPosition(const framework::ScreenRect& rect) {
  auto key = RegKey::Create(HKEY_CURRENT_USER, PositionKey());
  if (!key) return;
  const int values[] = {rect.left, rect.top, rect.right, rect.bottom};
  for (int i = 0; i < 4; ++i) (void)key->WriteDword(kNames[i], static_cast<DWORD>(values[i]));
}

framework::ScreenRect KeepWindowVisible(const framework::ScreenRect& rect,
                                        std::span<const framework::ScreenRect> monitors,
                                        const framework::ScreenRect& work_area) {
  if (framework::IsRectOnMonitors(rect, monitors)) return rect;
  // On one 1920 x 1080 screen, a window from 1800,900 to 2600,1500 sticks out, but its corner
  // 1800,900 to 1830,930 fits, so it stays. From 1900,900 the corner would reach 1930 and the
  // window is clamped.
  const framework::ScreenRect corner{rect.left, rect.top,
                                     rect.left + std::min(rect.width(), kCorner),
                                     rect.top + std::min(rect.height(), kCorner)};
  if (framework::IsRectOnMonitors(corner, monitors)) return rect;
  return framework::ClampRectToArea(rect, work_area);
}

}  // namespace pellam::addins
