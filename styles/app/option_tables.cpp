#include "styles/app/option_tables.h"

namespace pellam::styles {
namespace {

constexpr OptionValue kFormality[] = {
    {"Polite", "Polite (desu)", "～です調"},
    {"Informal", "Formal (dearu)", "～である調"},
};
constexpr OptionValue kYesNo[] = {{"1", "Yes", "はい"}, {"0", "No", "いいえ"}};
constexpr OptionRow kChineseJapanese[] = {
    {"OutputFormality", "Formality", "文体", kFormality},
    {"AutoDetectDialect", "AutoDetectDialect", "中国語の自動認識", kYesNo},
};

constexpr OptionValue kPoliteness[] = {
    {"Da", "Informal (da)", "～だ調"},
    {"Desu", "Polite (desu)", "～です調"},
    {"Dearu", "Formal (dearu)", "～である調"},
};
constexpr OptionValue kProperNouns[] = {
    {"English", "English only", "英語のみ"},
    {"Japanese", "Japanese only", "日本語のみ"},
    {"JapEng", "Japanese (English)", "日本語（英語）"},
};
constexpr OptionValue kDigits[] = {
    {"Unchanged", "Unchanged", "そのまま"},
    {"ASCII", "Single-byte", "半角（１バイト）"},
    {"DBCS", "Double-byte", "全角（２バイト）"},
};
constexpr OptionValue kSpacing[] = {{"0", "Yes", "はい"}, {"1", "No", "いいえ"}};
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
    {"imperative", "命令文", "命令文"},
    {"declarative", "平叙文", "平叙文"},
    {"gerund", "動名詞", "動名詞"},
    {"toinf", "to-不定詞", "to-不定詞"},
    {"3sp", "３人称単数現在形の動詞句", "３人称単数現在形の動詞句"},
};
constexpr OptionValue kNoSubject[] = {
    {"not_human", "\"it\"を主語に補う", "\"it\"を主語に補う"},
    {"passive", "受動態で表現する", "受動態で表現する"},
    {"human", "人称代名詞を主語に補う", "人称代名詞を主語に補う"},
    {"imperative", "命令文で表現する", "命令文で表現する"},
    {"3sp", "３人称単数現在形の動詞句で表現する", "３人称単数現在形の動詞句で表現する"},
};
constexpr OptionValue kArticles[] = {
    {"the", "冠詞\"the\"を出力", "冠詞\"the\"を出力"},
    {"a", "冠詞\"a/an\"を出力", "冠詞\"a/an\"を出力"},
    {"Null", "無冠詞", "無冠詞"},
    {"Default", "無指定", "無指定"},
};
constexpr OptionValue kAbbreviations[] = {
    {"yes", "ブランクあり", "ブランクあり"},
    {"no", "ブランクなし", "ブランクなし"},
};
constexpr OptionRow kJapaneseEnglish[] = {
    {"GENE_LIST", "箇条書き文の表現", "箇条書き文の表現", kListStyle},
    {"TRAN_NO_SUBJ", "主語のない文", "主語のない文", kNoSubject},
    {"GENE_ARTCL", "冠詞の付け方", "冠詞の付け方", kArticles},
    {"TRAN_ABBR", "略語・数字間のブランク", "略語・数字間のブランク", kAbbreviations},
};

}  // namespace

OptionTable OptionTable::ForPair(std::string_view pair) {
  if (pair == "English to Japanese") return OptionTable(kEnglishJapanese);
  if (pair == "Japanese to English") return OptionTable(kJapaneseEnglish);
  if (pair == "ChineseS to Japanese" || pair == "ChineseT to Japanese") {
    return OptionTable(kChineseJapanese);
  }
  return OptionTable({});
}

std::string_view OptionTable::GetOptionName(std::size_t row, int ui_index) const {
  if (row >= rows_.size()) return {};
  return ui_index == 0 ? rows_[row].english : rows_[row].japanese;
}

std::string_view OptionTable::GetValueText(std::size_t row, std::string_view code,
                                           int ui_index) const {
  if (row >= rows_.size()) return {};
  const OptionRow& option = rows_[row];
  if (option.key == kSpacingKey && code != "1") code = option.values.front().code;
  for (const OptionValue& value : option.values) {
    if (value.code == code) return ui_index == 0 ? value.english : value.japanese;
  }
  return {};
}

}  // namespace pellam::styles
