/*
 * Checks that TextStreamDecoder gives the same text however a byte stream is cut into calls.
 * Decode appends to the caller's string and holds back bytes that do not yet form a character; a
 * call with the last argument true ends the stream and turns what is still held into a
 * replacement. The first bytes may be a byte order mark, which overrides the code page given to
 * the constructor and is left out of the text.
 */
#include "platform/text/text_stream_decoder.h"
#include "platform/testing/iconv_encode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pellam {
namespace {

using testing::IconvEncode;

// All of `bytes` through one decoder, `chunk` bytes at a time.
std::u16string DecodeInChunks(UINT code_page, std::string_view bytes, std::size_t chunk) {
  TextStreamDecoder decoder(code_page);
  std::u16string out;
  // substr shortens the last chunk when the size does not divide evenly.
  for (std::size_t i = 0; i < bytes.size(); i += chunk)
    decoder.Decode(bytes.substr(i, chunk), false, out);
  // The empty final call flushes what the decoder still holds.
  decoder.Decode({}, true, out);
  return out;
}

using namespace std::string_literals;

// The s suffix keeps the embedded NUL; without it the string would end at "ABC". The CR LF pairs
// and half-width kana give the chunk boundaries more to cut.
const std::u16string kJapanese = u"日本語のテキスト\r\nｶﾅと漢字 ABC\0x\r\n最後"s;
const std::u16string kSimplified = u"中文文本\r\n简体字 ABC\0y\r\n结束"s;
const std::u16string kTraditional = u"中文繁體字\r\n測試 ABC\0z\r\n結束"s;
const std::u16string kAll = u"日本語 中文 한국어 😀\r\n\0end"s;
const std::u16string kKorean = u"한국어 텍스트\r\nABC\0끝"s;
const std::u16string kRussian = u"Привет, мир\r\nABC\0конец"s;

// Every chunk size from 1 byte up puts each character (and each CR LF)
// across a boundary somewhere.
TEST(TextStreamDecoderTest, CharactersCutByChunkBoundariesStayWhole) {
  // ISO-2022-JP has its own text because the shared one contains half-width katakana, which that
  // encoding lacks. The rows with a mark start from 932 and must still come out as Unicode, with
  // the mark gone. In the HZ row, "~~" stands for one tilde.
  struct Case {
    const char* name;
    UINT code_page;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"Shift-JIS", 932, IconvEncode("CP932", kJapanese), kJapanese},
      {"EUC-JP", 51932, IconvEncode("EUC-JP", kJapanese), kJapanese},
      {"ISO-2022-JP", 50220, IconvEncode("ISO-2022-JP", u"前\r\n日本語のテキストABC漢字"),
       u"前\r\n日本語のテキストABC漢字"},
      {"GB2312", 936, IconvEncode("GB2312", kSimplified), kSimplified},
      {"Big5", 950, IconvEncode("BIG5", kTraditional), kTraditional},
      {"UTF-8", 65001, IconvEncode("UTF-8", kAll), kAll},
      {"UTF-8 with BOM", 932, IconvEncode("UTF-8", u"\uFEFF" + kAll), kAll},
      {"UTF-16LE", 1200, IconvEncode("UTF-16LE", kAll), kAll},
      {"UTF-16LE with BOM", 932, IconvEncode("UTF-16LE", u"\uFEFF" + kAll), kAll},
      {"UTF-16BE with BOM", 932, IconvEncode("UTF-16BE", u"\uFEFF" + kAll), kAll},
      {"UTF-16BE", 1201, IconvEncode("UTF-16BE", kAll), kAll},
      {"UTF-7", 65000, IconvEncode("UTF-7", kAll), kAll},
      {"ISO-2022-KR", 50225, IconvEncode("ISO-2022-KR", kKorean), kKorean},
      {"HZ", 52936, "~{VPND~}\r\nABC~~\0~{<rLeWV~}"s, u"中文\r\nABC~\0简体字"s},
      {"KOI8-R", 20866, IconvEncode("KOI8-R", kRussian), kRussian},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk = 1; chunk <= c.bytes.size(); ++chunk)
      ASSERT_EQ(DecodeInChunks(c.code_page, c.bytes, chunk), c.text)
          << c.name << ", chunk " << chunk;
  }
}

TEST(TextStreamDecoderTest, ByteOrderMarkNamesTheEncodingForTheWholeStream) {
  struct Case {
    std::string bytes;
    UINT code_page;
  } cases[] = {{"\xEF\xBB\xBF"
                "a",
                65001},
               {"\xFF\xFE"
                "a\0"s,
                1200},
               {"\xFE\xFF\0a"s, 1201},
               {"ab", 932}};
  for (const Case& c : cases) {
    TextStreamDecoder decoder(932);
    std::u16string out;
    // Fed singly, the bytes of a mark must be held until it is complete: three calls for UTF-8,
    // two for UTF-16.
    for (char byte : c.bytes) decoder.Decode(std::string_view(&byte, 1), false, out);
    decoder.Decode({}, true, out);
    EXPECT_EQ(decoder.code_page(), c.code_page);
    EXPECT_EQ(out.find(u'\uFEFF'), std::u16string::npos);
  }
  // Only the stream's first bytes are a mark; later ones are text.
  TextStreamDecoder decoder(65001);
  std::u16string out;
  decoder.Decode("a", false, out);
  decoder.Decode("\xEF\xBB\xBF", true, out);
  EXPECT_EQ(out, u"a\uFEFF");
}

TEST(TextStreamDecoderTest, EndOfStreamDecodesAnIncompleteCharacterAsDefault) {
  // The two UTF-16 rows differ in what is left over: half a unit, then a whole high surrogate
  // (D83D) whose partner does not come. Either gives one U+FFFD.
  struct Case {
    UINT code_page;
    std::string bytes;
    std::u16string text;
  } cases[] = {{932, "a\x93", u"a\u30FB"},
               {65001, "a\xE6\x97", u"a\uFFFD"},
               {1200, "a\0b"s, u"a\uFFFD"},
               {1200, "a\0\x3D\xD8"s, u"a\uFFFD"}};
  for (const Case& c : cases) {
    TextStreamDecoder decoder(c.code_page);
    std::u16string out;
    decoder.Decode(c.bytes, false, out);
    decoder.Decode({}, true, out);
    EXPECT_EQ(out, c.text) << c.code_page;
  }
}

TEST(TextStreamDecoderTest, LoneSurrogatesBecomeReplacementCharacters) {
  // The literal is split because a hex escape takes as many digits as follow, and the "def" after
  // D800 would be read as part of it.
  const std::u16string text =
      u"abc\xD800"
      u"defg\xDC00"
      u"hi😀jk";
  const std::u16string expected =
      u"abc\uFFFD"
      u"defg\uFFFD"
      u"hi😀jk";
  for (const char* charset : {"UTF-16LE", "UTF-16BE"}) {
    std::string bytes;
    for (char16_t u : text) {
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
      bytes += std::string(charset[6] == 'L' ? std::string{low, high} : std::string{high, low});
    }
    const UINT code_page = charset[6] == 'L' ? 1200 : 1201;
    // The sizes are even, so units stay whole. The emoji's halves meet at byte 24, a boundary for
    // chunks of 2, 6 and 8, so its high half must wait for the next call; 64 takes the 30 bytes at
    // once.
    for (std::size_t chunk : {2, 6, 8, 64})
      EXPECT_EQ(DecodeInChunks(code_page, bytes, chunk), expected) << charset << " " << chunk;
  }
}

TEST(TextStreamDecoderTest, RefusesAnUnsupportedCodePage) {
  EXPECT_THROW(TextStreamDecoder(437), std::invalid_argument);
}

}  // namespace
}  // namespace pellam
