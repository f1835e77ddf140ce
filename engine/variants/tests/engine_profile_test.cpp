// The names a build profile derives from its pair and list tag: those of the
// reference build exactly, another build's by its own suffix and tag, and
// none for a build without user data, example sentences or list files.
#include "engine/variants/engine_profile.h"

#include <gtest/gtest.h>

namespace pellam {
namespace {

// Differs from the reference build in pair, folder, library and list tag, so a name fixed to the
// reference build's values would fail here.
const EngineProfile kOther{
    .pair = *FindEnginePair("P21CsJTranslationEngine"),
    .product_version = "1",
    .build_date = "",
    .engine_folder = "SChineseJapanese",
    .engine_library = "SChJpnSDK.dll",
    .script_converters = true,
    .list_tag = "CsJ",
    .example_sentences = true,
};

// Sets just the pair and the version. The members left out keep their defaults, and those must
// lead to empty names rather than to stems with no suffix.
const EngineProfile kBare{
    .pair = *FindEnginePair("P21CsCtTranslationEngine"),
    .product_version = "1",
};

TEST(EngineProfileTest, DerivesEachBuildsNames) {
  struct Case {
    // A reference, so the profiles named in the table must outlive it; kOther and kBare are
    // namespace constants for that.
    const EngineProfile& profile;
    std::string language_pair, example_folder, examples_file;
    std::u16string examples_reference, technical_list, user_list, folder_map, system_en, system_ja;
  };
  // Two sources feed the names: the lower-case suffix ends the example files, as in
  // _PellamUser.zdmcsj, and the mixed-case tag ends the list files, as in TechDictsCsJ.hninf. The
  // file name has its stem in capitals, the reference does not. The display name needs neither, so
  // the bare build still has one.
  const Case cases[] = {
      {JCtEngineProfile(), "Japanese to ChineseT", "JCtTranslation\\TMA", "_PELLAMUSER.zdmjct",
       u"file:///_PellamUser.zdmjct", u"TechDictsJCt.hninf", u"+UserDictsJCt.hninf",
       u"TechDictsMapJCt.hninf", u"Halvorn J to Ct System Dictionary",
       u"Halvorn J to Ct システム辞書"},
      {kOther, "ChineseS to Japanese", "CsJTranslation\\TMA", "_PELLAMUSER.zdmcsj",
       u"file:///_PellamUser.zdmcsj", u"TechDictsCsJ.hninf", u"+UserDictsCsJ.hninf",
       u"TechDictsMapCsJ.hninf", u"Halvorn Cs to J System Dictionary",
       u"Halvorn Cs to J システム辞書"},
      {kBare, "ChineseS to ChineseT", "", "", u"", u"", u"", u"",
       u"Halvorn Cs to Ct System Dictionary", u"Halvorn Cs to Ct システム辞書"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile.pair.program);
    EXPECT_EQ(c.profile.LanguagePair(), c.language_pair);
    EXPECT_EQ(c.profile.ExampleFolder(), c.example_folder);
    EXPECT_EQ(c.profile.DefaultExamplesFile(), c.examples_file);
    EXPECT_EQ(c.profile.DefaultExamplesReference(), c.examples_reference);
    EXPECT_EQ(c.profile.TechnicalListName(), c.technical_list);
    EXPECT_EQ(c.profile.UserListName(), c.user_list);
    EXPECT_EQ(c.profile.TechnicalFolderMapName(), c.folder_map);
    EXPECT_EQ(c.profile.SystemDictionaryDisplayName(false), c.system_en);
    EXPECT_EQ(c.profile.SystemDictionaryDisplayName(true), c.system_ja);
  }
}

TEST(EngineProfileTest, TheReferenceBuildsTable) {
  const EngineProfile& profile = JCtEngineProfile();
  EXPECT_EQ(profile.pair.program, "P21JCtTranslationEngine");
  // The folder and library carry the Simplified Chinese name although the pair's target is
  // ChineseT.
  EXPECT_EQ(profile.engine_folder, "JapaneseSChinese");
  EXPECT_EQ(profile.engine_library, "JpnSChSDK.dll");
  EXPECT_TRUE(profile.script_converters);
  EXPECT_TRUE(profile.example_sentences);
  // Copied into a vector so that one comparison covers content, order and length: an extra option
  // fails too.
  EXPECT_EQ(std::vector<std::u16string_view>(profile.binding_options.begin(),
                                             profile.binding_options.end()),
            std::vector<std::u16string_view>{u"UseLearningFolder"});
}

}  // namespace
}  // namespace pellam
