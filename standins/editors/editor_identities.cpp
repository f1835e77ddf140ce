/*
 * Keeps the fixed table of editors and offers it whole or one row at a time by program name. The
 * array has static storage, so the references, pointers and spans given out stay good for the
 * whole run, and editor objects can hold a reference to their row instead of a copy.
 */
#include "standins/editors/editor_identities.h"

#include <algorithm>

namespace pellam::standins {

namespace {

// The ProgIDs are those interfaces/engine_pairs.h names for the editors.
constexpr EditorIdentity kIdentities[] = {
    {"P21DictionaryBrowserLight", u"P21DictionaryBrowserLight.Application",
     MakeGuid("751F8272-E852-43EC-A29F-60DF892AE257"), EditorKind::kUserDictionary,
     u"Dictionary Browser"},
    {"P21JxCDictionaryBrowser", u"P21JxCDictionaryBrowser.Application",
     MakeGuid("A75A1287-0699-4152-9797-75F6C3DF747A"), EditorKind::kUserDictionary,
     u"User Dictionary Editor"},
    {"P21EJDictionaryEditor", u"P21EJDictionaryEditor.Application",
     MakeGuid("BB753975-8224-4E2A-BE9D-374F55CA923C"), EditorKind::kUserDictionary,
     u"User Dictionary Editor (English and Japanese)"},
    {"P21MultiTMAEditor", u"P21MultiTMAEditor.Application",
     MakeGuid("EADE832D-C8B1-4F16-A489-FDF2094CF527"), EditorKind::kTma, u"TMA Editor"},
    {"P21EJTMAEditor", u"P21EJTMAEditor.Application",
     MakeGuid("B5F0897F-D1A5-4F5E-B719-8CDB8051E67E"), EditorKind::kTma,
     u"TMA Editor (English to Japanese)"},
    {"P21JETMAEditor", u"P21JETMAEditor.Application",
     MakeGuid("F2053664-53BC-471A-ADC4-16362CA85EC8"), EditorKind::kTma,
     u"TMA Editor (Japanese to English)"},
    {"P21CommonPreferencesEditor", u"P21CommonPreferencesEditor.Application",
     MakeGuid("3F9B6C21-7D4E-4A5B-8C1D-2E6F0A9B7C35"), EditorKind::kSharedOptions,
     u"Shared Options"},
    // Engines name their options editor with the version (".1").
    {"P21EJPreferencesEditor", u"P21EJPreferencesEditor.Application.1",
     MakeGuid("6E2D9A41-5B7C-4F18-9C3E-0A8B1D4F7E62"), EditorKind::kPreferences,
     u"Translation Options (English and Japanese)"},
};

}  // namespace

// The span looks straight into the table, so its order is the order of the rows above.
std::span<const EditorIdentity> EditorIdentities() {
  return kIdentities;
}

// Compares names exactly, case included: "P21EJTMAEditor" gives the fifth row, "p21ejtmaeditor"
// gives null.
const EditorIdentity* FindEditorIdentity(std::string_view program) {
  const auto* found = std::find_if(std::begin(kIdentities), std::end(kIdentities),
                                   [&](const EditorIdentity& e) { return e.program == program; });
  // A failed search yields the end pointer, which is no row and must not be read, so it becomes
  // null for callers to test.
  return found == std::end(kIdentities) ? nullptr : found;
}

}  // namespace pellam::standins
