// The markup road from end to end over the stand-in translation library:
// HTML styles through the markup chain, into plain and fancy sinks, with the
// fixtures in testdata/markup_road compared with the translations beside
// them (NAME.html with NAME.golden; PELLAM_UPDATE_GOLDEN=1 rewrites them,
// review every change before committing it), and a stop from the client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "common/testing/recording_error_sink.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/sgml_state_chain.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/server/background_translation.h"
#include "engine/server/markup/cxx_sgml_translation_chain_helper.h"
#include "engine/server/markup/translation_context.h"
#include "engine/server/tests/engine_binding_fixture.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/gated_source.h"
#include "engine/testing/golden_file.h"
#include "engine/testing/recording_client_objects.h"
#include "platform/registry/reg_key.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

using chain::testing::ExpectMatchesGolden;
using chain::testing::ReadFile;

namespace fs = std::filesystem;
using chain::testing::ChunkSource;
using testing::FancyRecordingSink;
using testing::GatedSource;
using testing::PlainRecordingSink;
using testing::RecordingErrorSink;
using testing::RecordingProgress;

// How often each element's start and end tags occur ("P", "/P"), outside
// comments.
std::map<std::string, int> TagCounts(const std::u16string& text) {
  static const std::regex comment("<!--[^]*?-->");
  static const std::regex tag("<(/?)([A-Za-z!][A-Za-z0-9.-]*)");
  const std::string utf8 = std::regex_replace(ToUtf8(text), comment, "");
  std::map<std::string, int> counts;
  for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), tag); it != std::sregex_iterator();
       ++it) {
    std::string name = (*it)[1].str() + (*it)[2].str();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ++counts[name];
  }
  return counts;
}

// Every end tag of the input comes out, and start tags as they are; the only
// tags the road may add are end tags of elements the input left open. The
// elements the HTML scheme marks DONTCOPY (B, I, BASEFONT) are not rebuilt
// around translations and are left out.
void ExpectSameTags(const std::u16string& input, const std::u16string& output) {
  std::map<std::string, int> in = TagCounts(input);
  std::map<std::string, int> out = TagCounts(output);
  for (const char* dropped : {"B", "/B", "I", "/I", "BASEFONT"}) {
    in.erase(dropped);
    out.erase(dropped);
  }
  for (const auto& [name, count] : out) {
    const int expected = in.contains(name) ? in.at(name) : 0;
    if (name.starts_with('/')) {
      const std::string start = name.substr(1);
      const int left_open = (in.contains(start) ? in.at(start) : 0) - expected;
      EXPECT_GE(count, expected) << name;
      EXPECT_LE(count, expected + std::max(left_open, 0)) << name;
    } else {
      EXPECT_EQ(count, expected) << name;
    }
  }
  for (const auto& [name, count] : in) EXPECT_TRUE(out.contains(name)) << name << " is lost";
}

class MarkupRoadTest : public EngineBindingTest {
 protected:
  void SetUp() override {
    UseProgramFolder(PELLAM_BIN_DIR);
    style_->values[u"HTML"] = u"1";
  }
  IDispatch* StyleObject() { return static_cast<ITranslationPreferences2*>(style_.Get()); }

  // The text through the markup chain into `sink`, read in chunks of 5,
  // starting from the translation context `context`.
  void Translate(std::u16string_view text, IDispatch* sink, IDispatch* errors = nullptr,
                 std::vector<std::u16string> context = {}) {
    CxXSGMLTranslationChainHelper helper(ChunkSource::Split(text, 5).Get(), StyleObject(), sink,
                                         nullptr, std::move(context), errors);
    helper.Run();
  }
  std::u16string TranslatePlain(std::u16string_view text,
                                std::vector<std::u16string> context = {}) {
    const auto sink = MakeComObject<PlainRecordingSink>();
    Translate(text, sink.Get(), nullptr, std::move(context));
    return sink->text();
  }

  ComPtr<testing::FakePreferences> style_ =
      Style({u"file:///User.zdujct", u"file:///System.sdjct"});
};

TEST_F(MarkupRoadTest, FixturesGiveTheExpectedTranslations) {
  const fs::path folder = fs::path(PELLAM_TEST_DATA_DIR) / "markup_road";
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".html") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::u16string input = ToUtf16(ReadFile(entry.path()));
    const std::u16string output = TranslatePlain(input);
    // Every tag of the input comes out, except those of the elements the
    // HTML scheme marks DONTCOPY (B, I, BASEFONT), which are not rebuilt
    // around translations. A page's STYLE element comes through whole.
    std::map<std::string, int> expected_tags = TagCounts(input);
    for (const char* dropped : {"B", "/B", "I", "/I", "BASEFONT"}) expected_tags.erase(dropped);
    EXPECT_EQ(TagCounts(output), expected_tags);
    fs::path golden = entry.path();
    golden.replace_extension(".golden");
    ExpectMatchesGolden(golden, ToUtf8(output));
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

// The contents of the elements `name` (lower or upper case) in order, with
// character references replaced by their characters.
std::vector<std::u16string> ElementContents(std::u16string_view text, std::u16string_view name,
                                            const chain::MarkupTags& tags) {
  const std::u16string folded = AsciiToLower(text);
  const std::u16string open = u"<" + AsciiToLower(name);
  const std::u16string close = u"</" + AsciiToLower(name) + u">";
  std::vector<std::u16string> contents;
  for (std::size_t at = folded.find(open); at != std::u16string::npos;
       at = folded.find(open, at + 1)) {
    const char16_t after = at + open.size() < folded.size() ? folded[at + open.size()] : u'>';
    if (after != u'>' && after != u' ' && after != u'\n') continue;
    const std::size_t begin = folded.find(u'>', at);
    const std::size_t end = folded.find(close, begin);
    if (begin == std::u16string::npos || end == std::u16string::npos) break;
    std::u16string content;
    for (std::size_t i = begin + 1; i < end; ++i) {
      const std::size_t semicolon = text.find(u';', i);
      if (text[i] == u'&' && semicolon != std::u16string_view::npos && semicolon < end) {
        const std::u16string_view reference = text.substr(i + 1, semicolon - i - 1);
        std::optional<char32_t> code = tags.FindReference(reference);
        if (!code && reference.starts_with(u'#'))
          code = static_cast<char32_t>(std::stoul(ToUtf8(reference.substr(1))));
        if (code && *code < 0x10000) {
          content += static_cast<char16_t>(*code);
          i = semicolon;
          continue;
        }
      }
      content += text[i];
    }
    contents.push_back(std::move(content));
  }
  return contents;
}

TEST_F(MarkupRoadTest, RealPagesKeepTheirTagsAndTheirLiteralRegions) {
  const fs::path folder = "/usr/share/debian-reference";
  if (!fs::exists(folder / "ch01.en.html"))
    GTEST_SKIP() << "debian-reference-en is not installed (" << folder << ")";
  chain::SGMLMarkupTags tags;
  chain::TokenTextStore store;
  chain::MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", &store, nullptr);
  // A whole appendix and the first 40 KB of two chapters, cut before a tag.
  const std::pair<const char*, std::size_t> pages[] = {
      {"apa.en.html", std::string::npos}, {"ch01.en.html", 40000}, {"ch09.en.html", 40000}};
  for (const auto& [name, size] : pages) {
    SCOPED_TRACE(name);
    std::string page = ReadFile(folder / name);
    if (size < page.size()) page.resize(page.rfind('<', size));
    const std::u16string input = ToUtf16(page);
    const std::u16string output = TranslatePlain(input);
    ExpectSameTags(input, output);
    int regions = 0;
    for (const std::u16string_view element : {u"CODE", u"PRE", u"SCRIPT", u"STYLE"}) {
      const std::vector<std::u16string> before = ElementContents(input, element, tags);
      EXPECT_EQ(ElementContents(output, element, tags), before) << ToUtf8(element);
      regions += static_cast<int>(before.size());
    }
    EXPECT_GT(regions, 0);
  }
}

// Markup of real pages that came back changed, each cut down to the least
// that shows it. The words are ASCII or Chinese, which the Japanese engine
// passes through (Chinese made Traditional), so each page must come back as
// it went in, but for what the road may change.
TEST_F(MarkupRoadTest, PagesComeBackAsTheyWentIn) {
  const struct {
    const char* what;
    std::u16string_view input;
    std::u16string_view output;  // empty: the input
  } cases[] = {
      // Empty markup does not take in the text after it.
      {"a preserved reference inside a link", u"<p><a href=\"x\">Buy&nbsp;now</a> today.</p>", u""},
      {"links after a reference", u"<p><a href=\"1\">&nbsp;en</a> | <a href=\"2\">fr</a></p>", u""},
      {"a comment inside a link", u"<p><a href=\"x\">Buy <!-- c -->now</a> today.</p>", u""},
      {"an element closed by />", u"<p><span>Buy<br/>now</span> today.</p>", u""},
      {"an element the scheme does not know", u"<p><span>Buy <wbr>now</span> today.</p><p>More</p>",
       u""},
      // Markup that encloses no text comes out once.
      {"an SVG image in a button", u"<p><button><svg><circle/><line/><path/></svg></button> Go</p>",
       u""},
      {"two comments in a span", u"<p><span><!-- c1 --><!-- c2 --></span> Go</p>", u""},
      // A rewritten last attribute keeps its ">" before a line break.
      {"an unquoted FACE", u"<font face=arial>\nHello world.</font>",
       u"<font >\nHello world.</font>"},
      {"an unquoted ALT", u"<p><img alt=photo>\nHello world.</p>", u""},
      // "/>" before a line break closes the element.
      {"an anchor closed by />", u"<p><a id=\"x\"/>\nHello world.</p>\n", u""},
      // End tags the input omitted are not made up.
      {"list items without end tags",
       u"<ul><li>One<li>Two</ul>\n<p>After.</p>\n<ul><li>Three</ul>\n", u""},
      {"paragraphs without end tags", u"<body><p>One.\n<p>Two.\n</body>\n", u""},
      // Preformatted text keeps its white space.
      {"tabs and line breaks in PRE", u"<pre>a\tb\n\tc  d\n\ne</pre>\n", u""},
      {"white space in LISTING and XMP", u"<xmp>a\t b</xmp><listing>\n\tx\n</listing>", u""},
      {"a line break in PRE between elements of no text", u"<pre>3<span></span>\n<a></a>4</pre>",
       u""},
      // An unterminated reference keeps what follows its name.
      {"a reference run into digits", u"<p>&copy2008 Pellam.</p>", u"<p>&copy;2008 Pellam.</p>"},
      // White space stays where it stood around inline markup.
      {"a space before a span of no text", u"<p>Hello <span><img src=x></span> world.</p>", u""},
      {"a space between elements of no text", u"<p>Hello<span></span> <a></a>world.</p>", u""},
      {"spaces on both sides of an end tag", u"<p><a href=\"1\">&nbsp;en&nbsp;</a> | fr</p>", u""},
      {"a line break and a space on both sides of a start tag",
       u"<p>de |\n<a href=\"2\">&nbsp;en&nbsp;</a></p>", u"<p>de | <a href=\"2\">&nbsp;en&nbsp;</a></p>"},
      // The engine writes the white space on both sides of a link around an
      // image as one word: it is cut in two around the link, a no-break
      // space counted as the one character it is.
      {"a no-break space before a link around an image",
       u"<p>by&nbsp;<a href=\"h\"><img src=\"d.png\"></a> 1.5.6</p>", u""},
      {"line breaks on both sides of a start tag before an image",
       u"<p>by \n<a href=\"h\">\n<img src=\"d.png\"></a> 1.5.6</p>",
       u"<p>by  <a href=\"h\">\n<img src=\"d.png\"></a> 1.5.6</p>"},
      // Markup inside what the engine takes for one word stays inside it.
      {"a superscript after a digit", u"<p>It has 2<sup>32</sup> values.</p>", u""},
      {"two spans inside one word",
       u"<p>Since <span>v14.3.0</span><span>Deprecated</span> now.</p>", u""},
      {"a comment inside a word", u"<p>Wo<!-- c -->rd here.</p>", u""},
      // CODE inside CODE: the region ends with the outer end tag.
      {"nested CODE", u"<p><code>a <code>b</code> c\n  d</code> e.</p>\n", u""},
      // A "<" that starts no tag is text and takes in no tag after it.
      {"a less-than sign before a line break", u"<pre>a <\nb</pre>\n<p>Next.</p>\n",
       u"<pre>a &lt;\nb</pre>\n<p>Next.</p>\n"},
      // A span of no-break spaces comes out once, before the text after it.
      {"a span holding only a no-break space", u"<p>All<span>&nbsp;</span><span>x</span></p>",
       u""},
      // An end tag that closes nothing stays where it stood.
      {"a stray end tag", u"<p>Hello</a> world.</p>", u""},
      {"a stray end tag after a link", u"<p><a href=\"x\">Hello</a></a> world.</p>", u""},
      // Chinese the engine passes through, changed only in script, keeps
      // its markup character by character.
      {"a link on Simplified Chinese", u"<p>请看<a href=\"m\">镜像站点</a>。</p>",
       u"<p>請看<a href=\"m\">鏡像站點</a>。</p>"},
      {"emphasis on Simplified Chinese", u"<p>一个<em>发行版</em>。</p>",
       u"<p>一個<em>發行版</em>。</p>"},
      {"a link starting with ASCII after Chinese", u"<p>这不同于<a href=\"x\">RT-11</a>, ok.</p>",
       u"<p>這不同於<a href=\"x\">RT-11</a>, ok.</p>"},
      // A prefix the engine does not know passes through like other text.
      {"emphasis on an unknown prefix", u"<p>只有<strong>不</strong>列在这里。</p>",
       u"<p>只有<strong>不</strong>列在這裡。</p>"},
      {"a cell of two prefixes", u"<table><tr><td>相同</td></tr></table>", u""},
      // A word the engine drops (a polite prefix) carries no markup: its
      // element comes out after the translation.
      {"emphasis on a dropped word", u"<p>只有<strong>お</strong>列在这里。</p>",
       u"<p>只有列在這裡。<strong></strong></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToUtf8(TranslatePlain(c.input)), ToUtf8(c.output.empty() ? c.input : c.output));
  }
}

// The engine writes "2.0" of a link's text as two words with another word
// between them: the link stays open over it instead of coming out twice.
TEST_F(MarkupRoadTest, AnElementWhoseWordsTheEngineMovesApartComesOutOnce) {
  const std::u16string input =
      u"<p>この文書は <a href=\"x\">Apache License, Version 2.0</a> のライセンスで提供されています。</p>";
  const std::u16string output = TranslatePlain(input);
  EXPECT_EQ(TagCounts(output), TagCounts(input)) << ToUtf8(output);
  EXPECT_LT(output.find(u"<a href"), output.find(u"2.")) << ToUtf8(output);
  EXPECT_LT(output.find(u"0</a>"), output.find(u"</p>")) << ToUtf8(output);
}

TEST_F(MarkupRoadTest, ANulCharacterDoesNotEndTheTranslation) {
  const std::u16string input(u"<p>a\0b. Second sentence.</p>", 29);
  const std::u16string output = TranslatePlain(input);
  EXPECT_NE(output.find(u"Second sentence.</p>"), std::u16string::npos) << ToUtf8(output);
}

// The tags of a page in order, each as its upper-case name and attributes,
// outside comments; without the elements the HTML scheme drops (B, I,
// BASEFONT), the values the road translates (TITLE, ALT) and the FACE of
// FONT, which it drops.
std::vector<std::string> TagSequence(const std::u16string& text) {
  static const std::regex comment("<!--[^]*?-->");
  static const std::regex tag("<(/?)([A-Za-z][A-Za-z0-9:._-]*)([^>]*)>");
  static const std::regex translated(R"(\s(title|alt)\s*=\s*("[^"]*"|'[^']*'|[^\s>]+))",
                                     std::regex::icase);
  static const std::regex face(R"(\sface\s*=\s*("[^"]*"|'[^']*'|[^\s>]+))", std::regex::icase);
  const std::string utf8 = std::regex_replace(ToUtf8(text), comment, "");
  std::vector<std::string> tags;
  for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), tag); it != std::sregex_iterator();
       ++it) {
    std::string name = (*it)[2].str();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "B" || name == "I" || name == "BASEFONT") continue;
    std::string attributes = std::regex_replace((*it)[3].str(), translated, " $1=*");
    if (name == "FONT") attributes = std::regex_replace(attributes, face, "");
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                    [](unsigned char c) { return std::isspace(c); }),
                     attributes.end());
    tags.push_back((*it)[1].str() + name + attributes);
  }
  return tags;
}

std::vector<std::string> Comments(const std::u16string& text) {
  static const std::regex comment("<!--[^]*?-->");
  const std::string utf8 = ToUtf8(text);
  std::vector<std::string> comments;
  for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), comment);
       it != std::sregex_iterator(); ++it)
    comments.push_back(it->str());
  return comments;
}

// Small pages from Debian's documentation (testdata/markup_road_pages, each
// with its copyright file): a Japanese manual in DocBook XHTML, a Japanese
// page with tables and preformatted text, a gtk-doc page. Each keeps its tags
// in order (where the engine reorders words: every tag, none made up), its comments, its CODE,
// SCRIPT and STYLE as they were and the tabs and line breaks of its PRE.
TEST_F(MarkupRoadTest, RealPagesKeepTheirMarkupInOrder) {
  chain::SGMLMarkupTags tags;
  chain::TokenTextStore store;
  chain::MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", &store, nullptr);
  const fs::path folder = fs::path(PELLAM_TEST_DATA_DIR) / "markup_road_pages";
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".html") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::u16string input = ToUtf16(ReadFile(entry.path()));
    const std::u16string output = TranslatePlain(input);
    const std::vector<std::string> before = TagSequence(input);
    const std::vector<std::string> after = TagSequence(output);
    // The engine reorders the words of Japanese sentences and markup follows
    // its words, so an element whose words part is rebuilt around each part:
    // there no tag may be lost or made up, but order and count may change.
    if (input.find_first_of(u"\u3042\u3044\u3046\u306e\u306f\u3092\u306b") !=
        std::u16string::npos) {
      EXPECT_EQ(std::set<std::string>(after.begin(), after.end()),
                std::set<std::string>(before.begin(), before.end()));
    } else {
      EXPECT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        ASSERT_EQ(after[i], before[i]) << "tag " << i;
      }
    }
    EXPECT_EQ(Comments(output), Comments(input));
    for (const std::u16string_view element : {u"CODE", u"SCRIPT", u"STYLE"})
      EXPECT_EQ(ElementContents(output, element, tags), ElementContents(input, element, tags));
    const auto layout = [&](const std::u16string& text) {
      std::vector<std::u16string> breaks;
      for (const std::u16string& pre : ElementContents(text, u"PRE", tags)) {
        breaks.emplace_back();
        for (const char16_t c : pre)
          if (c == u'\t' || c == u'\n') breaks.back() += c;
      }
      return breaks;
    };
    EXPECT_EQ(layout(output), layout(input));
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

// The translation context at the end of `text` read from the state
// `previous` (what BuildContext gives for an HTML style).
std::vector<std::u16string> ContextAfter(std::u16string_view text,
                                         const std::vector<std::u16string>& previous = {}) {
  chain::TokenAllocator allocator;
  chain::TokenTextStore store;
  chain::StringTokenSource head(std::u16string(text), &allocator, &store);
  return chain::RunHTMLStateChain(head, nullptr, previous);
}

TEST_F(MarkupRoadTest, ASecondPieceContinuesInsideTheElementsTheFirstLeftOpen) {
  const std::vector<std::u16string> context = ContextAfter(u"<HTML><BODY><UL><LI>私たちの");
  ASSERT_EQ(context, (std::vector<std::u16string>{u"<HTML>", u"<BODY>", u"<UL>", u"<LI>", u""}));
  // The text goes on inside LI: nothing is opened again, and the end tags
  // close the elements of the context, once each. The context is given as
  // the start context of a background translation.
  const std::u16string second = u"学校</LI><LI><EM>東京</EM></LI></UL></BODY></HTML>";
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    const auto start_context = MakeComObject<TranslationContext>(context);
    const auto sink = MakeComObject<PlainRecordingSink>();
    const auto progress = MakeComObject<RecordingProgress>(0.0f);
    const auto errors = MakeComObject<RecordingErrorSink>();
    const auto background = MakeComObject<BackgroundTranslation>();
    ASSERT_EQ(background->Start(StyleObject(), ChunkSource::Split(second, 4).Get(), sink.Get(),
                                progress.Get(), errors.Get(),
                                static_cast<IStringArrayTranslationContext*>(start_context.Get())),
              S_OK);
    ASSERT_TRUE(progress->WaitDone());
    EXPECT_EQ(sink->text(), u"學校</LI><LI><EM>東京</EM></LI></UL></BODY></HTML>");
    EXPECT_TRUE(errors->reports().empty());
  }
  CoUninitialize();
  EXPECT_EQ(ContextAfter(second, context), std::vector<std::u16string>{});
  // A piece that ends inside the context closes nothing.
  EXPECT_EQ(TranslatePlain(u"学校 ", context), u"學校 ");
  // The end of the LI of the context also ends an EM opened inside it, so
  // the word after it is no longer emphasised; without the context the end
  // tag matches nothing and the EM runs on.
  const std::u16string inner = u"<EM>学校</LI>東京";
  // The EM the input left open is not closed by a made-up end tag.
  EXPECT_EQ(TranslatePlain(inner, context), u"<EM>學校</LI>東京");
  EXPECT_EQ(ContextAfter(inner, context),
            (std::vector<std::u16string>{u"<HTML>", u"<BODY>", u"<UL>", u""}));
  EXPECT_EQ(ContextAfter(inner), (std::vector<std::u16string>{u"<EM>", u""}));
}

// A start context that cannot be read is as none: the text is translated
// without context strings, and nothing is reported.
TEST_F(MarkupRoadTest, AStartContextThatCannotBeReadIsIgnored) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    const auto start_context = MakeComObject<testing::UnreadableContext>(E_ACCESSDENIED);
    const auto sink = MakeComObject<PlainRecordingSink>();
    const auto progress = MakeComObject<RecordingProgress>();
    const auto errors = MakeComObject<RecordingErrorSink>();
    const auto background = MakeComObject<BackgroundTranslation>();
    ASSERT_EQ(background->Start(StyleObject(), ChunkSource::Split(u"<P>私たちの学校</P>", 4).Get(),
                                sink.Get(), progress.Get(), errors.Get(),
                                static_cast<IStringArrayTranslationContext*>(start_context.Get())),
              S_OK);
    ASSERT_TRUE(progress->WaitDone());
    EXPECT_EQ(sink->text(), u"<P>我們的學校</P>");
    EXPECT_TRUE(errors->reports().empty());
  }
  CoUninitialize();
}

TEST_F(MarkupRoadTest, InlineMarkupSurroundsItsTranslatedWord) {
  EXPECT_EQ(TranslatePlain(u"<P>私たちの<EM>学校</EM>\n</P>"), u"<P>我們的<EM>學校</EM>\n</P>");
}

// The engine reorders the words of Japanese sentences: inline markup follows
// the words its source tokens carried, and text from outside an element that
// the engine writes among the element's words stays outside it.
TEST_F(MarkupRoadTest, InlineMarkupFollowsItsWordWhenTheEngineReordersWords) {
  const struct {
    const char* what;
    std::u16string_view input;
    std::u16string_view output;
  } cases[] = {
      // The verb comes before its object; the emphasis stays with the object.
      {"an object in emphasis", u"<p><em>日本語</em>を勉強します。</p>", u"<p>學習<em>日語</em>。</p>"},
      // "see" joins the object, which comes after the verb: the link is
      // rebuilt around each part of its words, and "see" stays outside it.
      {"Latin text before a link", u"<p>see <a><span>パッケージをアップロードする</span></a>.</p>",
       u"<p><a><span>アップロード做</span></a>see <a><span>パッケージ</span></a>.</p>"},
      // 在 (from で in EM) comes before its noun phrase, which stood outside.
      {"a particle in emphasis", u"<p>Apache のソースツリーの<em>外で</em> DSO を作る。</p>",
       u"<p><em>在</em>Apache 的酱汁ツリー的<em>外面</em> 做DSO 。</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToUtf8(TranslatePlain(c.input)), ToUtf8(c.output));
  }
}

TEST_F(MarkupRoadTest, SentencesFromTheSourceAreTakenAsTheyCome) {
  std::vector<chain::testing::SentenceSource::Sentence> sentences(2);
  sentences[0].text = u"<P>私たちの";
  sentences[1].text = u"<EM>学校</EM></P>";
  const auto sink = MakeComObject<FancyRecordingSink>();
  CxXSGMLTranslationChainHelper helper(
      MakeComObject<chain::testing::SentenceSource>(std::move(sentences)).Get(), StyleObject(),
      static_cast<IFancyTranslationSink*>(sink.Get()), nullptr, {}, nullptr);
  helper.Run();
  std::vector<std::u16string> texts;
  std::vector<LONG> consumed;
  for (const testing::WrittenSentence& sentence : sink->written()) {
    texts.push_back(sentence.text);
    consumed.push_back(sentence.consumed);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"<P>我們的", u"<EM>學校</EM></P>"}));
  EXPECT_EQ(consumed, (std::vector<LONG>{7, 15}));
}

TEST_F(MarkupRoadTest, CodeScriptsAndReferencesAreLeftAsTheyStand) {
  const std::u16string output = TranslatePlain(
      u"<P>学校 &amp; <CODE>学校 &amp; x</CODE></P><SCRIPT>if (a &lt; 学校) go();</SCRIPT>");
  EXPECT_EQ(output,
            u"<P>學校 &amp; <CODE>学校 &amp; x</CODE></P><SCRIPT>if (a &lt; 学校) go();</SCRIPT>");
}

TEST_F(MarkupRoadTest, APreservedReferenceComesOutOnce) {
  const struct {
    std::u16string_view input;
    std::u16string_view output;
  } cases[] = {
      {u"<P>私たちの&nbsp;学校</P>", u"<P>我們的&nbsp;學校</P>"},
      {u"<TABLE><TR><TD>&nbsp;</TD><TD>東京&nbsp;</TD></TR></TABLE>",
       u"<TABLE><TR><TD>&nbsp;</TD><TD>東京&nbsp;</TD></TR></TABLE>"},
      {u"<P>a&nbsp;&nbsp;<EM>大学</EM></P>", u"<P>a&nbsp;&nbsp;<EM>大學</EM></P>"},
      {u"東京&nbsp;", u"東京&nbsp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.input));
    EXPECT_EQ(TranslatePlain(c.input), c.output);
  }
}

TEST_F(MarkupRoadTest, XmlStyleEmptyElementsStayEmpty) {
  // An anchor written "<a id=.../>" and a script that loads its code close
  // themselves: nothing after them is taken into them.
  EXPECT_EQ(
      TranslatePlain(u"<P><a id=\"top\"/>私たちの学校。</P><script src=\"a.js\"/><P>東京</P>"),
      u"<P><a id=\"top\"/>我們的學校。</P><script src=\"a.js\"/><P>東京</P>");
}

TEST_F(MarkupRoadTest, BaseIsInsertedWhenTheStyleNamesABaseURL) {
  style_->values[u"HTMLBaseURL"] = u"https://example.org/a?b=1&c=\"2\"";
  EXPECT_EQ(TranslatePlain(u"<HTML><HEAD><TITLE>学校</TITLE></HEAD><BODY>東京</BODY></HTML>"),
            u"<HTML><HEAD>\n<BASE href=\"https://example.org/a?b=1&amp;c=&quot;2&quot;\">\n"
            u"<TITLE>學校</TITLE></HEAD><BODY>東京</BODY></HTML>");
  style_->values[u"HTML"] = u"0";
  style_->values[u"SGML"] = u"1";
  style_->values[u"SGMLPublicDocTypeID"] = u"-//Nobody//DTD None//EN";
  // No scheme for that document type: the chain runs without one, and no
  // base is inserted for SGML.
  EXPECT_EQ(TranslatePlain(u"<doc>東京</doc>"), u"<doc>東京</doc>");
}

TEST_F(MarkupRoadTest, AnSgmlStyleFindsItsSchemeThroughTheCatalog) {
  // A scheme for the document type, named in the user's SGML catalog: its
  // LITERAL is left untranslated and its PROGRAMLISTING is atomic.
  const fs::path scheme = fs::temp_directory_path() / "article.scheme";
  std::ofstream(scheme, std::ios::binary)
      << "<TAG name=SECT1 breaking>\n<TAG name=PARA breaking>\n"
         "<TAG name=PROGRAMLISTING treatasempty breaking>\n<TAG name=LITERAL donttranslate>\n";
  constexpr char16_t kCatalog[] = u"Software\\Halvorn_Corp\\PellamV21\\SGMLCatalog";
  auto catalog = RegKey::Create(HKEY_CURRENT_USER, kCatalog);
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog->WriteString(u"DocTypes0", u"-//Pellam//DTD Article//EN"), ERROR_SUCCESS);
  ASSERT_EQ(catalog->WriteString(u"FilePath0", scheme.u16string()), ERROR_SUCCESS);

  style_->values[u"HTML"] = u"0";
  style_->values[u"SGML"] = u"1";
  const std::u16string text =
      u"<sect1><para>私たちの学校。<literal>学校</literal></para>"
      u"<programlisting>学校</programlisting></sect1>";
  struct Case {
    const char16_t* doc_type;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"-//Pellam//DTD Article//EN",
       u"<sect1><para>我們的學校。<literal>学校</literal></para>"
       u"<programlisting>学校</programlisting></sect1>"},
      {u"-//Pellam//DTD Other//EN",  // not in the catalog: no scheme, everything is text
       u"<sect1><para>我們的學校。<literal>學校</literal></para>"
       u"<programlisting>學校</programlisting></sect1>"},
  };
  for (const Case& c : cases) {
    style_->values[u"SGMLPublicDocTypeID"] = c.doc_type;
    EXPECT_EQ(TranslatePlain(text), c.expected) << ToUtf8(c.doc_type);
  }
  RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp");
}

TEST_F(MarkupRoadTest, FancySinkRangesPointAtTheirWordsInCrLfText) {
  const std::u16string input = u"<P>私たちの\n<EM>学校</EM>。</P>\n";
  const auto sink = MakeComObject<FancyRecordingSink>();
  Translate(input, static_cast<IFancyTranslationSink*>(sink.Get()));
  LONG consumed = 0;
  std::u16string output;
  bool saw_word = false;
  for (const testing::WrittenSentence& sentence : sink->written()) {
    ASSERT_NE(sentence.consumed, -1) << "only WriteSentence is used";
    const std::u16string_view source = std::u16string_view(input).substr(
        static_cast<std::size_t>(consumed), static_cast<std::size_t>(sentence.consumed));
    for (const WordAlignment& word : sentence.words) {
      ASSERT_EQ(word.source_ranges().size(), 1u);
      ASSERT_EQ(word.target_ranges().size(), 1u);
      const TextRange s = word.source_ranges()[0];
      const TextRange t = word.target_ranges()[0];
      const std::u16string_view from = source.substr(s.start, s.length);
      const std::u16string_view to = std::u16string_view(sentence.text).substr(t.start, t.length);
      if (from == u"学校") {
        EXPECT_EQ(to, u"學校");
        saw_word = true;
      }
      EXPECT_EQ(from.find(u'<'), std::u16string_view::npos) << "no markup inside a word";
    }
    consumed += sentence.consumed;
    output += sentence.text;
  }
  EXPECT_TRUE(saw_word);
  EXPECT_EQ(consumed, static_cast<LONG>(input.size())) << "the sentences cover the input";
  EXPECT_EQ(output.find(u"\n"), output.find(u"\r\n") + 1) << "line breaks come as CR LF";
}

TEST_F(MarkupRoadTest, TerminateDuringARunReportsTheCancelThenDone) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    const auto source = MakeComObject<GatedSource>(u"<P>私たちの学校。</P>\n");
    const auto sink = MakeComObject<PlainRecordingSink>();
    const auto progress = MakeComObject<RecordingProgress>(0.0f);
    const auto errors = MakeComObject<RecordingErrorSink>();
    const auto background = MakeComObject<BackgroundTranslation>();
    ASSERT_EQ(background->Start(StyleObject(), source.Get(), sink.Get(), progress.Get(),
                                errors.Get(), nullptr),
              S_OK);
    source->Allow(3);
    source->WaitForReads(4);  // the worker waits for more text
    EXPECT_EQ(background->Terminate(), S_OK);
    source->Allow(1000);
    ASSERT_TRUE(progress->WaitDone());
    const auto reports = errors->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].severity, 2);
    EXPECT_EQ(reports[0].code, 7);
    EXPECT_EQ(progress->events().back(), u"done 1");
    EXPECT_EQ(progress->done(), 1);
    // The job's count belongs to the plain loop; the progress object heard
    // of the markup run.
    INT consumed = -1;
    EXPECT_EQ(background->get_Progress(&consumed), S_OK);
    EXPECT_EQ(consumed, 0);
  }
  CoUninitialize();
}

TEST_F(MarkupRoadTest, StartTranslatesAnHtmlStyleOnTheWorker) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    const std::u16string text = u"<P>私たちの<EM>学校</EM>。</P>\r\n";
    const auto sink = MakeComObject<PlainRecordingSink>();
    const auto progress = MakeComObject<RecordingProgress>(0.0f);
    const auto errors = MakeComObject<RecordingErrorSink>();
    const auto background = MakeComObject<BackgroundTranslation>();
    ASSERT_EQ(background->Start(StyleObject(), ChunkSource::Split(text, 4).Get(), sink.Get(),
                                progress.Get(), errors.Get(), nullptr),
              S_OK);
    ASSERT_TRUE(progress->WaitDone());
    // The full stop, which the engine passes through, is a word of its own
    // and stays outside EM as in the source.
    EXPECT_EQ(sink->text(), u"<P>我們的<EM>學校</EM>。</P>\n");
    EXPECT_TRUE(errors->reports().empty());
    ASSERT_FALSE(progress->notes().empty());
    EXPECT_EQ(progress->notes().back(), static_cast<INT>(text.size()));
    INT consumed = -1;
    EXPECT_EQ(background->get_Progress(&consumed), S_OK);
    EXPECT_EQ(consumed, 0) << "the count is the plain loop's";
  }
  CoUninitialize();
}

}  // namespace
}  // namespace pellam::engine
