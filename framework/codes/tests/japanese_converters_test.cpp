/*
 * Runs both converters and the CharsetMapper2SJIS stream on intact and damaged Japanese text and
 * compares the bytes that come out. The converter tests feed each case twice, in one piece and
 * byte by byte, which takes different paths through Convert but has to give the same result. The
 * mapper tests follow a stream through Write, detection, Read and EndOfInput and check what can be
 * read at each point. The last test goes on to UTF-16 with DecodeJapanese.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framework/codes/charset_mapper_2sjis.h"
#include "framework/codes/euc_to_shift_jis_convertor.h"
#include "framework/codes/seven_to_shift_jis_convertor.h"

namespace pellam::framework {
namespace {

struct ConvertCase {
  std::string_view in, out, what;
};

template <typename Convertor>
std::string ConvertWhole(std::string_view in) {
  Convertor convertor;
  // Output is never longer than input, so after Convert at least kMaxCarry bytes are left, the
  // room Finish needs.
  std::string out(in.size() + RealCodeTypeConvertor::kMaxCarry, '\0');
  std::size_t written = convertor.Convert(out.data(), in.data(), in.size());
  written += convertor.Finish(out.data() + written);
  out.resize(written);
  return out;
}

// The same text fed one byte at a time: the state must carry over.
template <typename Convertor>
std::string ConvertByteByByte(std::string_view in) {
  Convertor convertor;
  std::string out;
  for (const char c : in) {
    // Room for one byte and the carry: after 8F B0, the byte x makes Convert write 81 AC 78, which
    // fills all three.
    char piece[1 + RealCodeTypeConvertor::kMaxCarry];
    out.append(piece, convertor.Convert(piece, &c, 1));
  }
  char rest[RealCodeTypeConvertor::kMaxCarry];
  out.append(rest, convertor.Finish(rest));
  return out;
}

// One expected output serves both feeds, so state lost between calls shows up as a failure of the
// second check alone.
template <typename Convertor>
void CheckCases(std::initializer_list<ConvertCase> cases) {
  for (const ConvertCase& c : cases) {
    EXPECT_EQ(ConvertWhole<Convertor>(c.in), c.out) << c.what;
    EXPECT_EQ(ConvertByteByByte<Convertor>(c.in), c.out) << c.what << " (byte by byte)";
  }
}

// Fed byte by byte, the fast kanji run never applies, since it needs two bytes, and pairs go
// through first_byte_ instead. In the pair cut by a line break, 30 is held, CR is not graphic, so
// 30 is written as it is and CR ends kanji mode.
TEST(SevenToShiftJISConvertorTest, ConvertsJisTextAndItsDamagedForms) {
  CheckCases<SevenToShiftJISConvertor>({
      {"\x1B$B0!\x1B(B", "\x88\x9F", "ESC $ B kanji, back to ASCII"},
      {"\x1B$@0!", "\x88\x9F", "ESC $ @"},
      {"\x1B$B$\"0\"", "\x82\xA0\x88\xA0", "hiragana a, then a second pair"},
      {"\x1B$B0!\r\n0!", "\x88\x9F\r\n0!", "a line break returns to single bytes"},
      {"a\x1B(Jb", "ab", "ESC ( J is single-byte text"},
      {"\x1B$(D0!\x1B(Bx",
       "\x81\xAC"
       "x",
       "JIS X 0212 becomes the geta mark, never a pair"},
      {"\x1B$(Q0!", "\x88\x9F", "ESC $ ( Q is read as JIS X 0208"},
      {"\x1B(I1_\x1B(Bx", "\xB1\xDFx", "half-width katakana after ESC ( I"},
      {"\x0E"
       "1\x0F"
       "1",
       "\xB1"
       "1",
       "shift-out katakana until shift-in"},
      {"\x1BK0!\x1BHx", "\x88\x9Fx", "ESC K kanji in, ESC H kanji out"},
      {"\x1B$B0\r\nx", "0\r\nx", "a pair cut by a line break keeps its byte"},
      {"\x1B$B0!\x1B", "\x88\x9F", "an escape at the very end is held"},
      {"a\x1Bzb", "ab", "an unknown escape is dropped"},
      {"\x1B$B \t0!", " \t\x88\x9F", "spaces and tabs between pairs pass"},
      {"\x1B$B0!0",
       "\x88\x9F"
       "0",
       "a pair cut off at the end keeps its byte"},
      {"x\x1B$", "x", "an escape cut off at the end is dropped"},
  });
}

// 8F 8E B1 shows a byte being read afresh: 8F is copied, 8E then starts a character of its own,
// and B1 comes out as katakana.
TEST(EUCToShiftJISConvertorTest, ConvertsEucTextAndItsDamagedForms) {
  CheckCases<EUCToShiftJISConvertor>({
      {"\xB0\xA1", "\x88\x9F", "JIS X 0208 kanji"},
      {"a\xA4\xA2z", "a\x82\xA0z", "hiragana between ASCII"},
      {"\x8E\xB1", "\xB1", "single-shift 2 katakana"},
      {"\x8E\x41", "\x8E\x41", "single-shift 2 before a non-katakana byte"},
      {"\x8F\xB0\xA1x", "\x81\xACx", "JIS X 0212 becomes the geta mark"},
      {"\x8F\xB0x", "\x81\xACx", "JIS X 0212 cut short"},
      {"\x8Fx", "\x8Fx", "single-shift 3 before ASCII"},
      {"\x8F\x8E\xB1", "\x8F\xB1", "single-shift 3 before single-shift 2"},
      {"\xB0x", "\xB0x", "lead byte before ASCII is copied"},
      {"\xFF\x80", "\xFF\x80", "bytes of no EUC character are copied"},
      {"\xB0\xA1\xB0", "\x88\x9F\xB0", "a lead byte at the end is kept"},
      {"\x8E", "\x8E", "single-shift 2 at the end is kept"},
      {"\x8F", "\x8F", "single-shift 3 at the end is kept"},
      {"\x8F\xB0", "\x81\xAC", "JIS X 0212 cut off at the end"},
  });
}

// Takes only what the mapper has released; text held back stays in it.
std::string ReadAll(CharsetMapper2SJIS& mapper) {
  std::string out(mapper.GetAvailableLength(), '\0');
  out.resize(mapper.Read(out.data(), out.size()));
  return out;
}

// B0 A1 takes the detector to kAfterKana and back to kStart, so nothing is decided and the two
// bytes wait, while abc was readable at once. The end of input releases them unconverted.
TEST(CharsetMapper2SJISTest, UndecidedTextIsHeldBackUntilTheEnd) {
  CharsetMapper2SJIS mapper;
  mapper.Write("abc");
  EXPECT_EQ(mapper.GetAvailableLength(), 3u);
  mapper.Write("\xB0\xA1");  // reads as EUC-JP and Shift-JIS alike
  EXPECT_EQ(mapper.GetAvailableLength(), 3u);
  EXPECT_EQ(mapper.code_type(), JapaneseCodeType::kUndecided);
  EXPECT_FALSE(mapper.IsExhausted());
  mapper.EndOfInput();
  EXPECT_EQ(mapper.GetAvailableLength(), 5u);
  char two[2];
  ASSERT_EQ(mapper.Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "ab");
  EXPECT_EQ(ReadAll(mapper), "c\xB0\xA1");
  EXPECT_TRUE(mapper.IsExhausted());
}

// In the third and fourth rows the escape sequence is split between the writes, so the bytes held
// from the first have to reach the converter together with the second. B0 F1 decides kEucJp
// because F1 follows a byte in A1-DF.
TEST(CharsetMapper2SJISTest, DecidesFromTheStreamAndConvertsOnlyWhatNeedsIt) {
  struct Case {
    std::string_view first, second, out;
    JapaneseCodeType type;
  } cases[] = {
      {"abc", "\xB0\xF1", "abc\x88\xEF", JapaneseCodeType::kEucJp},
      {"abc", "\x82\xA0\xB0\xA1", "abc\x82\xA0\xB0\xA1", JapaneseCodeType::kShiftJis},
      {"a\x1B", "$B0!\x1B(Bz", "a\x88\x9Fz", JapaneseCodeType::kJis0208},
      {"\x1B$", "@0!", "\x88\x9F", JapaneseCodeType::kIso2022Jp},
      {"\x1BK0", "!\x1BHz", "\x88\x9Fz", JapaneseCodeType::kJisKanjiIn},
  };
  for (const Case& c : cases) {
    CharsetMapper2SJIS mapper;
    mapper.Write(c.first);
    mapper.Write(c.second);
    EXPECT_EQ(mapper.code_type(), c.type) << c.out;
    EXPECT_EQ(ReadAll(mapper), c.out);
  }
}

TEST(CharsetMapper2SJISTest, LaterWritesContinueTheConversion) {
  CharsetMapper2SJIS mapper;
  mapper.Write("x\xB0\xF1");
  EXPECT_EQ(ReadAll(mapper), "x\x88\xEF");
  mapper.Write("\xB0");  // a pair split between two writes
  EXPECT_EQ(mapper.GetAvailableLength(), 0u);
  mapper.Write("\xA1\x8E\xB1");
  EXPECT_EQ(ReadAll(mapper), "\x88\x9F\xB1");
  mapper.Write("\x8F\xB0");  // one write can complete what two began
  // One byte in, two bytes out: A1 completes the held 8F B0, and the character becomes 〓.
  mapper.Write("\xA1");
  EXPECT_EQ(ReadAll(mapper), "\x81\xAC");
  mapper.Write("\xB0");
  // The held B0 still counts as text to come; EndOfInput makes it readable as it is.
  EXPECT_FALSE(mapper.IsExhausted());
  mapper.EndOfInput();
  EXPECT_EQ(ReadAll(mapper), "\xB0");
  EXPECT_TRUE(mapper.IsExhausted());
}

// The code page takes the place of detection: B0 A1, which the detector cannot settle, is
// converted for 51932 and left alone for 932.
TEST(CharsetMapper2SJISTest, SetTextConvertsByCodePage) {
  struct Case {
    std::string_view in;
    UINT code_page;
    std::string_view out;
  } cases[] = {
      {"\xB0\xA1", 51932, "\x88\x9F"},
      {"\x1B$B0!\x1B(B", 50220, "\x88\x9F"},
      {"\xB0\xA1", 932, "\xB0\xA1"},
      {"\xB0\xA1\xB0", 51932, "\x88\x9F\xB0"},  // cut off: nothing lost
  };
  for (const Case& c : cases) {
    CharsetMapper2SJIS mapper;
    mapper.SetText(c.in, c.code_page);
    mapper.EndOfInput();
    EXPECT_EQ(ReadAll(mapper), c.out) << c.code_page;
  }
}

// The geta mark survives the second step: 8F B0 A1 becomes 81 AC in Shift-JIS, and that decodes to
// U+3013.
TEST(CharsetMapper2SJISTest, DecodeJapaneseGivesUnicode) {
  EXPECT_EQ(DecodeJapanese("\xB0\xA1", 51932), u"\u4E9C");
  EXPECT_EQ(DecodeJapanese("\x1B$B0!$\"\x1B(B!", 50220), u"\u4E9C\u3042!");
  EXPECT_EQ(DecodeJapanese("\x8F\xB0\xA1", 51932), u"\u3013");
  EXPECT_EQ(DecodeJapanese("\x88\x9F", 932), u"\u4E9C");
  EXPECT_EQ(DecodeJapanese("", 51932), u"");
}

}  // namespace
}  // namespace pellam::framework
