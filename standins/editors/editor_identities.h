// The identities of the stand-in editor programs: program name, ProgID,
// class, what kind of file each opens and its window title. One body of code
// serves them all; the table says which one a program is. Immutable
// constants; any thread.
#pragma once

#include <span>
#include <string_view>

#include "platform/base/guid.h"

namespace pellam::standins {

enum class EditorKind {
  kUserDictionary,  // IUserDictionaryEditor: handed a file path
  kTma,             // ITmaEditor: handed a "file://" URL
  kSharedOptions,   // the applet interface only: opens no file
  kPreferences,     // IPreferencesEditor: handed a style's preferences
};

struct EditorIdentity {
  std::string_view program;  // the executable's name, "P21MultiTMAEditor"
  std::u16string_view progid;
  CLSID clsid;
  EditorKind kind;
  std::u16string_view title;
};

std::span<const EditorIdentity> EditorIdentities();
// The row of `program` (exact name); null when there is none.
const EditorIdentity* FindEditorIdentity(std::string_view program);

}  // namespace pellam::standins
