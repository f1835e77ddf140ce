/*
 * Checks CodePage, which converts between the bytes of a numbered code page and UTF-16, against
 * literal byte strings. A page is looked up by number, then Decode and Encode run on it with a
 * policy that either refuses or replaces what cannot be converted; a refusal comes back as an
 * empty optional. Round trips use the refusing policy, so a silent substitution cannot pass. The
 * replacing tests pin down which character is written and how much input it stands for.
 */
#include "platform/text/code_page.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pellam {
namespace {

// Takes supported numbers only; tests that expect a missing page call CodePage::Find themselves.
const CodePage& Page(UINT number) {
  const CodePage* page = CodePage::Find(number);
  EXPECT_NE(page, nullptr) << number;
  return *page;
}

// A failed conversion yields "<failed>", which matches no expected byte string, so the caller's
// comparison fails too and its loop goes on to the next page. The used_default flag is dropped
// here; tests that need it call Encode directly.
std::string EncodeOrDie(UINT number, std::u16string_view text,
                        const CodePage::EncodeOptions& options = {}) {
  auto encoded = Page(number).Encode(text, options);
  EXPECT_TRUE(encoded) << number;
  return encoded ? encoded->bytes : std::string("<failed>");
}

TEST(CodePageTest, FindsSupportedPagesOnly) {
  EXPECT_EQ(Page(0).number(), 65001u);  // the ANSI code page
  EXPECT_TRUE(Page(1200).is_utf16());
  EXPECT_FALSE(Page(932).is_utf16());
  for (UINT unsupported : {1u, 437u, 54936u, 12000u})
    EXPECT_EQ(CodePage::Find(unsupported), nullptr) << unsupported;
}

TEST(CodePageTest, KnowsLeadBytes) {
  // The false rows sit just outside the lead ranges: in 932, 0xA1 is a single-byte half-width
  // character and 0xFD lies past the last lead byte. In 51932, 0x8E leads a two-byte half-width
  // katakana, but 0x8F is no lead because three-byte sequences are not read. UTF-8 has no lead
  // bytes in this sense, although 0xE6 starts a longer sequence.
  struct Case {
    UINT page;
    unsigned char byte;
    bool lead;
  } cases[] = {{932, 0x81, true},   {932, 0x9F, true},   {932, 0xA1, false},   {932, 0xE0, true},
               {932, 0xFD, false},  {936, 0x81, true},   {936, 0x80, false},   {949, 0xB0, true},
               {950, 0xA4, true},   {51932, 0x8E, true}, {51932, 0x8F, false}, {1252, 0x81, false},
               {65001, 0xE6, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Page(c.page).IsLeadByte(c.byte), c.lead) << c.page << " " << int{c.byte};
}

TEST(CodePageTest, RoundTripsTextOfEachScript) {
  // The ISO-2022-JP bytes are the EUC-JP ones with the high bits cleared, between escapes: 日 is C6
  // FC in 51932 and 46 7C, or "F|", after ESC $ B. The UTF-16 rows give a length because their
  // zero bytes would otherwise end the string.
  struct Case {
    UINT page;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {932, u"日本語ｶﾅ", "\x93\xFA\x96\x7B\x8C\xEA\xB6\xC5"},
      {51932, u"日本ｶ", "\xC6\xFC\xCB\xDC\x8E\xB6"},
      {20932, u"日本", "\xC6\xFC\xCB\xDC"},
      {20932, u"丂", "\xB0\x21"},  // JIS X 0212 0x3021: lead, trail without its high bit
      {936, u"中文", "\xD6\xD0\xCE\xC4"},
      {950, u"中文", "\xA4\xA4\xA4\xE5"},
      {949, u"한국어", "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {1252, u"café €", "caf\xE9 \x80"},
      {1251, u"Мир", "\xCC\xE8\xF0"},
      {874, u"ไทย", "\xE4\xB7\xC2"},
      {65001, u"日本", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {1200, u"a日", std::string("a\0\xE5\x65", 4)},
      {1201, u"a日", std::string("\0a\x65\xE5", 4)},
      {50220, u"a日本b", "a\x1B$BF|K\\\x1B(Bb"},
      {50221, u"日本", "\x1B$BF|K\\\x1B(B"},
  };
  for (const Case& c : cases) {
    // With best fit off and refusal on, a character the page lacks gives no result instead of a
    // lookalike.
    const CodePage::EncodeOptions exact{.best_fit = false, .policy = BadUnits::kRefuse};
    EXPECT_EQ(EncodeOrDie(c.page, c.text, exact), c.bytes) << c.page;
    EXPECT_EQ(Page(c.page).Decode(c.bytes, BadUnits::kRefuse), c.text) << c.page;
  }
}

// Every code page the suite names (the batch translator's charsets, the
// languages' pages and the framework's list) decodes text an independent
// encoder wrote and takes it back; the pages without state write the same
// bytes again. NUL bytes are characters in every one.
TEST(CodePageTest, EveryCodePageTheSuiteNamesDecodesAndEncodes) {
  struct Case {
    UINT page;
    std::u16string text;
    std::string bytes;
    bool stateful = false;  // its encoder may choose other escapes or shifts
  } cases[] = {
      {708, u"سلام", "\xD3\xE4\xC7\xE5"},
      {720, u"éâءآأ", "\x82\x83\x98\x99\x9A"},
      {852, u"čeština", "\x9F\x65\xE7tina"},
      {862, u"שלום", "\x99\x8C\x85\x8D"},
      {866, u"Мир", "\x8C\xA8\xE0"},
      {874, u"ไทย", "\xE4\xB7\xC2"},
      {932, u"日本ｶ", "\x93\xFA\x96\x7B\xB6"},
      {936, u"中文", "\xD6\xD0\xCE\xC4"},
      {949, u"한국어", "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {950, u"中文", "\xA4\xA4\xA4\xE5"},
      {1200, u"a日", std::string("a\0\xE5\x65", 4)},
      {1201, u"a日", std::string("\0a\x65\xE5", 4)},
      {1250, u"Łódź", "\xA3\xF3\x64\x9F"},
      {1251, u"Мир", "\xCC\xE8\xF0"},
      {1252, u"café €", "caf\xE9 \x80"},
      {1253, u"Ελλάδα", "\xC5\xEB\xEB\xDC\xE4\xE1"},
      {1254, u"Türkçe ğ", "T\xFCrk\xE7\x65 \xF0"},
      {1255, u"שלום", "\xF9\xEC\xE5\xED"},
      {1256, u"سلام", "\xD3\xE1\xC7\xE3"},
      {1257, u"Ąžuolas", "\xC0\xFEuolas"},
      {1258, u"Đông", "\xD0\xF4ng"},
      {1361, u"한국어\\", "\xD0\x65\x8A\x82\xB4\xE1\\"},
      {20866, u"Привет", "\xF0\xD2\xC9\xD7\xC5\xD4"},
      {21866, u"Україна", "\xF5\xCB\xD2\xC1\xA7\xCE\xC1"},
      {20932, u"日本", "\xC6\xFC\xCB\xDC"},
      {28592, u"Łódź", "\xA3\xF3\x64\xBC"},
      {28593, u"Ħamrun", "\xA1\x61mrun"},
      {28594, u"Ąžuolas", "\xA1\xBEuolas"},
      {28595, u"Мир", "\xBC\xD8\xE0"},
      {28596, u"سلام", "\xD3\xE4\xC7\xE5"},
      {28597, u"Ελλάδα", "\xC5\xEB\xEB\xDC\xE4\xE1"},
      {28598, u"שלום", "\xF9\xEC\xE5\xED"},
      {28599, u"Türkçe ğ", "T\xFCrk\xE7\x65 \xF0"},
      {50220, u"日本", "\x1B$BF|K\\\x1B(B"},
      {50221, u"日本", "\x1B$BF|K\\\x1B(B"},
      {50222, u"日本", "\x1B$BF|K\\\x1B(B"},
      {50225, u"한국어", "\x1B$)C\x0EGQ19>n\x0F", true},
      {51932, u"日本ｶ", "\xC6\xFC\xCB\xDC\x8E\xB6"},
      {52936, u"中文", "~{VPND~}", true},
      {65000, u"日本 a+b", "+ZeVnLA- a+-b", true},
      {65001, u"日本", "\xE6\x97\xA5\xE6\x9C\xAC"},
  };
  const CodePage::EncodeOptions exact{.best_fit = false, .policy = BadUnits::kRefuse};
  for (const Case& c : cases) {
    // ASSERT_NE ends the test on a missing page, before the pointer is used.
    const CodePage* page = CodePage::Find(c.page);
    ASSERT_NE(page, nullptr) << c.page;
    EXPECT_EQ(page->Decode(c.bytes, BadUnits::kRefuse), c.text) << c.page;
    const auto encoded = page->Encode(c.text, exact);
    ASSERT_TRUE(encoded) << c.page;
    // A stateful encoder may place its shifts differently and still be right, so its output is
    // judged only by decoding it again, on the next line.
    if (!c.stateful) EXPECT_EQ(encoded->bytes, c.bytes) << c.page;
    EXPECT_EQ(page->Decode(encoded->bytes, BadUnits::kRefuse), c.text) << c.page;
    // A NUL in the middle is a character both ways.
    const std::u16string with_nul = c.text + u'\0' + c.text;
    // The text is repeated after the NUL, so a conversion that stopped there would lose the second
    // half and fail the comparison.
    const auto nul_encoded = page->Encode(with_nul, exact);
    ASSERT_TRUE(nul_encoded) << c.page;
    EXPECT_EQ(page->Decode(nul_encoded->bytes, BadUnits::kRefuse), with_nul) << c.page;
  }
}

TEST(CodePageTest, TheStatefulPagesReplaceOrRefuseWhatTheyCannotConvert) {
  // Bytes HZ cannot read, and a character it cannot write.
  const CodePage& hz = Page(52936);
  EXPECT_EQ(hz.Decode("~{\x01\x01~}", BadUnits::kRefuse), std::nullopt);
  // Only the last character is checked: the closing ~} must still take the decoder back to ASCII
  // after the bad pair, however many replacements that pair produced.
  const auto replaced = hz.Decode("~{\x01\x01~}a", BadUnits::kReplace);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->back(), u'a');
  const CodePage::EncodeOptions refuse{.best_fit = false, .policy = BadUnits::kRefuse};
  EXPECT_EQ(hz.Encode(u"a한", refuse), std::nullopt);
  const auto substituted = hz.Encode(u"a한", {});
  ASSERT_TRUE(substituted);
  EXPECT_TRUE(substituted->used_default);
  // The flag belongs to one call: the substitution just made on the same page must not show up
  // here.
  EXPECT_FALSE(hz.Encode(u"a", {})->used_default);
  // A page that keeps state has a converter and no table; a plain single-byte page such as 20866
  // has no converter.
  EXPECT_EQ(Page(65000).Table(), nullptr);
  EXPECT_NE(Page(65000).stateful_converter(), nullptr);
  EXPECT_EQ(Page(20866).stateful_converter(), nullptr);
}

TEST(CodePageTest, InvalidBytesBecomeTheDefaultCharacterOrFail) {
  // The replacement depends on the page: U+30FB for the Japanese ones, "?" for 936 and 949, U+FFFD
  // for the Unicode ones. How much it swallows depends on the second byte. In 932, 81 20 replaces
  // the lead alone and keeps the space, while 85 40 has a valid trail byte, so the unmapped pair
  // becomes one character.
  struct Case {
    UINT page;
    std::string bytes;
    std::u16string replaced;
  } cases[] = {
      {932, "a\x81", u"a\u30FB"},    // lead byte at the end
      {932, "\x81 b", u"\u30FB b"},  // lead byte before a non-trail byte
      {932, std::string("\x81\0", 2), std::u16string(u"\u30FB\0", 2)},  // NUL stays NUL
      {932, "\x85\x40z", u"\u30FBz"},  // unmapped pair: one character
      {936, "\x81", u"?"},
      {949, "\xC9\x41", u"?"},         // unmapped user-defined pair: the trail byte goes with it
      {20932, "\xF3\x21", u"\u30FB"},  // unmapped JIS X 0212 row
      {51932, "\x8F\xA1\xA1", u"\u30FB\u3000"},  // no three-byte sequences
      {65001, "\xE6\x97", u"\uFFFD"},
      {1200, "a", u"\uFFFD"},                         // odd byte
      {1200, std::string("\x00\xD8", 2), u"\uFFFD"},  // lone surrogate
      {50220, "\x1B$B\x30", u"\u30FB"},               // half a JIS pair
      {50220, "\x80", u"\u30FB"},                     // eight-bit byte
      {50220, "\x1B$Z", u"\u30FB$Z"},                 // unknown escape
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Page(c.page).Decode(c.bytes, BadUnits::kReplace), c.replaced) << c.page;
    // The same bytes must fail as a whole under refusal, even where part of them could be decoded.
    EXPECT_EQ(Page(c.page).Decode(c.bytes, BadUnits::kRefuse), std::nullopt) << c.page;
  }
}

TEST(CodePageTest, EncodingUsesBestFitThenTheDefaultCharacter) {
  // used_default reports that the default character was written, not that the text changed. Ā in
  // 1252 becomes "A" by best fit with the flag false; with best fit off it becomes "?" and the
  // flag is true. A default may be two bytes long in 932 and is then written whole.
  struct Case {
    UINT page;
    std::u16string text;
    CodePage::EncodeOptions options;
    std::string bytes;
    bool used_default;
  } cases[] = {
      {1252, u"Āé", {}, "A\xE9", false},
      {1252, u"Āé", {.best_fit = false}, "?\xE9", true},
      {1252, u"Ā", {.best_fit = false, .default_char = "*"}, "*", true},
      {1252, u"日", {}, "?", true},
      {932, u"¢", {}, "\x81\x91", false},         // best fit to the full-width form
      {932, u"é\u00B5", {}, "e\x83\xCA", false},  // decomposition: e, Greek mu
      {932, u"\u0100", {}, "?", true},            // 932 best-fits Latin-1 letters only
      {1252, u"\uFF21\u2153", {}, "A?", true},    // one base letter; 1/3 is three
      {1252, u"\u1E00", {}, "?", true},           // Latin Extended Additional: none
      {1252, u"\uFF1F", {}, "?", true},           // "?" is the default, never a best fit
      {1257, u"\u00C0", {}, "?", true},           // ICU's table only, as Windows
      {51932, u"é¢", {}, "e\xA1\xF1", false},
      {936, u"\u00B7", {}, "\xA1\xA4", false},  // best fit from ICU's table
      {932, u"Ω日", {.default_char = "\x81\x45"}, "\x83\xB6\x93\xFA", false},
      {932, u"\u0100", {.best_fit = false, .default_char = "\x81\x45"}, "\x81\x45", true},
      {50220, u"é", {}, "e", false},
      {50220, u"\u0100x", {.best_fit = false}, "?x", true},
  };
  for (const Case& c : cases) {
    auto encoded = Page(c.page).Encode(c.text, c.options);
    ASSERT_TRUE(encoded) << c.page;
    EXPECT_EQ(encoded->bytes, c.bytes) << c.page;
    EXPECT_EQ(encoded->used_default, c.used_default) << c.page;
  }
  // Refusal wins over the default character, both on a table page and on an ISO-2022 one.
  const CodePage::EncodeOptions refuse{.best_fit = false, .policy = BadUnits::kRefuse};
  EXPECT_EQ(Page(1252).Encode(u"Ā", refuse), std::nullopt);
  EXPECT_EQ(Page(50221).Encode(u"Ā", refuse), std::nullopt);
}

TEST(CodePageTest, SurrogatesAreOneCharacter) {
  // The pair is two UTF-16 units but one character, so a page without it writes one "?", not two.
  const std::u16string pair = u"a\U0001F600b";
  const std::u16string lone_high = std::u16string(u"a") + char16_t{0xD800} + u"b";
  const std::u16string lone_low = std::u16string(u"a") + char16_t{0xDC00};
  for (UINT page : {932u, 1252u, 936u, 50220u}) {
    EXPECT_EQ(EncodeOrDie(page, pair), "a?b") << page;
    EXPECT_EQ(EncodeOrDie(page, lone_high), "a?b") << page;
    EXPECT_EQ(EncodeOrDie(page, lone_low), "a?") << page;
  }
  EXPECT_EQ(EncodeOrDie(65001, pair),
            "a\xF0\x9F\x98\x80"
            "b");
  EXPECT_EQ(EncodeOrDie(65001, lone_high),
            "a\xEF\xBF\xBD"
            "b");
  // U+1F600 is the pair D83D DE00, written here high byte first: two bytes for each letter and
  // four for the pair make eight.
  EXPECT_EQ(EncodeOrDie(1201, pair), std::string("\0a\xD8\x3D\xDE\x00\0b", 8));
  EXPECT_EQ(EncodeOrDie(1200, lone_low), std::string("a\0\xFD\xFF", 4));
  const CodePage::EncodeOptions refuse{.policy = BadUnits::kRefuse};
  for (UINT page : {65001u, 1200u, 932u})
    EXPECT_EQ(Page(page).Encode(lone_high, refuse), std::nullopt);
}

TEST(CodePageTest, HalfWidthKatakanaPerIso2022Variant) {
  // Five units: two kana, each followed by its voicing mark, and a plain one. 50220 merges each
  // kana with its mark into one full-width character, giving three. The other two keep all five
  // and differ in how they switch: 50221 uses the escape ESC ( I, 50222 the shift bytes 0E and 0F.
  const std::u16string text = u"ｶﾞﾊﾟｱ";
  EXPECT_EQ(EncodeOrDie(50220, text), "\x1B$B%,%Q%\"\x1B(B");  // full-width ガパア
  EXPECT_EQ(EncodeOrDie(50221, text), "\x1B(I6^J_1\x1B(B");
  EXPECT_EQ(EncodeOrDie(50222, text),
            "\x0E"
            "6^J_1\x0F");
  // 50220 is left out because its merged full-width output cannot give the half-width text back.
  for (UINT page : {50221u, 50222u})
    EXPECT_EQ(Page(page).Decode(EncodeOrDie(page, text), BadUnits::kRefuse), text) << page;
  // Every variant reads every form.
  EXPECT_EQ(Page(50220).Decode("\x1B(I1\x1B(B\x0E"
                               "1\x0F",
                               BadUnits::kRefuse),
            u"ｱｱ");
}

TEST(CodePageTest, ThreadsShareOneTable) {
  // Sized before the threads start, so the references they capture stay valid and each thread
  // writes its own element without a lock.
  std::vector<std::u16string> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back(
        [&result] { result = *CodePage::Find(949)->Decode("\xC7\xD1", BadUnits::kRefuse); });
  // The results may be read only after the joins.
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_EQ(result, u"한");
}

}  // namespace
}  // namespace pellam
