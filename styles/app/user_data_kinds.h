// The style manager's vocabulary for user data: the kinds of user-data file
// (styles/transfer/user_data_kind.h) and their names, which kinds and
// file extensions belong to a language pair, and the display name of a
// dictionary reference of a style ("file:///" + a file of the pair's
// user-data folder, or "builtin://" + a file that comes with the engine).
//
// The UI language index chooses texts: 0 English, any other Japanese.
// Stateless; the display-name calls go to the style's preferences object on
// the caller's thread. Nothing here raises: a failing name call answers an
// empty name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "styles/transfer/user_data_kind.h"

namespace pellam::styles {

// The kind's name; empty for anything but one kind bit.
std::u16string UserDataKindName(LONG kind, int ui_index);
// The kinds the user-data dialog shows for a pair.
LONG UserDataKindsOfPair(std::string_view pair);
// The upper-case extensions (dot included) of the pair's user-data files
// that the folder watch reacts to; none for most pairs.
std::vector<std::u16string> UserDataExtensionsOfPair(std::string_view pair);

std::u16string_view StripFileUrlPrefix(std::u16string_view reference);
std::u16string_view StripBuiltinUrlPrefix(std::u16string_view reference);

// The display name the engine gives a reference of the style `preferences`,
// chosen by the first kind test of the style that holds; the fallback name
// when the style offers no engine names.
std::u16string GetDictionaryDisplayName(IDispatch* preferences, std::u16string_view reference,
                                        int ui_index);
// A name made without the engine's names: a "file:///" reference without
// its prefix; a "builtin://" system dictionary by its file's base name, a
// built-in user dictionary or example-sentence file by the kind's generic
// name; anything else unchanged.
std::u16string FallbackDisplayName(std::u16string_view reference, IDispatch* preferences,
                                   int ui_index);

}  // namespace pellam::styles
