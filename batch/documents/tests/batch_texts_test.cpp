/*
 * Checks the user-interface texts in their three languages and the name built for a translated
 * file. BatchText takes the language index directly, while TranslatedName takes it from the shared
 * language setting, which its test therefore sets and puts back to 0.
 */
#include "batch/documents/batch_texts.h"

#include <gtest/gtest.h>

#include "framework/texts/ui_language_setting.h"

namespace pellam::batch {
namespace {

TEST(BatchTextsTest, ChoosesTheLanguageByIndexWithSpanishForAnyOther) {
  struct Case {
    BatchTextId id;
    int index;
    std::u16string text;
  } cases[] = {
      {BatchTextId::kStateTranslated, 0, u"Translated"},
      {BatchTextId::kStateTranslated, 1, u"翻訳済み"},
      {BatchTextId::kIllegalFolder, 0, u"Illegal folder"},
      {BatchTextId::kIllegalFolder, 2, u"Carpeta no válida"},
      {BatchTextId::kCodePageNotInstalled, 2,
       u"La página de código requerida, %s, no está instalada."},
      {BatchTextId::kCodePageNotInstalled, 5,
       u"La página de código requerida, %s, no está instalada."},
      {BatchTextId::kLogInvalidInputFile, 2, u"Archivo de entrada inválido.  "},
      {BatchTextId::kLogCannotReadPdf, 0, u"Cannot Read PDF File '^0'.  "},
      {BatchTextId::kLogErrorDuringTranslation, 1, u"翻訳中にエラーが発生しました。"},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchText(c.id, c.index), c.text) << c.index;
}

TEST(BatchTextsTest, NoTextKeepsAKnownMisspelling) {
  const std::u16string_view misspelt[] = {u"Traanslated", u"Illeagal", u"ソソフトウェア",
                                          u"no est ", u"salida inválido"};
  // Walks the ids as consecutive numbers with kTranslatedNamePattern as the last one; an id added
  // after it is checked only if this bound moves too.
  for (int id = 0; id <= static_cast<int>(BatchTextId::kTranslatedNamePattern); ++id) {
    for (int index : {0, 1, 2}) {
      const std::u16string text = BatchText(static_cast<BatchTextId>(id), index);
      EXPECT_FALSE(text.empty()) << id << " " << index;
      for (std::u16string_view wrong : misspelt)
        EXPECT_EQ(text.find(wrong), std::u16string::npos) << id << " " << index;
    }
  }
  // The input-file lines speak of the input ("entrada"), in Spanish too.
  for (BatchTextId id : {BatchTextId::kLogInvalidInputFile, BatchTextId::kInvalidInputFile})
    EXPECT_NE(BatchText(id, 2).find(u"entrada"), std::u16string::npos);
}

TEST(BatchTextsTest, TranslatedNameFollowsTheUiLanguage) {
  struct Case {
    int index;
    std::u16string name;
  } cases[] = {
      {0, u"(E) Translation of a.txt"}, {1, u"(E) a.txt の翻訳"}, {2, u"(E) Traducción de a.txt"}};
  for (const Case& c : cases) {
    // The setting outlives the test, hence the reset to 0 after the loop. The pattern as a whole
    // changes with the language: in Japanese the file name comes before the word for translation.
    framework::GetUiLanguageSetting().SetIndex(c.index);
    EXPECT_EQ(TranslatedName(u"(E)", u"a.txt"), c.name);
  }
  framework::GetUiLanguageSetting().SetIndex(0);
  // A "%s" inside an inserted value must stay text and not be filled with the next value.
  EXPECT_EQ(TranslatedName(u"%s", u"b"), u"%s Translation of b");
}

}  // namespace
}  // namespace pellam::batch
