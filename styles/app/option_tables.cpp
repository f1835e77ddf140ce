/*
 * Holds the option rows of each supported language pair as constant arrays and answers lookups on
 * them. ForPair picks an array by the pair's name, and the lookups then address a row by its
 * position and a value by its code or its position in the row. ValueIndex is the one place where a
 * stored code is turned into a position; GetValueText goes through it, so text and position cannot
 * disagree. Lookups outside the table give an empty text or -1 instead of failing, and the
 * language choice is made anew in each call.
 */
#include "styles/app/option_tables.h"

namespace pellam::styles {
namespace {

// The order of values matters in each of these arrays: OptionsPage falls back to position 0 when
// neither the style nor the engine's defaults hold a code of the row. Moving another entry to the
// front changes that fallback as well as the order in the menu.
constexpr OptionValue kFormality[] = {
    {"Polite", "Polite (desu)", "～です調", "", "訳文の文体を「～です調」にします。"},
    {"Informal", "Formal (dearu)", "～である調", "", "訳文の文体を「～である調」にします。"},
};
constexpr OptionValue kYesNo[] = {
    {"1", "Yes", "はい", "", "簡体字／繁体字の自動認識を行います。"},
    {"0", "No", "いいえ", "", "簡体字／繁体字の自動認識を行いません。"},
};
// The first text of a row is the preference key under which the option is read and written, so it
// must stay as it is; the two after it are display names. The value arrays turn into spans that
// point at them, which works because they have static lifetime.
constexpr OptionRow kChineseJapanese[] = {
    {"OutputFormality", "Formality", "文体", kFormality},
    {"AutoDetectDialect", "AutoDetectDialect", "中国語の自動認識", kYesNo},
};

// Shares display texts with kFormality but not codes: the polite style is "Desu" here and "Polite"
// there. A code of one array is therefore unknown to the other.
constexpr OptionValue kPoliteness[] = {
    {"Da", "Informal (da)", "～だ調", "", "訳文の文体を「～だ調」にします。"},
    {"Desu", "Polite (desu)", "～です調", "", "訳文の文体を「～です調」にします。"},
    {"Dearu", "Formal (dearu)", "～である調", "", "訳文の文体を「～である調」にします。"},
};
constexpr OptionValue kProperNouns[] = {
    {"English", "English only", "英語のみ", "", "固有名詞を英語で訳出します。"},
    {"Japanese", "Japanese only", "日本語のみ", "", "固有名詞を日本語で訳出します。"},
    {"JapEng", "Japanese (English)", "日本語（英語）", "", "固有名詞を日本語（英語）の形式で訳出します。"},
};
constexpr OptionValue kDigits[] = {
    {"Unchanged", "Unchanged", "そのまま", "",
     "全角・半角に限定せず、辞書に登録された形式のままで訳出する場合に設定します。"},
    {"ASCII", "Single-byte", "半角（１バイト）", "", "半角で訳出する場合に設定します。"},
    {"DBCS", "Double-byte", "全角（２バイト）", "", "全角で訳出する場合に設定します。"},
};
// The code runs against the label: "0" inserts the space and "1" leaves it out. In kYesNo "1"
// stands for Yes, so the two arrays are not interchangeable, although both list Yes first.
constexpr OptionValue kSpacing[] = {
    {"0", "Yes", "はい", "Insert space between ASCII and Japanese",
     "日本語生成時に全角と半角の間にスペースを挿入します。"},
    {"1", "No", "いいえ", "Don't insert space between ASCII and Japanese",
     "日本語生成時に全角と半角の間にスペースを挿入しません。"},
};
// Named because it is used twice: as the key of the row below and in ValueIndex, which reads this
// row's codes by a rule of its own. Both must keep using the same key.
constexpr std::string_view kSpacingKey = "tech10";
constexpr OptionRow kEnglishJapanese[] = {
    {"Politeness", "Formality", "文体", kPoliteness},
    {"ProperNouns", "Proper Nouns", "固有名詞の訳出形式", kProperNouns},
    {"DigitTranslation", "Roman Characters", "英数字", kDigits},
    {kSpacingKey, "Insert space between ASCII and Japanese", "全角と半角の間にスペースを挿入する",
     kSpacing},
};

// Japanese in both user-interface languages.
constexpr OptionValue kListStyle[] = {
    {"imperative", "命令文", "命令文",
     "命令文で翻訳されます。\r\n<例>\r\n・ファイルをオープンする。⇒ - Open a file.", "命令文で翻訳されます。\r\n<例>\r\n・ファイルをオープンする。⇒ - Open a file."},
    {"declarative", "平叙文", "平叙文",
     "主語、動詞句からなる平叙文で翻訳されます。主語の補われかたについては、別項目「主語のない文」の設定内容に従います。下記は、値として「受動態で表現する」が設定されているときの翻訳例です。\r\n<例>\r\n・ファイルをオープンする。⇒ - A file is opened.", "主語、動詞句からなる平叙文で翻訳されます。主語の補われかたについては、別項目「主語のない文」の設定内容に従います。下記は、値として「受動態で表現する」が設定されているときの翻訳例です。\r\n<例>\r\n・ファイルをオープンする。⇒ - A file is opened."},
    {"gerund", "動名詞", "動名詞",
     "動名詞句で表現されます。\r\n<例>\r\n・ファイルをオープンする。⇒ - Opening a file.", "動名詞句で表現されます。\r\n<例>\r\n・ファイルをオープンする。⇒ - Opening a file."},
    {"toinf", "to-不定詞", "to-不定詞",
     "to-不定詞句で表現されます。\r\n<例>\r\n・ファイルをオープンする。⇒ - To open a file.", "to-不定詞句で表現されます。\r\n<例>\r\n・ファイルをオープンする。⇒ - To open a file."},
    {"3sp", "３人称単数現在形の動詞句", "３人称単数現在形の動詞句",
     "3人称単数現在形の動詞句で表現されます。\r\n<例>\r\n・ファイルをオープンする。⇒ - Opens a file.", "3人称単数現在形の動詞句で表現されます。\r\n<例>\r\n・ファイルをオープンする。⇒ - Opens a file."},
};
// Codes need to be unique within a row, not across rows: "imperative" and "3sp" occur in
// kListStyle too, with other texts. A code has a meaning only together with its row.
constexpr OptionValue kNoSubject[] = {
    {"not_human", "\"it\"を主語に補う", "\"it\"を主語に補う",
     "it、theyなどの非生物代名詞を主語に補います。\r\n<例>\r\nファイルをオープンする。⇒ It opens a file.", "it、theyなどの非生物代名詞を主語に補います。\r\n<例>\r\nファイルをオープンする。⇒ It opens a file."},
    {"passive", "受動態で表現する", "受動態で表現する",
     "受動態に変換されます。\r\n<例>\r\nファイルをオープンする。⇒ A file is opened.", "受動態に変換されます。\r\n<例>\r\nファイルをオープンする。⇒ A file is opened."},
    {"human", "人称代名詞を主語に補う", "人称代名詞を主語に補う",
     "I、you、weなどの人称代名詞を主語に補います。\r\n<例>\r\nファイルをオープンする。⇒ I open a file.", "I、you、weなどの人称代名詞を主語に補います。\r\n<例>\r\nファイルをオープンする。⇒ I open a file."},
    {"imperative", "命令文で表現する", "命令文で表現する",
     "命令文として翻訳されます。\r\n<例>\r\nファイルをオープンする。⇒ Open a file.", "命令文として翻訳されます。\r\n<例>\r\nファイルをオープンする。⇒ Open a file."},
    {"3sp", "３人称単数現在形の動詞句で表現する", "３人称単数現在形の動詞句で表現する",
     "3人称単数現在形の動詞句で翻訳されます。\r\n<例>\r\nファイルをオープンする。⇒ Opens a file.", "3人称単数現在形の動詞句で翻訳されます。\r\n<例>\r\nファイルをオープンする。⇒ Opens a file."},
};
// The explanation of "Default" speaks of the three choices above it, so that entry has to stay
// below the other three. "Null" and "Default" are ordinary codes, compared as text like the rest;
// neither marks an absent preference.
constexpr OptionValue kArticles[] = {
    {"the", "冠詞\"the\"を出力", "冠詞\"the\"を出力",
     "プログラムが冠詞を決められない場合には、theが出力されます。\r\n<例>\r\nプログラムはその上で動く。⇒ The program moves on it.", "プログラムが冠詞を決められない場合には、theが出力されます。\r\n<例>\r\nプログラムはその上で動く。⇒ The program moves on it."},
    {"a", "冠詞\"a/an\"を出力", "冠詞\"a/an\"を出力",
     "プログラムが冠詞を決められない場合には、aまたはanが出力されます。\r\n<例>\r\nプログラムはその上で動く。⇒ A program moves on it.", "プログラムが冠詞を決められない場合には、aまたはanが出力されます。\r\n<例>\r\nプログラムはその上で動く。⇒ A program moves on it."},
    {"Null", "無冠詞", "無冠詞",
     "プログラムが冠詞を決められない場合には、冠詞は出力されません。\r\n<例>\r\nプログラムはその上で動く。⇒ Program moves on it.", "プログラムが冠詞を決められない場合には、冠詞は出力されません。\r\n<例>\r\nプログラムはその上で動く。⇒ Program moves on it."},
    {"Default", "無指定", "無指定",
     "プログラムが冠詞を決められない場合に出力させたい冠詞を指定しません。このために、上記3つの処理のうちいずれかが、個々の状況に応じて選択されます。", "プログラムが冠詞を決められない場合に出力させたい冠詞を指定しません。このために、上記3つの処理のうちいずれかが、個々の状況に応じて選択されます。"},
};
constexpr OptionValue kAbbreviations[] = {
    {"yes", "ブランクあり", "ブランクあり",
     "略語と数字の間にブランクが空けられます。\r\n<例>\r\n図1⇒ Fig. 1", "略語と数字の間にブランクが空けられます。\r\n<例>\r\n図1⇒ Fig. 1"},
    {"no", "ブランクなし", "ブランクなし",
     "略語と数字の間が、ブランクを空けずに連結されます。\r\n<例>\r\n図1⇒ Fig.1", "略語と数字の間が、ブランクを空けずに連結されます。\r\n<例>\r\n図1⇒ Fig.1"},
};
constexpr OptionRow kJapaneseEnglish[] = {
    {"GENE_LIST", "箇条書き文の表現", "箇条書き文の表現", kListStyle},
    {"TRAN_NO_SUBJ", "主語のない文", "主語のない文", kNoSubject},
    {"GENE_ARTCL", "冠詞の付け方", "冠詞の付け方", kArticles},
    {"TRAN_ABBR", "略語・数字間のブランク", "略語・数字間のブランク", kAbbreviations},
};

}  // namespace

// Compares the whole name, case included, so "english to japanese" gets the empty table. The
// result is a view on the static arrays: copying it is cheap, and the texts it hands out stay
// valid as long as the program runs.
OptionTable OptionTable::ForPair(std::string_view pair) {
  if (pair == "English to Japanese") return OptionTable(kEnglishJapanese);
  if (pair == "Japanese to English") return OptionTable(kJapaneseEnglish);
  // Simplified and Traditional Chinese share one table, so a change to its rows shows for both
  // pairs.
  if (pair == "ChineseS to Japanese" || pair == "ChineseT to Japanese") {
    return OptionTable(kChineseJapanese);
  }
  // An empty table makes OptionsPage::HasPage false for the pair.
  return OptionTable({});
}

std::string_view OptionTable::GetOptionName(std::size_t row, int ui_index) const {
  if (row >= rows_.size()) return {};
  return ui_index == 0 ? rows_[row].english : rows_[row].japanese;
}

// Finds the position first and takes the text from there, so the special reading of the spacing
// row applies here too: for that row the code "2" gives the text of "0", "Yes" in English. The
// cast is sound because negative positions have already returned.
std::string_view OptionTable::GetValueText(std::size_t row, std::string_view code,
                                           int ui_index) const {
  const int value = ValueIndex(row, code);
  if (value < 0) return {};
  const OptionValue& text = rows_[row].values[static_cast<std::size_t>(value)];
  return ui_index == 0 ? text.english : text.japanese;
}

// Walks the row's values and returns the first with an equal code. For DigitTranslation, "DBCS"
// gives 2 and "dbcs" gives -1, as the comparison is exact.
int OptionTable::ValueIndex(std::size_t row, std::string_view code) const {
  if (row >= rows_.size()) return -1;
  const OptionRow& option = rows_[row];
  // In the spacing row everything but "1" is replaced by the first value's code before the search:
  // "1" gives 1, while "0", "5" or an absent setting read as empty text give 0. This row therefore
  // never returns -1. It relies on the value with code "1" not being the first.
  if (option.key == kSpacingKey && code != "1") code = option.values.front().code;
  for (std::size_t i = 0; i < option.values.size(); ++i) {
    if (option.values[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// Takes a position, not a code, because the page keeps positions. The sign is tested before the
// cast to an unsigned type, so a -1 from ValueIndex can be passed straight in.
std::string_view OptionTable::GetExplanation(std::size_t row, int value, int ui_index) const {
  if (row >= rows_.size() || value < 0 ||
      static_cast<std::size_t>(value) >= rows_[row].values.size()) {
    return {};
  }
  const OptionValue& text = rows_[row].values[static_cast<std::size_t>(value)];
  return ui_index == 0 ? text.english_explanation : text.japanese_explanation;
}

}  // namespace pellam::styles
