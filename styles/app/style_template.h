// Styles made from files: a technical-dictionary template (or an older
// export) is a compound file that a preferences object loads through
// IPersistStorage. Templates of English to Japanese ("*.zdpej") and Japanese
// to English ("*.zdpje") are kept in the folder each direction's
// "TechDict" installation names.
//
// Threading: the caller's thread, which calls the preferences objects.
// Nothing here raises: failures answer null, nothing or false.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::styles {

// The template folder of a direction: "InstallFolder" of
// "SOFTWARE\Halvorn_Corp\PellamV21\TechDict\EtoJ" (or "JtoE"), per user
// first, else per machine; nothing for other directions, without the value,
// or for an empty one.
std::optional<std::filesystem::path> GetTemplateFolder(std::string_view direction);
// The template files' pattern of a direction; empty for other directions.
std::u16string TemplatePattern(std::string_view direction);

// A copy of `base` with the file's style loaded into it; with `validate`,
// the dictionaries the engine refuses are dropped. Null when the file
// cannot be opened (it must not be open elsewhere) or loaded; `base` is
// never changed.
ComPtr<IDispatch> LoadStyleFromTemplate(const std::filesystem::path& file, IDispatch* base,
                                        bool validate);
// A copy of the preferences object (its Clone); null when it cannot copy.
ComPtr<IDispatch> ClonePreferences(IDispatch* prefs);
// Keeps the dictionary references the style's engine validates, in their
// order. False when the list could not be read or written.
bool DropInvalidDictionaries(IDispatch* prefs);

}  // namespace pellam::styles
