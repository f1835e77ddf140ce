// The words the markup chain translates carry their dictionary to the client
// in the builds whose markup has dictionary data (J to Ct, J to Cs) and carry
// none in the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/server/markup/cxx_translation_filter.h"
#include "engine/server/translation_preferences.h"
#include "engine/testing/list_source.h"
#include "engine/variants/engine_openings.h"
#include "engine/variants/engine_profiles.h"
#include "platform/com/bstr.h"

namespace pellam::variants {
namespace {

using chain::Token;
namespace token_type = chain::token_type;

struct Case {
  const EngineProfile& profile;
  engine::EngineOpening opening;
  std::u16string suffix;  // of the build's dictionaries
  std::u16string word;
  std::u16string translation;
  bool dictionary_data;
};

class MarkupAnnotationTest : public ::testing::Test {
 protected:
  // The engines and the lock's configuration belong to the process, not to the fixture, so the
  // last case's build would stay in force for later tests. J to Ct is put back, also when an
  // ASSERT leaves the test early.
  void TearDown() override {
    engine::DestroyGlobalEngines();
    engine::ConfigureEngineLock(JCtEngineProfile(), engine::OpenMainEngineAndConverters());
  }
};

TEST_F(MarkupAnnotationTest, DictionaryDataReachesTheAnnotationOnlyWhereTheBuildHasIt) {
  const Case cases[] = {
      {JCtEngineProfile(), engine::OpenMainEngineAndConverters(), u"jct", u"私たち", u"我們", true},
      {JCsEngineProfile(), OpenMainEngine(), u"jcs", u"私たち", u"我们", true},
      {CtJEngineProfile(), engine::OpenMainEngineAndConverters(), u"ctj", u"學生", u"学生", false},
      {CsJEngineProfile(), OpenMainEngineAndDialectConverters(), u"csj", u"学生", u"学生", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile.pair.program);
    // The engines of the previous case go first, then the lock takes the new build, all before the
    // style and the filter of this case exist.
    engine::DestroyGlobalEngines();
    engine::SetEngineProgramFolder(PELLAM_BIN_DIR);
    engine::ConfigureEngineLock(c.profile, c.opening);
    // A style of the build with a user dictionary first: the system
    // dictionary's index is 1.
    auto style = MakeComObject<engine::TranslationPreferences>(c.profile, PELLAM_BIN_DIR);
    ASSERT_EQ(style->put_Preference(Bstr(u"Dictionary_0").Get(),
                                    Bstr(u"file:///User.zdu" + c.suffix).Get()),
              S_OK);
    ASSERT_EQ(style->put_Preference(Bstr(u"Dictionary_1").Get(),
                                    Bstr(u"builtin://System.sd" + c.suffix).Get()),
              S_OK);

    chain::TokenAllocator allocator;
    chain::TokenTextStore store;
    chain::SGMLMarkupTags tags;
    chain::MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", &store, nullptr);
    chain::testing::ListSource source{&allocator};
    // A token is only a handle here: its text is kept in the store, which the filter and the loop
    // below both read.
    const Token word = allocator.NewToken(token_type::kWord);
    store.Set(word, c.word);
    source.tokens.push_back(word);
    const Token end = allocator.NewToken(token_type::kEndOfSentence);
    source.tokens.push_back(end);
    chain::WordAnnotationStore annotations;
    engine::CxXTranslationFilter filter(&source, &allocator, &store, &annotations, &tags,
                                        static_cast<ITranslationPreferences2*>(style.Get()),
                                        nullptr);
    std::u16string text;
    // The end token comes out of the filter as the same token that went in, which is what stops
    // the loop. Its own text is not added, so the text holds the translated word alone.
    for (Token token; (token = filter.Produce()) != end;) text += store.Text(token);
    EXPECT_EQ(text, c.translation);

    std::vector<chain::WordAnnotation> found;
    // Annotations are filed under the serial of the sentence's end token, not under the word's.
    // The asserts on the lookup and the size protect the found[0] reads below.
    ASSERT_TRUE(annotations.Find(chain::SerialOf(end), found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].source_tokens, std::vector<Token>{word});
    // Dictionary_0 is the user dictionary, so a hit in the system dictionary gives 1. A build
    // without dictionary data gives 0, which could also be read as the first dictionary's index,
    // so the word length must be 0 too.
    EXPECT_EQ(found[0].dictionary_id, c.dictionary_data ? 1 : 0) << "the style's system dictionary";
    if (!c.dictionary_data) {
      EXPECT_EQ(found[0].dictionary_word_length, 0);
    }
  }
}

}  // namespace
}  // namespace pellam::variants
