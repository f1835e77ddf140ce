// HtmlPrefsFile: the extension lists the suite's programs share,
// HKEY_CURRENT_USER\Software\Halvorn_Corp\PellamV21\CommonPreferences\HTML:
// "HTMLExtension_<n>" (files read as HTML) and "SGMLExtension_<n>" (refused),
// numbered from 0 without gaps, and "HTMLFileListWasSaved" once written. The
// first read of a profile that never saved the lists writes the defaults.
//
// The key is held open (created when missing) for the object's life; one
// thread at a time. Not guaranteed: lists edited by hand with a gap are read
// up to the gap only (a save renumbers them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/prefs/registry_interface_on_key.h"

namespace pellam::batch {

struct ExtensionLists {
  std::vector<std::string> html;
  std::vector<std::string> sgml;
};

class HtmlPrefsFile final : public RegistryInterfaceOnKey {
 public:
  // Throws RegistryEntryNotFound when the key can neither be opened nor made.
  HtmlPrefsFile();

  // The stored lists; the defaults are written first when the key holds none
  // yet, or when `reset` asks for them.
  ExtensionLists ReadExtensionLists(bool reset);
  // Replaces every numbered value of both lists and marks them saved;
  // ERROR_SUCCESS, or the first refused write's status (the others are still
  // tried).
  LSTATUS WriteExtensionLists(const ExtensionLists& lists);
  // htm, html, asp, aspx, shtm, shtml; no SGML extension.
  static ExtensionLists GetFactoryExtensionLists();
};

// Whether `extension` (with or without its leading ".") is on `list`,
// ignoring the case of ASCII letters only.
bool IsOnExtensionList(std::string_view extension, const std::vector<std::string>& list);

}  // namespace pellam::batch
