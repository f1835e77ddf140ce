// The framework's texts in the three UI languages, kept as string-table
// resources of the program ("UITEXT" "ENGLISH", "JAPANESE", "SPANISH"; each
// line "<id><TAB><text>" in UTF-8, "\n" standing for a line break, "\\" for a
// backslash). A program embeds them with pellam_add_framework_texts(target).
// UiText picks the current UI language: 0 English, 1 Japanese, any other
// value Spanish. A program adds tables of its own, in the same form, with
// pellam_add_program_texts(target english japanese spanish) ("UITEXT"
// "PROGRAM_ENGLISH", ...); their ids must not be the framework's.
//
// Threading: any thread; the tables are read once per process. Not
// guaranteed: a text for every id in every language (a missing one is empty).
#pragma once

#include <string>
#include <string_view>

namespace pellam::framework {

namespace ui_text {
// Alerts 300..311: caption and body text ("%s" is the program's display name).
inline constexpr int kAlertCaption = 1000;  // + alert id
inline constexpr int kAlertBody = 2000;     // + alert id
inline constexpr int kButtonOk = 3001;
inline constexpr int kButtonCancel = 3002;
inline constexpr int kButtonYesMnemonic = 3003;
inline constexpr int kButtonNoMnemonic = 3004;
inline constexpr int kButtonYes = 3005;
inline constexpr int kButtonNo = 3006;
// Document and user-dictionary error codes: + code.
inline constexpr int kErrorCode = 4000;
// The messages of exceptions that reach the message loop.
inline constexpr int kEngineCreation = 5001;           // A
inline constexpr int kEngineCreationCode = 5002;       // A2, %d
inline constexpr int kPreferencesNotFound = 5003;      // B
inline constexpr int kPreferencesNotSupported = 5004;  // C
inline constexpr int kPreferencesNotStarted = 5005;    // D
inline constexpr int kLocatorCreation = 5006;          // E
inline constexpr int kPreferencesCreation = 5007;      // F
inline constexpr int kAppletNotFound = 5008;           // G
inline constexpr int kAppletNotFoundNamed = 5009;      // G2, %s
inline constexpr int kAppletNotStarted = 5010;         // H
inline constexpr int kAppletNotStartedNamed = 5011;    // H2, %s
inline constexpr int kAppletCreation = 5012;           // I
inline constexpr int kAppletCreationNamed = 5013;      // I2, %s
inline constexpr int kCodePageNotInstalled = 5014;     // J, %s
inline constexpr int kInvalidCharacter = 5015;         // K, %x
// The alert of a program that finds no engine installed at all.
inline constexpr int kNoEnginesInstalled = 5016;
// The style chooser: the in-document style's name, the style-manager entry.
inline constexpr int kInDocumentStyle = 6101;
inline constexpr int kLoadStyleManager = 6102;
}  // namespace ui_text

std::u16string UiText(int id);
std::u16string UiText(int id, int ui_language_index);

// `format` with its first "%s", "%d" or "%x" replaced by `argument`.
std::u16string FormatUiText(std::u16string_view format, std::u16string_view argument);

// The prompt of a command or control id, "<status-bar text>\n<tooltip>", in
// the UI language; empty for an id without one.
std::u16string GetCommandPromptText(int id);

}  // namespace pellam::framework
