/*
 * Turns language keys, code-page numbers and "X to Y" directions into display text for the current
 * UI language. Column reads the shared setting on each lookup and picks one of three names from
 * constant tables, so a language change affects the next call with nothing to refresh. Direction
 * names are put together in PartName, which handles the differing word order of Japanese, the
 * mnemonic mark and the note about a pivot language. Language and code-page keys missing from the
 * tables are shown as they are, whereas a direction without " to " gives an empty string.
 */
#include "framework/texts/ui_language_names.h"

#include <array>

#include "framework/texts/ui_language_setting.h"
#include "platform/text/char_class.h"

namespace pellam::framework {
namespace {

// The column of the tables for the current UI language: 0 English,
// 1 Japanese, 2 Spanish (any other index).
int Column() {
  const int index = GetUiLanguageSetting().GetIndex();
  // Keeps the result within 0 to 2, so it can index a row's names unchecked; an index of 5, for
  // instance, becomes 2.
  return index == kUiEnglish || index == kUiJapanese ? index : kUiSpanish;
}

// The names stand in Column's order: English, Japanese, Spanish. Swapping two entries would show
// the wrong language without any error.
struct Row {
  std::u16string_view key;
  std::array<std::u16string_view, 3> names;
};

struct LanguageRow {
  std::u16string_view key;
  std::array<std::u16string_view, 3> names;
  // Used only in the Japanese UI, where it is spelled out as "(&E)" because the Japanese name has
  // no such letter to mark. The other languages get a bare "&" whatever this holds.
  char16_t mnemonic;
};

// Keys are internal names and must match exactly. The two Chinese keys share the letter C and the
// Spanish name "Chino", so neither the mnemonic nor the Spanish text tells them apart. A language
// that is not listed here is shown by its key and never gets a mnemonic.
constexpr LanguageRow kLanguages[] = {
    {u"English", {u"English", u"英語", u"Inglés"}, u'E'},
    {u"Japanese", {u"Japanese", u"日本語", u"Japonés"}, u'J'},
    {u"Spanish", {u"Spanish", u"スペイン語", u"Español"}, u'S'},
    {u"Korean", {u"Korean", u"韓国語", u"Coreano"}, u'K'},
    {u"Arabic", {u"Arabic", u"アラビア語", u"Árabe"}, u'A'},
    {u"French", {u"French", u"フランス語", u"Francés"}, u'F'},
    {u"German", {u"German", u"ドイツ語", u"Alemán"}, u'G'},
    {u"ChineseS", {u"Chinese (Simplified)", u"中国語（簡体字）", u"Chino"}, u'C'},
    {u"ChineseT", {u"Chinese (Traditional)", u"中国語（繁体字）", u"Chino"}, u'C'},
    {u"Russian", {u"Russian", u"ロシア語", u"Ruso"}, u'R'},
    {u"Italian", {u"Italian", u"イタリア語", u"Italiano"}, u'I'},
    {u"Portuguese", {u"Portuguese", u"ポルトガル語", u"Portugués"}, u'P'},
};

// Keys are text, not numbers, which is why "037" and "37" each have a row. The search runs from
// the top and needs no sorting, so a new row may go anywhere as long as its key is unique. The
// trailing space in the English and Spanish names of 950 is part of the text the tests expect.
constexpr Row kCodePages[] = {
    {u"037", {u"IBM EBCDIC", u"IBM EBCDIC - 米国/カナダ", u"IBM EBCDIC"}},
    {u"37", {u"IBM EBCDIC", u"IBM EBCDIC - 米国/カナダ", u"IBM EBCDIC"}},
    {u"437", {u"United States (MS-DOS)", u"OEM - 米国(MS-DOS)", u"Estados Unidos (MS-DOS)"}},
    {u"500", {u"EBCDIC (500V1)", u"IBM EBCDIC - インターナショナル", u"EBCDIC (500V1)"}},
    {u"708", {u"Arabic (ASMO 708)", u"アラビア語 - ASMO 708", u"Árabe (ASMO 708)"}},
    {u"709",
     {u"Arabic (ASMO 449+, BCON V4)", u"アラビア語 - ASMO 449+, BCON V4",
      u"Árabe (ASMO 449+, BCON V4)"}},
    {u"710",
     {u"Arabic (Transparent Arabic)", u"アラビア語 - Transparent Arabic",
      u"Árabe (Transparent Arabic)"}},
    {u"720",
     {u"Arabic (Transparent ASMO)", u"アラビア語 - Transparent ASMO", u"Árabe (Transparent ASMO)"}},
    {u"737", {u"Greek (formerly 437G)", u"OEM - ギリシャ語 (旧 437G)", u"Griego (antes 437G)"}},
    {u"775", {u"Baltic", u"OEM - バルト語", u"Báltico"}},
    {u"850",
     {u"Latin I (MS-DOS Multilingual)", u"OEM - マルチリンガル ラテン I",
      u"Latín I (MS-DOS multilingüe)"}},
    {u"852", {u"Latin II (MS-DOS Slavic)", u"OEM - ラテン II", u"Latín II (MS-DOS eslavo)"}},
    {u"855",
     {u"Cyrillic IBM (primarily Russian)", u"OEM - キリル言語",
      u"Cirílico IBM (principalmente ruso)"}},
    {u"857", {u"Turkish (IBM)", u"OEM - トルコ語", u"Turco (IBM)"}},
    {u"860", {u"Portuguese (MS-DOS)", u"OEM - ポルトガル語", u"Portugués (MS-DOS)"}},
    {u"861", {u"Icelandic (MS-DOS)", u"OEM - アイスランド語", u"Islandés (MS-DOS)"}},
    {u"862", {u"Hebrew", u"OEM - ヘブライ語", u"Hebreo"}},
    {u"863",
     {u"Canadian French (MS-DOS)", u"OEM - カナダ フランス語", u"Francés canadiense (MS-DOS)"}},
    {u"864", {u"Arabic", u"OEM - アラビア語", u"Árabe"}},
    {u"865", {u"Nordic (MS-DOS)", u"OEM - 北欧", u"Nórdico (MS-DOS)"}},
    {u"866", {u"Russian (MS-DOS)", u"OEM - ロシア語", u"Ruso (MS-DOS)"}},
    {u"869", {u"Modern Greek (IBM)", u"OEM - 現代ギリシャ語", u"Griego moderno (IBM)"}},
    {u"874", {u"Thai", u"ANSI/OEM - タイ語", u"Tailandés"}},
    {u"875", {u"IBM EBCDIC", u"IBM EBCDIC - 現代ギリシャ語", u"IBM EBCDIC"}},
    {u"932", {u"Japan (Shift-JIS)", u"ANSI/OEM - 日本語 Shift-JIS", u"Japón (Shift-JIS)"}},
    {u"936",
     {u"Chinese (PRC, Singapore)", u"ANSI/OEM - 簡体字中国語 GBK", u"Chino (RPC, Singapur)"}},
    {u"949", {u"Korean", u"ANSI/OEM - 韓国語", u"Coreano"}},
    {u"950",
     {u"Chinese (Taiwan; Hong Kong, PRC) ", u"ANSI/OEM - 繁体字中国語 Big5",
      u"Chino (Taiwán; Hong Kong, RPC) "}},
    {u"1026", {u"IBM EBCDIC", u"IBM EBCDIC - トルコ語 (ラテン 5)", u"IBM EBCDIC"}},
    {u"1200", {u"Unicode", u"Unicode", u"Unicode"}},
    {u"1201", {u"Unicode (Big-Endian)", u"Unicode (Big-Endian)", u"Unicode (Big-Endian)"}},
    {u"1250",
     {u"Eastern European (Windows)", u"ANSI - 中央ヨーロッパ", u"Europa del Este (Windows)"}},
    {u"1251", {u"Cyrillic (Windows)", u"ANSI - キリル言語", u"Cirílico (Windows)"}},
    {u"1252", {u"US ANSI (Windows)", u"ANSI - ラテン I", u"ANSI EE.UU. (Windows)"}},
    {u"1253", {u"Greek (Windows)", u"ANSI - ギリシャ語", u"Griego (Windows)"}},
    {u"1254", {u"Turkish (Windows)", u"ANSI - トルコ語", u"Turco (Windows)"}},
    {u"1255", {u"Hebrew", u"ANSI - ヘブライ語", u"Hebreo"}},
    {u"1256", {u"Arabic", u"ANSI - アラビア語", u"Árabe"}},
    {u"1257", {u"Baltic", u"ANSI - バルト語", u"Báltico"}},
    {u"1258", {u"Vietnamese (Windows)", u"ANSI/OEM - ベトナム語", u"Vietnamita (Windows)"}},
    {u"1361", {u"Korean (Johab)", u"韓国語 (Johab)", u"Coreano (Johab)"}},
    {u"10000", {u"Roman (Macintosh)", u"MAC - ローマ字", u"Romano (Macintosh)"}},
    {u"10001", {u"Japanese (Macintosh)", u"MAC - 日本語", u"Japonés (Macintosh)"}},
    {u"10002", {u"Chinese Big5 (Macintosh)", u"MAC - 繁体字中国語 Big5", u"Japonés (Macintosh)"}},
    {u"10003", {u"Korean (Macintosh)", u"MAC - 韓国語", u"Coreano (Macintosh)"}},
    {u"10004", {u"Arabic (Macintosh)", u"MAC - アラビア語", u"Árabe (Macintosh)"}},
    {u"10005", {u"Hebrew (Macintosh)", u"MAC - ヘブライ語", u"Hebreo (Macintosh)"}},
    {u"10006", {u"Greek I (Macintosh)", u"MAC - ギリシャ語 I", u"Griego I (Macintosh)"}},
    {u"10007", {u"Cyrillic (Macintosh)", u"MAC - キリル言語", u"Cirílico (Macintosh)"}},
    {u"10008",
     {u"Chinese BG2312 (Macintosh)", u"MAC - 簡体字中国語 GB 2312", u"Chino GB2312 (Macintosh)"}},
    {u"10010", {u"Rumania (Macintosh)", u"MAC - ルーマニア語", u"Rumania (Macintosh)"}},
    {u"10017", {u"Ukraine (Macintosh)", u"MAC - ウクライナ語", u"Ucrania (Macintosh)"}},
    {u"10021", {u"Thai (Macintosh)", u"MAC - タイ語", u"Tailandés (Macintosh)"}},
    {u"10029", {u"Latin II (Macintosh)", u"MAC - ラテン II", u"Latín II (Macintosh)"}},
    {u"10079", {u"Icelandic (Macintosh)", u"MAC - アイスランド語", u"Islandés (Macintosh)"}},
    {u"10081", {u"Turkish (Macintosh)", u"MAC - トルコ語", u"Turco (Macintosh)"}},
    {u"10082", {u"Croatia (Macintosh)", u"MAC - クロアチア語", u"Croacia (Macintosh)"}},
    {u"20000", {u"CNS - Taiwan", u"CNS - 台湾", u"CNS - Taiwán"}},
    {u"20001", {u"TCA - Taiwan", u"TCA - 台湾", u"TCA - Taiwán"}},
    {u"20002", {u"Eten - Taiwan", u"Eten - 台湾", u"Eten - Taiwán"}},
    {u"20003", {u"IBM5550 - Taiwan", u"IBM5550 - 台湾", u"IBM5550 - Taiwán"}},
    {u"20004", {u"TeleText - Taiwan", u"TeleText - 台湾", u"TeleText - Taiwán"}},
    {u"20005", {u"Wang - Taiwan", u"Wang - 台湾", u"Wang - Taiwán"}},
    {u"20105", {u"IA5 (IRV)", u"IA5 IRV 国際アルファベット No.5", u"IA5 (IRV)"}},
    {u"20106", {u"German (IA5)", u"IA5 ドイツ語", u"Alemán (IA5)"}},
    {u"20107", {u"Swedish (IA5)", u"IA5 スウェーデン語", u"Sueco (IA5)"}},
    {u"20108", {u"Norwegian (IA5)", u"IA5 ノルウェー語", u"Noruego (IA5)"}},
    {u"20127", {u"US-ASCII", u"US-ASCII", u"US-ASCII"}},
    {u"20261", {u"T.61", u"T.61", u"T.61"}},
    {u"20269",
     {u"ISO 6937 Non-Spacing Accent", u"ISO 6937 ノンスペーシング アクセント",
      u"ISO 6937 acento sin espacio"}},
    {u"20290",
     {u"IBM EBCDIC Japanese Kana", u"IBM EBCDIC - 日本語カタカナ拡張", u"IBM EBCDIC kana japonés"}},
    {u"20866", {u"Cyrillic (KOI8-R)", u"ロシア語 - KOI8-R", u"Cirílico (KOI8-R)"}},
    {u"20932",
     {u"JIS X 0208-1990 & 0212-1990", u"JIS X 0208-1990 & 0212-1990",
      u"JIS X 0208-1990 & 0212-1990"}},
    {u"20936",
     {u"Simplified Chinese GB2312", u"簡体字中国語 GB2312", u"Chino simplificado GB2312"}},
    {u"21027", {u"Ext Alpha Lowercase", u"Ext Alpha Lowercase", u"Ext Alpha Lowercase"}},
    {u"21866", {u"Ukraine (KOI8-U)", u"ウクライナ語 - KOI8-U", u"Ucrania (KOI8-U)"}},
    {u"28591", {u"Western (ISO)", u"ISO 8859-1 ラテン I", u"Occidental (ISO)"}},
    {u"28592", {u"Central European (ISO)", u"ISO 8859-2 中央ヨーロッパ", u"Europa central (ISO)"}},
    {u"28593", {u"Latin 3 (ISO)", u"ISO 8859-3 ラテン 3", u"Latín 3 (ISO)"}},
    {u"28594", {u"Baltic (ISO)", u"ISO 8859-4 バルト語", u"Báltico (ISO)"}},
    {u"28595", {u"Cyrillic (ISO)", u"ISO 8859-5 キリル言語", u"Cirílico (ISO)"}},
    {u"28596", {u"Arabic (ISO)", u"ISO 8859-6 アラビア語", u"Árabe (ISO)"}},
    {u"28597", {u"Greek (ISO)", u"ISO 8859-7 ギリシャ語", u"Griego (ISO)"}},
    {u"28598", {u"Hebrew (ISO)", u"ISO 8859-8 ヘブライ語", u"Hebreo (ISO)"}},
    {u"28599", {u"Latin 5 (ISO)", u"ISO 8859-9 ラテン 5", u"Latín 5 (ISO)"}},
    {u"28605", {u"Latin 9 (ISO)", u"ISO 8859-15 ラテン 9", u"Latín 9 (ISO)"}},
    {u"50220", {u"Japanese (JIS)", u"ISO-2022 日本語、半角カタカナなし", u"Japonés (JIS)"}},
    {u"50221",
     {u"Japanese (JIS-Allow 1 byte Kana)", u"ISO-2022 日本語、半角カタカナあり",
      u"Japonés (JIS, kana de 1 byte)"}},
    {u"50222",
     {u"Japanese (JIS-Allow 1 byte Kana)", u"ISO-2022 日本語、半角カタカナあり (SO/SI)",
      u"Japonés (JIS, kana de 1 byte)"}},
    {u"50225", {u"Korean (ISO)", u"ISO-2022 韓国語", u"Coreano (ISO)"}},
    {u"50227",
     {u"Simplified Chinese (ISO)", u"ISO-2022 簡体字中国語", u"Chino simplificado (ISO)"}},
    {u"50229",
     {u"Traditional Chinese (ISO)", u"ISO-2022 繁体字中国語", u"Chino tradicional (ISO)"}},
    {u"50932",
     {u"Japanese (Auto Select)", u"日本語 (自動選択)", u"Japonés (selección automática)"}},
    {u"50949", {u"Korean (Auto Select)", u"韓国語 (自動選択)", u"Coreano (selección automática)"}},
    {u"51932", {u"Japanese (EUC)", u"EUC - 日本語", u"Japonés (EUC)"}},
    {u"51949", {u"Korean (EUC)", u"EUC - 韓国語", u"Coreano (EUC)"}},
    {u"52936", {u"Chinese Simplified (HZ)", u"HZ-GB2312 簡体字中国語", u"Chino simplificado (HZ)"}},
    {u"54936",
     {u"Chinese Simplified (GB18030)", u"GB18030 簡体字中国語", u"Chino simplificado (GB18030)"}},
    {u"65000", {u"Unicode (UTF-7)", u"Unicode (UTF-7)", u"Unicode (UTF-7)"}},
    {u"65001", {u"Unicode (UTF-8)", u"Unicode (UTF-8)", u"Unicode (UTF-8)"}},
};

// A name's position is its UI-language index, so the order must agree with kUiEnglish, kUiJapanese
// and kUiSpanish. These are the spellings kept in the preferences and are not translated; the
// bounds in the two functions that use this array are written out as numbers and must change with
// its length.
constexpr std::u16string_view kUiLanguageNames[] = {u"English", u"Japanese", u"Spanish"};

// Compares case exactly, so "english" gives null, unlike UiLanguageIndexFromName. The pointer
// refers to a constant table and stays valid.
const LanguageRow* FindLanguage(std::u16string_view key) {
  for (const LanguageRow& row : kLanguages) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// The pairs offered only through a pivot language: Simplified and
// Traditional Chinese are listed only as the composite engine's pairs
// through Japanese, since the exact script converters are no installed
// engines. Their names say so, as that road loses words.
struct PivotRow {
  std::u16string_view source, target, pivot;
};
// Both directions are listed because a row matches only its own order of source and target. The
// pivot must be a key in kLanguages, or no road is shown.
constexpr PivotRow kOnlyThroughPivot[] = {{u"ChineseS", u"ChineseT", u"Japanese"},
                                          {u"ChineseT", u"ChineseS", u"Japanese"}};

// The language as a direction's part; with a pivot, the road through it
// between the name and the mnemonic mark.
std::u16string PartName(std::u16string_view key, DirectionPart part, bool mnemonic,
                        std::u16string_view pivot) {
  // Read once, so that the word, the name, the road and the mark of one result all use the same
  // language.
  const int column = Column();
  const bool japanese = column == kUiJapanese;
  std::u16string word;
  // The spaces belong to the words: "from " ends with one and " to " starts with one, so source
  // and target parts join as "from English to Japanese" with single spaces. For kNone the word
  // stays empty.
  if (part == DirectionPart::kSource) word = japanese ? u"から" : u"from ";
  if (part == DirectionPart::kTarget) word = japanese ? u"へ" : u" to ";
  std::u16string mark;
  const LanguageRow* row = FindLanguage(key);
  // An unknown language has no letter to offer, so it gets no mark even when one is requested.
  if (mnemonic && row) {
    // The first piece must be a string object, since adding a char16_t to a bare literal would
    // move a pointer and not append.
    mark = japanese ? std::u16string(u"(&") + row->mnemonic + u")" : std::u16string(u"&");
  }
  std::u16string road;
  // An empty pivot skips the search, and one that is not in the table gives no road either, so
  // through is never null inside the block.
  if (const LanguageRow* through = pivot.empty() ? nullptr : FindLanguage(pivot)) {
    const std::u16string via(through->names[column]);
    road = japanese ? u"（" + via + u"経由）" : u" through " + via;
  }
  // An unknown key serves as its own name, so Thai appears as "Thai" in each UI language.
  const std::u16string name(row ? row->names[column] : key);
  // Japanese puts the word after the name, the others before it; road and mark follow in both. For
  // ChineseT through Japanese with a mnemonic, the Japanese pieces are "中国語（繁体字）", "へ", "（日本語経由）"
  // and "(&C)", and the English ones " to ", "Chinese (Traditional)", " through Japanese" and "&".
  return (japanese ? name + word : word + name) + road + mark;
}

}  // namespace

// The whole name must match, with only ASCII case ignored. Anything else, including an empty name,
// means English, so callers can't tell an unknown name from a real "English".
int UiLanguageIndexFromName(std::u16string_view name) {
  for (int i = 0; i < 3; ++i) {
    if (EqualsIgnoreAsciiCase(name, kUiLanguageNames[i])) return i;
  }
  return kUiEnglish;
}

// An index outside 0 to 2 gives an empty string and not a fallback language. LoadUiLanguage stores
// this result as the preference value, in a form UiLanguageIndexFromName reads back.
std::u16string UiLanguageName(int index) {
  if (index < 0 || index > 2) return {};
  return std::u16string(kUiLanguageNames[index]);
}

// Keeps the key as it was given and adds two spaces and the name: "037" becomes "037  IBM EBCDIC".
// An unlisted key such as "99999" is returned alone, without the spaces, and an empty key stays
// empty.
std::u16string CodePageDisplayName(std::u16string_view key) {
  for (const Row& row : kCodePages) {
    if (row.key == key) {
      return std::u16string(key) + u"  " + std::u16string(row.names[Column()]);
    }
  }
  return std::u16string(key);
}

std::u16string LanguageDisplayName(std::u16string_view key) {
  const LanguageRow* row = FindLanguage(key);
  return std::u16string(row ? row->names[Column()] : key);
}

// Passes no pivot, because one language alone can't tell whether its direction goes through
// another.
std::u16string DirectionPartName(std::u16string_view key, DirectionPart part, bool mnemonic) {
  return PartName(key, part, mnemonic, {});
}

// Names only the target but needs the source as well, since the pivot depends on the pair:
// ChineseT is reached through Japanese from ChineseS, but directly from Japanese.
std::u16string DirectionTargetName(std::u16string_view direction, bool mnemonic) {
  // The first " to " separates the two keys, so any later one stays in the target.
  const size_t at = direction.find(u" to ");
  if (at == std::u16string_view::npos) return {};
  const std::u16string_view source = direction.substr(0, at);
  // 4 is the length of " to " with both its spaces.
  const std::u16string_view target = direction.substr(at + 4);
  std::u16string_view pivot;
  for (const PivotRow& row : kOnlyThroughPivot) {
    // Both sides must match exactly; for any other pair the pivot stays empty and PartName adds no
    // road.
    if (row.source == source && row.target == target) pivot = row.pivot;
  }
  return PartName(target, DirectionPart::kTarget, mnemonic, pivot);
}

std::u16string DirectionDisplayName(std::u16string_view direction) {
  const size_t at = direction.find(u" to ");
  // Checked here too, because DirectionTargetName's empty result would not be enough: substr with
  // npos takes the whole text, and "EnglishJapanese" would come out as "from EnglishJapanese".
  if (at == std::u16string_view::npos) return {};
  // The road is added by the target half alone, so it appears once, at the end: "from Chinese
  // (Simplified)" and then " to Chinese (Traditional) through Japanese".
  return DirectionPartName(direction.substr(0, at), DirectionPart::kSource, false) +
         DirectionTargetName(direction, false);
}

}  // namespace pellam::framework
