// The add-in manager's own per-user settings, HKCU
// "Software\Halvorn_Corp\PellamV21\AddinManager": its section "Installed" records which add-ins it
// registered (one integer per host entry, "Taro", the path of a copied Word
// macro file "WordMacroFile"). Reads open the key anew and create nothing;
// writes create it. Failed writes are ignored, as the program's profile
// writes always were.
//
// Holds nothing but names; any thread.
#pragma once

#include <string>
#include <string_view>

namespace pellam::addins {

class AddinProfile {
 public:
  // The program's key below HKEY_CURRENT_USER.
  static std::u16string ProgramKey();

  // A missing or unreadable entry reads as `fallback`.
  int ReadInt(std::string_view entry, int fallback = 0) const;
  std::string ReadString(std::string_view entry) const;
  void WriteInt(std::string_view entry, int value) const;
  void WriteString(std::string_view entry, std::string_view value) const;
  void DeleteValue(std::string_view entry) const;
};

}  // namespace pellam::addins
