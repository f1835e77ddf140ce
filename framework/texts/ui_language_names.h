// The UI-language names and the display names that every program shows in
// the current UI language (GetUiLanguageSetting: 0 English, 1 Japanese, any
// other value Spanish): code pages (in the message about a code page that is
// not installed), languages, and the language parts of a direction
// ("<source> to <target>", for menus and titles, with the road of a pair
// offered only through a pivot language). Texts are UTF-16.
//
// Threading: any thread; each call reads the UI-language index once. Not
// guaranteed: the tables know which code pages or languages are installed.
#pragma once

#include <string>
#include <string_view>

namespace pellam::framework {

// "English" 0, "Japanese" 1, "Spanish" 2, ignoring case; any other name 0.
int UiLanguageIndexFromName(std::u16string_view name);
// 0 "English", 1 "Japanese", 2 "Spanish"; any other index the empty text.
std::u16string UiLanguageName(int index);

// "<key>  <name>" for a known code page ("932  Japan (Shift-JIS)"), else the
// key alone.
std::u16string CodePageDisplayName(std::u16string_view key);
// The name of an internal language name ("ChineseS"); unknown keys unchanged.
std::u16string LanguageDisplayName(std::u16string_view key);

enum class DirectionPart { kNone = 0, kSource = 1, kTarget = 2 };

// The language worded as the source or target part of a direction, with its
// menu mnemonic when asked: "from English", " to Japanese&" (English and
// Spanish UI, mark after the name), "英語から(&E)" (Japanese UI).
std::u16string DirectionPartName(std::u16string_view key, DirectionPart part, bool mnemonic);
// The target part of the direction "<X> to <Y>" (split at the first " to "),
// as a menu under the source shows it; a pair offered only through a pivot
// language (Simplified and Traditional Chinese, through Japanese) also names
// that road, before the mnemonic: " to Chinese (Traditional) through
// Japanese&", "中国語（繁体字）へ（日本語経由）(&C)". The empty text when
// there is no " to ".
std::u16string DirectionTargetName(std::u16string_view direction, bool mnemonic);
// The source part followed by DirectionTargetName, without mnemonics; the
// empty text when there is no " to ".
std::u16string DirectionDisplayName(std::u16string_view direction);

}  // namespace pellam::framework
