/*
 * Turns an engine error code and up to four VARIANT arguments into a message in the user's
 * language. The code is looked up in the English table, whose row also says how the first argument
 * becomes text; RowText then picks the wording for the language, and Substitute puts the argument
 * text in place of the "%s" marks. A code with no row ends in a default text that lists the code,
 * the arguments and the summary. Details objects are called back through COM, and a failed getter
 * there throws. The tables are constant, so calls share no changing state.
 */
#include "common/errors/engine_error_message.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "interfaces/error_text_source.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_ptr.h"
#include "platform/text/utf.h"

namespace pellam {

namespace {

// Names the conversion a row applies to the first argument, since a VARIANT may hold plain text,
// an HRESULT or a details object. EngineErrorMessage switches on it without a default case, so a
// new enumerator needs a case there; without one, the matching row is passed over and the default
// text comes out.
enum class Fill {
  kNone,       // the text as it stands
  kText,       // VariantToText of the first argument
  kHresult,    // HResultArgumentText of the first argument
  kDetails,    // UDValidationErrorDescription of the first argument
  kFieldName,  // the details object's field name
  kFieldEnd,   // the details object's field name, then its misc data
};

// The views point at string literals, so a row owns nothing and stays valid for the whole run.
struct MessageRow {
  // The search stops at the first match, so a second row with the same code would never be
  // reached.
  long code;
  std::string_view text;
  // Must suit the marks in the text: kFieldEnd needs two of them, the other filling kinds use at
  // most one, and kNone would leave a "%s" standing in the output.
  Fill fill;
};

// Scanned from the top, so the order carries no meaning: 9999 stands before 101. This table
// decides which codes have a text at all; a code added only to kTranslations would still get the
// default message. Some kDetails rows, such as 101 and 109, have no "%s": their details object is
// still read, and can still throw, but its description is dropped.
constexpr MessageRow kMessages[] = {
    {1, "Cannot find the dictionary '%s'", Fill::kText},
    {2, "Cannot open the dictionary '%s'", Fill::kText},
    {3, "Cannot open the dictionary '%s' for write", Fill::kText},
    {4, "The dictionary '%s' is too old a format (not supported).", Fill::kText},
    {5, "The dictionary '%s' is too new a format (not supported).", Fill::kText},
    {6, "The dictionary '%s' is in an unrecognized format (wrong type?).", Fill::kText},
    {7, "Translation canceled (by user).", Fill::kNone},
    {9, "Unable to get a read lock on dictionary '%s'. Perhaps it is being updated?", Fill::kText},
    {10, "Unable to get a write lock on dictionary '%s'. Perhaps it is being updated?",
     Fill::kText},
    {11, "No System Dictionary specified.", Fill::kNone},
    {12, "More than one System Dictionary specified.", Fill::kNone},
    {13, "Unknown error message (HRESULT = %s).", Fill::kHresult},
    {15, "Out of memory (or some similar non-specific error).", Fill::kNone},
    {16,
     "The defined Learning directory doesn't exist, or isn't accessible. Learning will be "
     "disabled.",
     Fill::kNone},
    {17, "The defined Learning directory doesn't exist, or isn't accessible.", Fill::kNone},
    {18, "More than one Technical Dictionary for a particular field specified (duplicate ID).",
     Fill::kNone},
    {19, "HTML feature not supported with alternate translation.", Fill::kNone},
    {20, "SGML feature not supported with alternate translation.", Fill::kNone},
    {21, "Cannot find a required system dictionary.", Fill::kNone},
    {22, "Cannot find a required DLL.", Fill::kNone},
    {23, "Internal Translation Engine error - [%s].", Fill::kText},
    {26, "The Learning Directory '%s' must be a full path name.", Fill::kText},
    {27, "Cannot find the markup scheme file '%s'", Fill::kText},
    {28, "Ignoring unrecognized input in markup scheme file: '%s'", Fill::kText},
    {29, "Could not read all of markup scheme file '%s'", Fill::kText},
    {30, "Ignoring unrecognized attribute in markup scheme file: '%s'", Fill::kText},
    {31, "Ignoring EMPTY attribute because '%s' is also marked as atomic (TREATASEMPTY).",
     Fill::kText},
    {32, "Preference has been modified to use a newer dictionary.", Fill::kNone},
    {33, "Missing required code page: '%s'", Fill::kText},
    {34, "More than one User Dictionary specified.", Fill::kNone},
    {35, "Initialization of internal translation engine is failed. Try re-installing it.",
     Fill::kNone},
    {36, "Internal Translation Engine error - [%s].", Fill::kText},
    {9999, "Unknown translation engine error.", Fill::kNone},
    // User-dictionary validation.
    {101, "This adjective type requires a preposition", Fill::kDetails},
    {102, "Particle or preposition does not match that of base form", Fill::kDetails},
    {103, "Particle and/or preposition required for this type of verb.", Fill::kDetails},
    {104, "More semantic atoms than translation engine can use.", Fill::kDetails},
    {105, "Invalid characters in field. %s", Fill::kDetails},
    {106, "Word too long in source inflection.", Fill::kDetails},
    {107, "Too many words in source inflection.", Fill::kDetails},
    {108, "At least one source inflection field must be non-empty.", Fill::kDetails},
    {109, "Translation field cannot be empty.", Fill::kDetails},
    {110, "String too long. %s", Fill::kDetails},
    {111, "Bad ending for translation and POS.", Fill::kDetails},
    {112, "Value for field out of range. %s", Fill::kDetails},
    {113, "This part of speech requires a postposition.", Fill::kDetails},
    {114, "Postposition invalid.", Fill::kDetails},
    {115, "Postposition unexpected for this POS.", Fill::kDetails},
    {116, "Verb subtype invalid for non-verb.", Fill::kDetails},
    {117, "Preposition subtype invalid for non-preposition.", Fill::kDetails},
    {118, "Adjective subtype invalid for non-adjective.", Fill::kDetails},
    {119, "Inflection not valid for this part of speech. %s", Fill::kDetails},
    {120, "Semantics not expected in this slot for this part of speech. %s", Fill::kDetails},
    {121, "One or more semantic strings in this slot is invalid. %s", Fill::kDetails},
    {122, "There should not be an inflected translation for this part of speech. %s",
     Fill::kDetails},
    {123, "The inflected translation is invalid.", Fill::kDetails},
    {124, "Invalid verb subtype.", Fill::kDetails},
    {125, "Gender must be specified for this POS.", Fill::kDetails},
    {126, "Single byte characters cannot be used in %s", Fill::kDetails},
    {127, "Double byte characters cannot be used in %s", Fill::kDetails},
    {128, "Missing required field. %s", Fill::kDetails},
    {129, "The end of %s must be '%s'", Fill::kFieldEnd},
    {130, "Source field cannot be empty.", Fill::kNone},
    {131, "Inflection Pattern is not selected.", Fill::kNone},
    {132, "Compound is not allowed in user dictionaries.", Fill::kNone},
    {133, "Compound is not allowed in user dictionaries.", Fill::kNone},
    {151,
     "This part of speech requires a postposition that was not specified. A valid postposition "
     "has been set.",
     Fill::kNone},
    {152, "Entry already exists within the dictionary.", Fill::kNone},
    {153, "Unknown error while attempting to save entry.", Fill::kNone},
    {154, "This part of speech is not allowed in user dictionaries.", Fill::kNone},
    {162, "The entry cannot be saved when the %s is empty.", Fill::kFieldName},
    {174, "Kana field cannot be empty.", Fill::kNone},
    {175, "Kanji field cannot be empty.", Fill::kNone},
    {176, "Japanese field cannot be empty.", Fill::kNone},
    {177, "Simplified Chinese field cannot be empty.", Fill::kNone},
    {178, "Traditional Chinese field cannot be empty.", Fill::kNone},
    {179, "English field cannot be empty.", Fill::kNone},
    {180, "Kana String too long.", Fill::kNone},
    {181, "Kanji String too long.", Fill::kNone},
    {182, "Japanese String too long.", Fill::kNone},
    {183, "Simplified Chinese String too long.", Fill::kNone},
    {184, "Traditional Chinese String too long.", Fill::kNone},
    {185, "English String too long.", Fill::kNone},
    {186, "Invalid characters in Kana field.", Fill::kNone},
    {187, "Invalid characters in Kanji field.", Fill::kNone},
    {188, "Invalid characters in Japanese field.", Fill::kNone},
    {189, "Invalid characters in Simplified Chinese field.", Fill::kNone},
    {190, "Invalid characters in Traditional Chinese field.", Fill::kNone},
    {191, "Invalid characters in English.", Fill::kNone},
};

// The Japanese and Spanish texts of the rows, with the same placeholders
// (a few Japanese texts leave theirs out). The Spanish texts of 130-133 and
// 162 are written out here; they used to be a bare "...".
struct TranslatedRow {
  // Joins this row to the MessageRow with the same code; the position in the table doesn't matter.
  long code;
  // Marks are filled from left to right, so a translation must use the values in the same order as
  // the English text. For 129 that is the field first and the required ending second.
  std::string_view japanese;
  std::string_view spanish;
};

// Holds no Fill, because the conversion comes from the kMessages row whichever language is shown.
// A text without a mark, such as the Japanese one of 105, simply loses the argument text.
constexpr TranslatedRow kTranslations[] = {
    {1, "辞書 '%s' が見つかりません", "No se puede encontrar el diccionario '%s'"},
    {2, "辞書 '%s' を開けません", "No se puede abrir el diccionario '%s'"},
    {3, "辞書 '%s' を書き込み用に開けません",
     "No se puede abrir el diccionario '%s' para escritura"},
    {4, "辞書 '%s' は古い形式です（サポートされていません）。",
     "El diccionario '%s' tiene un formato demasiado antiguo (no admitido)."},
    {5, "辞書 '%s' は新しすぎる形式です（サポートされていません）。",
     "El diccionario '%s' tiene un formato demasiado nuevo (no admitido)."},
    {6, "辞書 '%s' の形式が認識できません（種類が違いますか？）。",
     "El diccionario '%s' tiene un formato no reconocido (¿tipo incorrecto?)."},
    {7, "翻訳は中断されました。", "Traducción cancelada (por usuario)."},
    {9, "辞書 '%s' の読み込みロックを取得できません。更新中の可能性があります。",
     "No se puede obtener un bloqueo de lectura del diccionario '%s'. ¿Quizás se está "
     "actualizando?"},
    {10, "辞書 '%s' の書き込みロックを取得できません。更新中の可能性があります。",
     "No se puede obtener un bloqueo de escritura del diccionario '%s'. ¿Quizás se está "
     "actualizando?"},
    {11, "システム辞書が指定されていません。", "No se especificó ningún diccionario del sistema."},
    {12, "システム辞書が複数指定されています。",
     "Se especificó más de un diccionario del sistema."},
    {13, "原因不明のエラーです (HRESULT = %s).", "Mensaje desconocido de error (HRESULT = %s)."},
    {15, "メモリが不足しています（または同様のエラーです）。",
     "Memoria insuficiente (o un error similar no específico)."},
    {16, "指定された学習フォルダが存在しないか、アクセスできません。学習は無効になります。",
     "El directorio de aprendizaje definido no existe o no es accesible. El aprendizaje se "
     "desactivará."},
    {17, "指定された学習フォルダが存在しないか、アクセスできません。",
     "El directorio de aprendizaje definido no existe o no es accesible."},
    {18, "同じ分野の専門辞書が複数指定されています（IDの重複）。",
     "Se especificó más de un diccionario técnico para un mismo campo (ID duplicado)."},
    {19, "HTML機能は別訳では使用できません。",
     "La función HTML no se admite con la traducción alternativa."},
    {20, "SGML機能は別訳では使用できません。",
     "La función SGML no se admite con la traducción alternativa."},
    {21, "必要なシステム辞書が見つかりません。",
     "No se puede encontrar un diccionario del sistema requerido."},
    {22, "必要なDLLが見つかりません。", "No se puede encontrar una DLL requerida."},
    {23, "翻訳エンジンの内部エラーです - [%s]。", "Error interno de Máquina de Traducción - [%s]."},
    {26, "学習フォルダ '%s' はフルパスで指定してください。",
     "El directorio de aprendizaje '%s' debe ser una ruta completa."},
    {27, "マークアップスキームファイル '%s' が見つかりません",
     "No se puede encontrar el archivo de esquema de marcado '%s'"},
    {28, "マークアップスキームファイルの認識できない入力を無視します: '%s'",
     "Se ignora una entrada no reconocida en el archivo de esquema de marcado: '%s'"},
    {29, "マークアップスキームファイル '%s' をすべて読み込めませんでした",
     "No se pudo leer todo el archivo de esquema de marcado '%s'"},
    {30, "マークアップスキームファイルの認識できない属性を無視します: '%s'",
     "Se ignora un atributo no reconocido en el archivo de esquema de marcado: '%s'"},
    {31, "'%s' はアトミック（TREATASEMPTY）にも指定されているため、EMPTY属性を無視します。",
     "Se ignora el atributo EMPTY porque '%s' también está marcado como atómico "
     "(TREATASEMPTY)."},
    {32, "新しい辞書を使用するように環境設定が変更されました。",
     "La preferencia se ha modificado para usar un diccionario más nuevo."},
    {33, "必要なコードページがありません: '%s'", "Falta una página de códigos requerida: '%s'"},
    {34, "ユーザ辞書が複数指定されています。", "Se especificó más de un diccionario de usuario."},
    {35, "内部エンジンの初期設定に失敗しました。インストールし直してください。",
     "Initialization of internal translation engine is failed. Try re-installing it."},
    {36, "翻訳エンジンの内部エラーです。ユーザ権限がない可能性があります。",
     "Error interno de Máquina de Traducción - [%s]."},
    {9999, "不明な翻訳エンジンエラーが発生しました。",
     "Error de máquina de traducción desconocido."},
    {101, "この形容詞タイプには前置詞が必要です", "Este tipo de adjetivo requiere una preposición"},
    {102, "助詞または前置詞が基本形のものと一致しません",
     "La partícula o preposición no coincide con la de la forma base"},
    {103, "この動詞タイプには助詞または前置詞が必要です。",
     "Este tipo de verbo requiere una partícula o preposición."},
    {104, "意味素性が翻訳エンジンで使用できる数を超えています。",
     "Más átomos semánticos de los que puede usar la máquina de traducción."},
    {105, "英語フィールド中に不正な文字列が見つかりました。",
     "Caracteres no válidos en el campo. %s"},
    {106, "英語句が長過ぎます。", "Palabra demasiado larga en la flexión original."},
    {107, "英語の語数が多過ぎます。", "Demasiadas palabras en la flexión original."},
    {108, "英語フィールドには、必ず入力が必要です。",
     "Al menos un campo de flexión original debe tener contenido."},
    {109, "訳語フィールドには、必ず入力が必要です。",
     "El campo de traducción no puede estar vacío."},
    {110, "文字列が長過ぎます。%s", "Cadena demasiado larga. %s"},
    {111, "訳語と品詞に対して語尾が正しくありません。",
     "Terminación incorrecta para la traducción y la categoría gramatical."},
    {112, "フィールドの値が範囲外です。%s", "Valor del campo fuera de rango. %s"},
    {113, "この品詞には後置詞が必要です。", "Esta categoría gramatical requiere una posposición."},
    {114, "後置詞が正しくありません。", "Posposición no válida."},
    {115, "この品詞に後置詞は使用できません。",
     "Posposición inesperada para esta categoría gramatical."},
    {116, "動詞以外に動詞文型は指定できません。",
     "Subtipo de verbo no válido para algo que no es un verbo."},
    {117, "前置詞以外に前置詞タイプは指定できません。",
     "Subtipo de preposición no válido para algo que no es una preposición."},
    {118, "形容詞以外に形容詞文型は指定できません。",
     "Subtipo de adjetivo no válido para algo que no es un adjetivo."},
    {119, "この品詞には使用できない活用形です。%s",
     "Flexión no válida para esta categoría gramatical. %s"},
    {120, "この品詞のこの位置に意味素性は指定できません。%s",
     "No se esperan semánticas en esta posición para esta categoría gramatical. %s"},
    {121, "この位置の意味素性に不正なものがあります。%s",
     "Una o más cadenas semánticas de esta posición no son válidas. %s"},
    {122, "この品詞には活用した形の訳語は指定できません。%s",
     "No debería haber una traducción flexional para esta categoría gramatical. %s"},
    {123, "活用した形の訳語が正しくありません。", "La traducción flexional no es válida."},
    {124, "動詞文型が正しくありません。", "Subtipo de verbo no válido."},
    {125, "この品詞には性の指定が必要です。",
     "Debe especificarse el género para esta categoría gramatical."},
    {126, "%sには半角文字は使用できません。", "No se pueden usar caracteres de un byte en %s"},
    {127, "%sには全角文字は使用できません。", "No se pueden usar caracteres de doble byte en %s"},
    {128, "必須フィールドが入力されていません。%s", "Falta un campo obligatorio. %s"},
    {129, "%sの語尾が '%s' になっていません。", "El final de %s debe ser '%s'"},
    {130, "原語フィールドには、必ず入力が必要です。", "El campo original no puede estar vacío."},
    {131, "活用パターンが選択されていません。", "No se ha seleccionado el patrón de flexión."},
    {132, "原語に複合語は登録できません。",
     "No se permiten compuestos en los diccionarios de usuario."},
    {133, "原語に活用形で始まる複合語は登録できません。",
     "No se permiten compuestos en los diccionarios de usuario."},
    {151, "この品詞には後置詞が必要ですが、指定されていません。有効な後置詞を設定しました。",
     "Esta categoría gramatical requiere una posposición que no se especificó. Se ha "
     "establecido una posposición válida."},
    {152, "辞書の中にすでに同じエントリが登録されています。",
     "Entrada ya existe en el diccionario."},
    {153, "エントリの保存中に不明なエラーが発生しました。",
     "Error desconocido al intentar guardar la entrada."},
    {154, "この品詞はユーザ辞書に登録できません。",
     "Esta categoría gramatical no se permite en los diccionarios de usuario."},
    {162, "%sが入力されていません。", "No se puede guardar la entrada cuando %s está vacío."},
    {174, "かなフィールドには、必ず入力が必要です。", "Kana field cannot be empty."},
    {175, "漢字フィールドには、必ず入力が必要です。", "Kanji field cannot be empty."},
    {176, "日本語フィールドには、必ず入力が必要です。", "Japanese field cannot be empty."},
    {177, "簡体字中国語フィールドには、必ず入力が必要です。",
     "Simplified Chinese field cannot be empty."},
    {178, "繁体字中国語フィールドには、必ず入力が必要です。",
     "Traditional Chinese field cannot be empty."},
    {179, "英語フィールドには、必ず入力が必要です。", "English field cannot be empty."},
    {180, "かなの文字列が長過ぎます。", "Kana Cadena muy larga."},
    {181, "漢字の文字列が長過ぎます。", "Kanji Cadena muy larga."},
    {182, "日本語の文字列が長過ぎます。", "Japanese Cadena muy larga."},
    {183, "簡体字中国語の文字列が長過ぎます。", "Simplified Chinese Cadena muy larga."},
    {184, "繁体字中国語の文字列が長過ぎます。", "Traditional Chinese Cadena muy larga."},
    {185, "英語の文字列が長過ぎます。", "English Cadena muy larga."},
    {186, "かなフィールドに不正な文字があります。", "Invalid characters in Kana field."},
    {187, "漢字フィールドに不正な文字があります。", "Invalid characters in Kanji field."},
    {188, "日本語フィールドに不正な文字があります。", "Invalid characters in Japanese field."},
    {189, "簡体字中国語フィールドに不正な文字があります。",
     "Invalid characters in Simplified Chinese field."},
    {190, "繁体字中国語フィールドに不正な文字があります。",
     "Invalid characters in Traditional Chinese field."},
    {191, "英語に不正な文字があります。", "Invalid characters in English field."},
};

struct HresultNameRow {
  // Unsigned, because a constant such as 0x80004005 does not fit a signed 32-bit HRESULT and brace
  // initialization rejects the narrowing. HResultName casts its argument to the same type before
  // comparing.
  std::uint32_t hr;
  // Returned whole, so where a row has an explanation after the name, that goes into the message
  // too.
  std::string_view name;
};

// Holds failure codes only. A success code is not found here and comes out in hexadecimal, so S_OK
// reads "0x0".
constexpr HresultNameRow kHresultNames[] = {
    {0x8000000A, "E_PENDING"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x80004005, "E_FAIL"},
    {0x80004018, "CO_E_CREATEPROCESS_FAILURE"},
    {0x80010001, "RPC_E_CALL_REJECTED"},
    {0x80010007, "RPC_E_SERVER_DIED"},
    {0x80010008, "RPC_E_CLIENT_DIED"},
    {0x80010101, "RPC_E_OUT_OF_RESOURCES"},
    {0x80010102, "RPC_E_ATTEMPTED_MULTITHREAD"},
    {0x80010103, "RPC_E_NOT_REGISTERED"},
    {0x80010104,
     "RPC_E_FAULT - RPC could not call the server or could not return the results of calling the "
     "server"},
    {0x80010105, "RPC_E_SERVERFAULT - The server threw an exception"},
    {0x80010107, "RPC_E_INVALIDMETHOD"},
    {0x80010108, "RPC_E_DISCONNECTED - The object invoked has disconnected from its clients"},
    {0x80010109,
     "RPC_E_RETRY - The object invoked chose not to process the call now; Try again later"},
    {0x8001010A,
     "RPC_E_SERVERCALL_RETRYLATER - The message filter indicated that the application is busy"},
    {0x8001010B, "RPC_E_SERVERCALL_REJECTED - The message filter rejected the call"},
    {0x8001010D,
     "RPC_E_CANTCALLOUT_ININPUTSYNCCALL - An outgoing call cannot be made since the application "
     "is dispatching an input-synchronous call"},
    {0x8001010E, "RPC_E_WRONG_THREAD"},
    {0x8002000B, "DISP_E_BADINDEX"},
    {0x80030002, "STG_E_FILENOTFOUND"},
    {0x80030021, "STG_E_LOCKVIOLATION - A lock violation has occurred"},
    {0x80030050, "STG_E_FILEALREADYEXISTS"},
    {0x800401C4, "CONVERT10_E_STG_FMT"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x80070006, "E_HANDLE"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
};

// Field names by code (1-13) in English, Japanese and Spanish.
constexpr std::string_view kFieldNames[][3] = {
    {"", "", ""},
    {"Gross POS. ", "品詞", "CG general. "},
    {"Verb subtype. ", "動詞文型", "Subtipo de verbo. "},
    {"Preposition subtype. ", "前置詞タイプ", "Subtipo de preposición. "},
    {"Adjective subtype. ", "形容詞文型", "Subtipo de adjetivo. "},
    {"Always-use. ", "優先使用", "Siempre usar. "},
    {"Learning counts. ", "学習用カウント", "Conteo de aprendizaje. "},
    {"Flags", "フラグ", "Indicadores"},
    {"Inflections", "活用形", "Flexiones"},
    {"Semantics", "意味素性", "Semántica"},
    {"Translation", "訳語", "Traducción"},
    {"Inflected Translation", "活用した形の訳語", "Traducción flexional"},
    {"Postposition", "前置詞", "Posposición"},
    {"Source", "原語", "Original"},
};
// Indexed by column only. It stands apart from kFieldNames because that table is indexed by the
// field code itself, and rows 14 to 20 would have to be filled in to reach 21.
constexpr std::string_view kJapaneseFieldName[3] = {"Japanese", "日本語", "Japanese"};
// The trailing space separates the phrase from the misc data that Describe puts after it.
constexpr std::string_view kInflectionPhrase[3] = {"Inflection = '%s'. ", "活用形 = '%s'. ",
                                                   "Flexión = '%s'. "};
// Only the opening of the default text: DefaultMessage adds the code and arguments after "(#" and
// closes the bracket itself.
constexpr std::string_view kDefaultTexts[3] = {
    "Unknown error message (#", "原因不明のエラーです (#", "Mensaje de error desconocido (#"};

// The column of a UI-language index: 0 English, 1 Japanese, any other Spanish.
std::size_t Column(int ui_language) {
  // The result is 0, 1 or 2 for any input, so it can index the three-column arrays without a
  // further check. Both 7 and -1 give 2; the test comes before the cast, so a negative number
  // never becomes a huge index.
  return ui_language == 0 || ui_language == 1 ? static_cast<std::size_t>(ui_language) : 2;
}

constexpr long kJapaneseFieldCode = 21;
// The code whose text the first argument gives itself.
constexpr long kSourceTextCode = 199;

// The longest inflection name a description quotes.
constexpr std::size_t kMaxInflectionName = 255;

// The digits are lower case and not padded: 5 gives "0x5" and 0x8000FFFF gives "0x8000ffff".
std::string Hex(std::uint32_t value) {
  // The longest result is "0x", eight digits and the terminator, 11 characters in all.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// `pattern` with its "%s" directives replaced, in order, by `values`.
std::string Substitute(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  // Moves on only when a mark is filled, which pairs values and marks by position.
  auto value = values.begin();
  // Only the pattern is scanned, never the inserted text, so a dictionary named "a%sb" comes out
  // unchanged and uses up no later value.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The length test keeps the look ahead inside the view, which need not end in a terminator.
    // Once the values run out, a further "%s" is copied as it stands, and so is any other percent
    // sign.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' &&
        value != values.end()) {
      out += *value++;
      // Steps onto the 's', which the loop's own increment then passes.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  // Values left over are ignored. Row 162 depends on this: it is given a field name and misc data
  // but has one mark, so only the name appears.
  return out;
}

// Lets the callers treat a null entry as an ordinary VARIANT. The reference is to the caller's own
// VARIANT or to a static one, so nothing is copied and no reference count changes, but the result
// must not be used after the argument is gone.
const VARIANT& ArgumentOrEmpty(const VARIANT* argument) {
  // Zero initialization sets vt to 0, which is VT_EMPTY.
  static const VARIANT kEmpty{};
  return argument ? *argument : kEmpty;
}

// Reads the union member that matches the type tag. Both callers test for VT_I4 or VT_ERROR first;
// this precondition matters because every tag other than VT_ERROR is read as lVal.
std::uint32_t Bits(const VARIANT& value) {
  return static_cast<std::uint32_t>(value.vt == VT_ERROR ? value.scode : value.lVal);
}

// What a user-dictionary details object says about the failing field.
struct Details {
  // 0 names no field: UDFieldCodeDescription gives an empty string for it, so a default Details
  // adds nothing to a message.
  long field_code = 0;
  std::u16string inflection;
  std::u16string misc_data;
};

// Keeps two kinds of failure apart. A value that is no details object gives nullopt, and the
// message is built without details; an object that has the interface but fails a getter throws.
std::optional<Details> ReadDetails(const VARIANT& value) {
  // punkVal serves both tags, since IDispatch derives from IUnknown and the two pointers share the
  // union. The tag is tested first because the pointer means nothing under other types.
  if ((value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) || !value.punkVal) return std::nullopt;
  // Holds the reference that QueryInterface adds and releases it on every way out, including a
  // throw from the getters below.
  ComPtr<IUDValidationErrorDetails> details;
  if (FAILED(value.punkVal->QueryInterface(IID_IUDValidationErrorDetails,
                                           reinterpret_cast<void**>(details.GetAddressOf())))) {
    return std::nullopt;
  }
  LONG field_code = 0;
  Bstr inflection, misc_data;
  ThrowIfFailed(details->get_FieldCode(&field_code));
  ThrowIfFailed(details->get_WhichInflection(inflection.Receive()));
  ThrowIfFailed(details->get_MiscData(misc_data.Receive()));
  // The strings become std::u16string members, so the result can be used after the object has been
  // released.
  return Details{field_code, inflection.str(), misc_data.str()};
}

// Joins field name, inflection and misc data without adding separators; the spaces come from the
// table texts. In English, field code 2 with inflection "ran" and misc data "x" gives "Verb
// subtype. Inflection = 'ran'. x".
std::string Describe(const Details& details, int ui_language) {
  std::string out = UDFieldCodeDescription(details.field_code, ui_language);
  // The length counts UTF-16 units: a name of 255 is quoted, while one of 256 drops the whole
  // phrase instead of being cut short.
  if (!details.inflection.empty() && details.inflection.size() <= kMaxInflectionName) {
    // The converted name is a temporary that lives to the end of this statement, long enough for
    // Substitute to copy it from the view.
    out += Substitute(kInflectionPhrase[Column(ui_language)], {ToUtf8(details.inflection)});
  }
  return out + ToUtf8(details.misc_data);
}

// The text an error-text source gives in Japanese, or nothing when the
// argument is no such source or cannot answer.
std::optional<std::string> SourceErrorText(const VARIANT& value) {
  // Narrower than ReadDetails: an object passed as VT_UNKNOWN is not asked for its text.
  if (value.vt != VT_DISPATCH || !value.pdispVal) return std::nullopt;
  ComPtr<IErrorTextSource> source;
  if (FAILED(value.pdispVal->QueryInterface(IID_IErrorTextSource,
                                            reinterpret_cast<void**>(source.GetAddressOf())))) {
    return std::nullopt;
  }
  Bstr text;
  // A failed call gives nullopt and not an exception, so the caller can still fall back on the
  // default text. The language asked for is fixed; the UI language does not reach this function.
  if (FAILED(source->ErrorText(Bstr(u"Japanese").Get(), text.Receive()))) return std::nullopt;
  return ToUtf8(text.view());
}

std::string DefaultMessage(long code, const ErrorArguments& arguments, int ui_language,
                           const std::optional<std::u16string_view>& summary) {
  // With code 500, a first argument of VT_I4 5, three null entries and no summary, the English
  // result is "Unknown error message (#500,0x5,,,)- [(null)]".
  std::string out = std::string(kDefaultTexts[Column(ui_language)]) + std::to_string(code);
  // Null entries add their comma too, so the place in the list shows which argument a text belongs
  // to.
  for (const VARIANT* argument : arguments) out += "," + VariantToText(ArgumentOrEmpty(argument));
  return out + ")- [" + (summary ? ToUtf8(*summary) : std::string("(null)")) + "]";
}

// The row's text in the UI language.
std::string_view RowText(const MessageRow& row, int ui_language) {
  const std::size_t column = Column(ui_language);
  // The row already carries the English text, so the second table is searched only for the other
  // two columns.
  if (column == 0) return row.text;
  for (const TranslatedRow& translated : kTranslations) {
    if (translated.code == row.code) return column == 1 ? translated.japanese : translated.spanish;
  }
  // Reached when a code has no translated row; the English text is shown in its place.
  return row.text;
}

}  // namespace

std::string HResultName(HRESULT hr) {
  // The cast keeps the bit pattern: E_FAIL, which is -2147467259 as a signed number, becomes
  // 0x80004005, the form used in the table.
  const auto bits = static_cast<std::uint32_t>(hr);
  for (const auto& row : kHresultNames) {
    if (row.hr == bits) return std::string(row.name);
  }
  return Hex(bits);
}

std::string VariantToText(const VARIANT& value) {
  // These two tags are handled before any conversion, so the type and not just the number decides
  // the form: VT_I4 10 gives "0xa", while VT_I2 10 goes through VariantChangeType and gives "10".
  if (value.vt == VT_I4 || value.vt == VT_ERROR) return Hex(Bits(value));
  // Receives the converted value, so the caller's argument stays as it is.
  Variant text;
  // A value that cannot be converted leaves its place in the message empty; the rest of the
  // message is still built.
  if (FAILED(VariantChangeType(text.get(), &value, 0, VT_BSTR))) return {};
  return ToUtf8(BstrView(text->bstrVal));
}

std::string HResultArgumentText(const VARIANT& value) {
  // With VT_ERROR 0x80070005 the English text of code 13 becomes "Unknown error message (HRESULT =
  // E_ACCESSDENIED).".
  if (value.vt == VT_I4 || value.vt == VT_ERROR)
    return HResultName(static_cast<HRESULT>(Bits(value)));
  return VariantToText(value);
}

std::string UDFieldCodeDescription(long field_code, int ui_language) {
  const std::size_t column = Column(ui_language);
  // Tested before the table because 21 lies beyond its last row and would otherwise give an empty
  // name.
  if (field_code == kJapaneseFieldCode) return std::string(kJapaneseFieldName[column]);
  // Accepts 1 to 13, the rows after the blank one that makes the index equal to the code. The size
  // is cast to long so that the comparison stays signed.
  if (field_code > 0 && field_code < static_cast<long>(std::size(kFieldNames))) {
    return std::string(kFieldNames[field_code][column]);
  }
  return {};
}

std::string UDValidationErrorDescription(const VARIANT& value, int ui_language) {
  const std::optional<Details> details = ReadDetails(value);
  return details ? Describe(*details, ui_language) : std::string();
}

std::string EngineErrorMessage(long code, const ErrorArguments& arguments) {
  // Passes a summary that is present but empty, so a code without a row ends in "[]" and not in
  // "[(null)]".
  return EngineErrorMessage(code, arguments, 0, std::u16string_view());
}

std::string EngineErrorMessage(long code, const ErrorArguments& arguments, int ui_language,
                               const std::optional<std::u16string_view>& summary) {
  // The array has a fixed size of four, so entry 0 exists; only the pointer in it may be null.
  const VARIANT& first = ArgumentOrEmpty(arguments[0]);
  // When the source answers, ui_language and summary have no effect. When it does not, the search
  // below finds no row for 199 and the default text is used.
  if (code == kSourceTextCode) {
    if (std::optional<std::string> text = SourceErrorText(first)) return *text;
  }
  for (const auto& row : kMessages) {
    if (row.code != code) continue;
    const std::string_view text = RowText(row, ui_language);
    switch (row.fill) {
      case Fill::kNone:
        return std::string(text);
      case Fill::kText:
        return Substitute(text, {VariantToText(first)});
      case Fill::kHresult:
        return Substitute(text, {HResultArgumentText(first)});
      // Without a details object the description is empty, so 112 in English reads "Value for
      // field out of range. " with the space at its end.
      case Fill::kDetails:
        return Substitute(text, {UDValidationErrorDescription(first, ui_language)});
      case Fill::kFieldName:
      // One body serves both fills: two values are passed, and the number of marks in the row
      // decides whether the misc data shows. With field code 10 and misc data "ing", 129 gives
      // "The end of Translation must be 'ing'".
      case Fill::kFieldEnd: {
        // When the argument is no details object, both values are empty and the message still
        // comes out, with gaps at the marks.
        const Details details = ReadDetails(first).value_or(Details{});
        return Substitute(text, {UDFieldCodeDescription(details.field_code, ui_language),
                                 ToUtf8(details.misc_data)});
      }
    }
  }
  return DefaultMessage(code, arguments, ui_language, summary);
}

}  // namespace pellam
