/*
 * Looks up the batch translator's user-visible texts in a constant table with one row per text id
 * and one column per UI language, and builds translated file and folder names from them. A lookup
 * without a language index asks the UI language setting for it and passes it on to the
 * two-argument lookup, which alone reads the table. Texts come back with their placeholders
 * unfilled, except that TranslatedName fills the name pattern itself, with a tag such as
 * LanguageTag builds. The table is indexed directly by the id's numeric value, so its rows and the
 * id enumeration must change together.
 */
#include "batch/documents/batch_texts.h"

#include <array>
#include <cstddef>

#include "framework/texts/ui_language_setting.h"

namespace pellam::batch {
namespace {

using Row = std::array<std::u16string_view, 3>;  // English, Japanese, Spanish

// Kept in the order of BatchTextId. Corrected from the texts shipped before:
// "Translated" (was "Traanslated"), "Illegal folder" (was "Illeagal"),
// "ソフトウェア" (was "ソソフトウェア"), "no está instalada" (was "no est"), and
// the Spanish input-file lines, which spoke of the output file.
constexpr Row kRows[] = {
    {u"Unprocessed", u"未翻訳", u"Sin procesar"},
    {u"Waiting", u"翻訳待機中", u"En espera"},
    {u"Translating...", u"翻訳中...", u"Traduciendo..."},
    {u"Translated", u"翻訳済み", u"Traducido"},
    {u"Canceled", u"翻訳中止", u"Cancelado"},
    {u"Failed", u"翻訳失敗", u"Fallido"},
    {u"File '%s' was ignored", u"ファイル '%s' は翻訳されませんでした",
     u"El archivo '%s' fue ignorado"},
    {u"    (file extension on 'file to ignore' list)",
     u"    （「翻訳対象としないファイルの拡張子」に登録された拡張子を持っています）。",
     u"    (extensión del archivo en la lista 'archivo a ignorar')"},
    {u"Invalid input file.  ", u"入力ファイルが不正です。", u"Archivo de entrada inválido.  "},
    {u"Cannot Read Office File '^0'.  ",
     u"Officeドキュメント（ ^0 ）のテキストを抽出することができませんでした。",
     u"No se puede leer el archivo de Office '^0'.  "},
    {u"Cannot Read HTML File '^0'.  ",
     u"HTMLファイル（ ^0 ）のテキストを抽出することができませんでした。",
     u"No se puede leer el archivo HTML '^0'.  "},
    {u"Cannot Read PDF File '^0'.  ",
     u"PDFファイル（ ^0 ）のテキストを抽出することができませんでした。",
     u"No se puede leer el archivo PDF '^0'.  "},
    {u"Could not open input file because it is missing or in use by another application.",
     u"入力ファイルが開けません。ファイルが存在しないか、あるいは他のアプリケーションで使用中です。"
     u" ",
     u"No pudo abrir el archivo de entrada porque no está disponible o está siendo utilizado por "
     u"otra aplicación."},
    {u"Error during translation.  ", u"翻訳中にエラーが発生しました。",
     u"Error durante la traducción.  "},
    {u"The translation engine ended unexpectedly.  ", u"翻訳エンジンが予期せず終了しました。",
     u"La máquina de traducción terminó inesperadamente.  "},
    {u"Invalid input file.", u"不正なファイルです。", u"Archivo de entrada inválido."},
    {u"Could not create output file.  ", u"出力ファイルが作成できませんでした。",
     u"No pudo crear archivo de salida.  "},
    {u"Error writing output file.  ", u"出力ファイルの書き込み中にエラーが発生しました。",
     u"Error al escribir el archivo de salida.  "},
    {u"Not enough disk space to write output file.  ",
     u"ファイル出力に必要なディスク空き領域が足りません。",
     u"No hay suficiente espacio en el disco para escribir el archivo de salida.  "},
    {u"An error occurred finding or starting the translation engine: a required component is "
     u"missing or damaged. Please re-install the translation software.",
     u"翻訳エンジンを検索／起動中にエラーが起きました。必要なコンポーネントが見つからないか、または"
     u"壊れ"
     u"ています。翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al encontrar o iniciar la máquina de traducción: un componente requerido "
     u"falta o está dañado. Reinstale el software de traducción."},
    {u"An error occurred finding or starting the translation engine: a required component is "
     u"missing or damaged (Error code %d). Please re-install the translation software.",
     u"翻訳エンジンを検索／起動中にエラーが起きました。必要なコンポーネントが見つからないか、または"
     u"壊れ"
     u"ています（エラーコード = %d）。翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al encontrar o iniciar la máquina de traducción: un componente requerido "
     u"falta o está dañado. (Código de error %d). Reinstale el software de traducción."},
    {u"An error occurred finding the translation options in the translation engine: a required "
     u"component is missing or damaged. Please re-install the translation software.",
     u"翻訳エンジンに対する環境設定ファイルを検索中にエラーが起きました。必要なコンポーネントが見つ"
     u"から"
     u"ないか、または壊れています。翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al encontrar las opciones de traducción en la máquina de traducción: un "
     u"componente requerido falta o está dañado. Reinstale el software de traducción."},
    {u"This translation engine does not support translation options.",
     u"この翻訳エンジンでは翻訳スタイルを編集することができません。",
     u"Esta máquina de traducción no acepta opciones de traducción."},
    {u"An error occurred opening the translation options in the translation engine: a required "
     u"component is missing or damaged. Please re-install the translation software.",
     u"翻訳エンジンに対する環境設定ファイルをロード中にエラーが起きました。必要なコンポーネントが見"
     u"つか"
     u"らないか、または壊れています。翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al abrir las opciones de traducción en la máquina de traducción: un "
     u"componente requerido falta o está dañado. Reinstale el software de traducción."},
    {u"An error occurred creating or opening the translation engine locator: a required component "
     u"is missing or damaged. Please re-install the translation software.",
     u"翻訳エンジンロケーターを作成／起動中にエラーが起きました。必要なコンポーネントが見つからない"
     u"か、"
     u"または壊れています。翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al crear o abrir el localizador de la máquina de traducción: un componente "
     u"requerido falta o está dañado. Reinstale el software de traducción."},
    {u"An error occurred creating the translation options in the translation engine: a required "
     u"component is missing or damaged. Please re-install the translation software.",
     u"翻訳エンジンに対する環境設定ファイルを作成中にエラーが起きました。必要なコンポーネントが見つ"
     u"から"
     u"ないか、または壊れています。翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al crear las opciones de traducción en la máquina de traducción: un "
     u"componente requerido falta o está dañado. Reinstale el software de traducción."},
    {u"An error occurred finding an applet: a required component is missing or damaged. Please "
     u"re-install the translation software.",
     u"アプレットを検索中にエラーが起きました。必要なコンポーネントが見つからないか、または壊れてい"
     u"ます。"
     u"翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al encontrar un applet: un componente requerido falta o está dañado. "
     u"Reinstale el software de traducción."},
    {u"An error occurred finding %s: a required component is missing or damaged. Please "
     u"re-install the translation software.",
     u"%s を検索中にエラーが起きました。必要なコンポーネントが見つからないか、または壊れています。"
     u"翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al encontrar %s: un componente requerido falta o está dañado. Reinstale "
     u"el software de traducción."},
    {u"An error occurred starting an applet: a required component is missing or damaged. Please "
     u"re-install the translation software.",
     u"アプレットを起動中にエラーが起きました。必要なコンポーネントが見つからないか、または壊れてい"
     u"ます。"
     u"翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al iniciar un applet: un componente requerido falta o está dañado. "
     u"Reinstale el software de traducción."},
    {u"An error occurred starting %s: a required component is missing or damaged. Please "
     u"re-install the translation software.",
     u"%s を起動中にエラーが起きました。必要なコンポーネントが見つからないか、または壊れています。"
     u"翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al iniciar %s: un componente requerido falta o está dañado. Reinstale el "
     u"software de traducción."},
    {u"An error occurred creating or opening an applet: a required component is missing or "
     u"damaged. Please re-install the translation software.",
     u"アプレットを作成／ロード中にエラーが起きました。必要なコンポーネントが見つからないか、または"
     u"壊れて"
     u"います。翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al crear o abrir un applet: un componente requerido falta o está dañado. "
     u"Reinstale el software de traducción."},
    {u"An error occurred creating or opening %s: a required component is missing or damaged. "
     u"Please re-install the translation software.",
     u"%s を作成／ロード中にエラーが起きました。必要なコンポーネントが見つからないか、または壊れて"
     u"います。翻訳ソフトウェアを再インストールしてください。",
     u"Ocurrió un error al crear o abrir %s: un componente requerido falta o está dañado. "
     u"Reinstale el software de traducción."},
    {u"The required codepage, %s, is not installed.",
     u"必要なコードページ %s がインストールされていません。",
     u"La página de código requerida, %s, no está instalada."},
    {u"Invalid character: '0x%x' cannot be entered here.",
     u"不正な文字（0x%x）が含まれています。入力できません。",
     u"Carácter inválido: No se puede ingresar '0x%x' aquí."},
    {u"Illegal folder", u"フォルダ名が不正です。", u"Carpeta no válida"},
    {u"%s Translation of %s", u"%s %s の翻訳", u"%s Traducción de %s"},
};
// Stops the build when a text id is added or removed without its row. It compares counts only: two
// swapped rows still compile and show the wrong text. It also counts from kTranslatedNamePattern,
// so that id has to stay the last enumerator; one placed after it without a row would pass this
// check and index beyond the table.
static_assert(std::size(kRows) ==
              static_cast<std::size_t>(BatchTextId::kTranslatedNamePattern) + 1);

}  // namespace

// The language index is fetched on every call and not cached, so a text requested after the
// setting changes comes in the new language, while strings already returned keep the old one.
std::u16string BatchText(BatchTextId id) {
  return BatchText(id, framework::GetUiLanguageSetting().GetIndex());
}

// Takes the column from the caller instead of the setting, which lets a text be had in a given
// language whatever the UI shows. The id is not range-checked: it must be a declared enumerator,
// since its value is the row number. For example kStateWaiting has the value 1 and, with index 1,
// gives the second row's Japanese text.
std::u16string BatchText(BatchTextId id, int ui_language_index) {
  // Only 0 and 1 select their own column; everything else, negative values included, falls to
  // column 2, Spanish. An index of 2, 7 or -1 therefore gives the same text, and the column can't
  // leave the three-element row.
  const std::size_t column =
      ui_language_index == 0 || ui_language_index == 1 ? ui_language_index : 2;
  // The table holds views of literals; the caller gets its own string, which it may edit in place,
  // as TranslatedName does.
  return std::u16string(kRows[static_cast<std::size_t>(id)][column]);
}

// Fills the pattern of the current UI language from left to right, tag first and name second, so
// every language's pattern must hold its two placeholders in that order. With "(E)" and "a.txt"
// the English pattern first becomes "(E) Translation of %s", then "(E) Translation of a.txt".
std::u16string TranslatedName(std::u16string_view target_tag, std::u16string_view name) {
  // One pass: a "%s" inside the tag is text, not a second placeholder.
  std::u16string out = BatchText(BatchTextId::kTranslatedNamePattern);
  // Where the next search starts; it only moves forward, past what has already been filled in.
  std::size_t at = 0;
  // The order of this list is the order in which the placeholders are consumed.
  for (std::u16string_view argument : {target_tag, name}) {
    at = out.find(u"%s", at);
    // A pattern with fewer placeholders than arguments is no error: the remaining arguments are
    // dropped and the text built so far is returned.
    if (at == std::u16string::npos) break;
    // The 2 is the length of "%s".
    out.replace(at, 2, argument);
    // Steps over the inserted text, not over the placeholder's two characters. After "(E)" goes in
    // at 0 the search resumes at 3 and finds the second placeholder at 19. Resuming at 0 would let
    // a tag containing "%s" swallow the name.
    at += argument.size();
  }
  return out;
}

// Builds the short tag from the language's name. "PigLatin" and "PIGLATIN" both give "(PL)",
// "Portuguese" gives "(P)". Languages that share a first letter share a tag, so it can't serve as
// a unique key.
std::u16string LanguageTag(std::u16string_view language) {
  std::u16string lower(language);
  // The folding is done by hand on A to Z, so the result doesn't depend on the process locale;
  // other characters stay as they are.
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  // Tested before the general rule, which would give "(P)" here.
  if (lower == u"piglatin") return u"(PL)";
  // Has to precede the last line, because front() on an empty view is undefined.
  if (language.empty()) return u"()";
  // Taken from the name as passed in, not from the lowered copy, so the letter keeps its case:
  // "English" gives "(E)", "english" gives "(e)".
  return u"(" + std::u16string(1, language.front()) + u")";
}

}  // namespace pellam::batch
