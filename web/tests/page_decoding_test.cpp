// Reading a fetched page as text: the body's framing (lengths and chunks,
// whole or cut), the META element that names a charset, and the decoder in
// every charset a page names or shows, fed whole and one byte at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/app/app_exceptions.h"
#include "platform/testing/iconv_encode.h"
#include "platform/text/utf.h"
#include "web/http_message.h"
#include "web/meta_charset.h"
#include "web/page_body_reader.h"
#include "web/page_decoder.h"

namespace pellam::web {
namespace {

using pellam::testing::IconvEncode;

// A response head with the given header lines.
HttpMessage Head(const std::string& lines) {
  // Feeds HttpMessage::Read from a string in place of a socket. The "\r\n" added after `lines` is
  // the blank line that ends the head, so each header line passed in has to bring its own "\r\n".
  HttpMessage message;
  std::string text = "HTTP/1.1 200 OK\r\n" + lines + "\r\n";
  message.Read(
      [&](std::span<char> out) {
        // Hands out as much as fits and erases it, so that the next call goes on where this one
        // stopped. Once the text is used up the result is 0, the end of the input.
        const std::size_t n = std::min(out.size(), text.size());
        std::memcpy(out.data(), text.data(), n);
        text.erase(0, n);
        return n;
      },
      HttpMessage::Kind::kResponse);
  return message;
}

// A byte source over `bytes`, `step` bytes per read at most.
PageBodyReader::ByteSource Source(std::string bytes, std::size_t step) {
  // The position sits behind a shared pointer so that copies of the lambda advance together, and
  // so that the lambda can change it without being mutable.
  auto position = std::make_shared<std::size_t>(0);
  return [bytes = std::move(bytes), step, position](std::span<char> out) {
    // The smallest of room, step and rest: with 9 bytes, step 3 and position 8 this is 1, and on
    // the next call 0, which marks the end.
    const std::size_t n = std::min({out.size(), step, bytes.size() - *position});
    std::memcpy(out.data(), bytes.data() + *position, n);
    *position += n;
    return n;
  };
}

// Collects a body until Read returns 0. The 7-byte block is smaller than most bodies below, so
// they have to come out right over several calls.
std::string ReadAll(PageBodyReader& reader) {
  std::string body;
  char block[7];
  while (const std::size_t n = reader.Read(block)) body.append(block, n);
  return body;
}

TEST(PageBodyReaderTest, FollowsTheFramingWhateverTheReadSizes) {
  // In the chunk extension case "A;name=x" is a size of ten and "1 " a size of one, which makes 11
  // characters. The trailer line and the "after" behind it must stay out of the body.
  const struct {
    const char* name;
    std::string headers;
    std::string raw;
    std::string body;
  } cases[] = {
      {"to the end", "", "<p>all</p>", "<p>all</p>"},
      {"length", "Content-Length: 4\r\n", "abcdEXTRA", "abcd"},
      {"length 0", "Content-Length: 0\r\n", "ignored", ""},
      {"chunked", "Transfer-Encoding: chunked\r\n", "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n",
       "Wikipedia"},
      {"chunk extensions, upper-case hex, trailer", "Transfer-Encoding: gzip, Chunked\r\n",
       "A;name=x\r\n0123456789\r\n1 \r\n!\r\n0\r\nExpires: never\r\n\r\nafter", "0123456789!"},
      {"length ignored when chunked", "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n",
       "3\r\nabc\r\n0\r\n\r\n", "abc"},
  };
  for (const auto& c : cases) {
    // Step 1 splits every chunk size and line end, step 3 splits them at shifting places, and 1000
    // is more than any raw body here, so it sets no limit of its own.
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
      PageBodyReader reader(Source(c.raw, step), Head(c.headers));
      EXPECT_EQ(ReadAll(reader), c.body);
    }
  }
}

TEST(PageBodyReaderTest, RefusesABrokenOrCutChunkedBodyAfterItsGoodBytes) {
  const struct {
    const char* name;
    std::string raw;
    std::string before;  // what comes out before the failure
  } cases[] = {
      {"bad size", "4\r\nWiki\r\nzz\r\nmore", "Wiki"},
      {"cut inside a chunk", "8\r\nWiki", "Wiki"},
      {"no last chunk", "4\r\nWiki\r\n", "Wiki"},
      {"empty size", "\r\n\r\n", ""},
      {"endless size line", std::string(5000, '1'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageBodyReader reader(Source(c.raw, 2), Head("Transfer-Encoding: chunked\r\n"));
    // Declared outside EXPECT_THROW, so that what was appended before the exception can still be
    // compared after it.
    std::string body;
    char block[16];
    // The good bytes have to be returned by one Read and the failure thrown by a later one. If
    // Read threw with "Wiki" still in hand, the append would not run and `body` would be empty.
    EXPECT_THROW(
        {
          while (const std::size_t n = reader.Read(block)) body.append(block, n);
        },
        MalformedBodyException);
    EXPECT_EQ(body, c.before);
  }
}

// Names are expected in upper case, while values keep their case and their quotes. The last tag
// repeats an attribute, and there the first value wins.
TEST(MetaCharsetTest, ParsesATagsNameAndAttributes) {
  const ParsedMarkupTag meta =
      ParseMarkupTag("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">");
  EXPECT_EQ(meta.name, "META");
  EXPECT_EQ(meta.attributes.at("HTTP-EQUIV"), "\"Content-Type\"");
  EXPECT_EQ(meta.attributes.at("CONTENT"), "\"text/html; charset=EUC-JP\"");
  // With no space after the name the closing bracket stays part of it, whereas the bracket after a
  // last attribute is dropped, as "three>" shows below.
  EXPECT_EQ(ParseMarkupTag("<br>").name, "BR>");
  const ParsedMarkupTag bare = ParseMarkupTag("<input a=1 b=two three>");
  EXPECT_EQ(bare.attributes.at("A"), "1");
  EXPECT_EQ(bare.attributes.at("B"), "two");
  EXPECT_EQ(bare.attributes.at("THREE"), "");
  // A bare word followed by another attribute takes its text as value.
  EXPECT_EQ(ParseMarkupTag("<x checked y=1>").attributes.at("CHECKED"), "y=1");
  EXPECT_EQ(ParseMarkupTag("<x a=1 a=2>").attributes.at("A"), "1");
}

TEST(MetaCharsetTest, FindsTheCharsetOfAContentTypeMetaElement) {
  // Left open after "charset=", so that a case adds a name and the closing quote. The last ten
  // characters are "; charset=", and cutting them off gives an element that names no charset.
  const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
  const struct {
    const char* name;
    std::string bytes;
    std::optional<UINT> code_page;
    std::size_t usable;  // when none is found
  } cases[] = {
      {"after HEAD", "<html><head>" + meta + "Shift_JIS\">", 932, 0},
      {"upper case", "<HEAD><META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=big5\">",
       950, 0},
      {"mixed case, whole value quoted",
       "<Meta Http-Equiv=\"content-type\" Content=\"text/html; charset=gb2312\">", 936, 0},
      {"no charset: the next one counts",
       meta.substr(0, meta.size() - 10) + "\"><p>" + meta + "euc-kr\">", 949, 0},
      {"its own charset attribute is not read", "<meta charset=\"shift_jis\" name=\"x\" content=\"y\">",
       std::nullopt, 0},
      {"unknown charset", meta + "klingon\">", std::nullopt, 0},
      {"cut inside a tag", "<p>text</p>" + meta + "Shift", std::nullopt, 11},
      {"no tag", "plain text", std::nullopt, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t usable = 0;
    EXPECT_EQ(FindMetaCharset(c.bytes, usable), c.code_page);
    // The usable length is checked only when no charset was found. A 0 in the table stands for the
    // whole input; in the cut case it is 11, the length of "<p>text</p>", because the unfinished
    // tag behind it may still name a charset.
    if (!c.code_page) {
      EXPECT_EQ(usable, c.usable == 0 ? c.bytes.size() : c.usable);
    }
  }
}

// The whole text a decoder gives; no piece is empty before the end.
std::u16string DecodeAll(const std::string& bytes, std::size_t step,
                         const std::string& headers = "") {
  // The reader is declared before the decoder built over it, so it is also destroyed after it.
  PageBodyReader reader(Source(bytes, step), Head(headers));
  std::optional<UINT> declared;
  if (headers.find("charset=") != std::string::npos) {
    // Skips the eight characters of "charset=". The name still has the line end behind it, which
    // is why it is compared with starts_with. An unlisted name leaves `declared` empty, as if
    // there were no header.
    const std::string name = headers.substr(headers.find("charset=") + 8);
    declared = name.starts_with("Shift_JIS") ? 932u
               : name.starts_with("EUC-JP")  ? 51932u
               : name.starts_with("GBK")     ? 936u
                                             : std::optional<UINT>();
  }
  PageDecoder decoder(reader, declared);
  std::u16string text;
  // An empty piece means the end. A decoder that returned one while it held half a character would
  // stop this loop early and lose the rest of the text.
  for (;;) {
    const std::u16string piece = decoder.NextChunk();
    if (piece.empty()) break;
    text += piece;
  }
  EXPECT_TRUE(decoder.NextChunk().empty());
  return text;
}

TEST(PageDecoderTest, ReadsEveryCharsetWholeAndOneByteAtATime) {
  const std::u16string japanese = u"日本語のページです。カタカナ、ひらがな";
  const std::u16string chinese = u"简体中文网页，繁體中文網頁";
  const std::u16string korean = u"한국어 웹 페이지";
  // With an empty `meta` the page names no charset itself, so such a case passes only if the
  // header or the bytes settle it.
  auto page = [](const std::string& meta, const std::string& body) {
    return "<html><head>" + meta + "<title>t</title></head><body><p>" + body + "</p></body></html>";
  };
  auto meta = [](const std::string& name) {
    return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + name + "\">";
  };
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;  // of the body's paragraph
    std::string headers = "";
  } cases[] = {
      {"Shift_JIS by META", page(meta("Shift_JIS"), IconvEncode("CP932", japanese)), japanese},
      {"Shift_JIS by header", page("", IconvEncode("CP932", japanese)), japanese,
       "Content-Type: text/html; charset=Shift_JIS\r\n"},
      {"EUC-JP by META", page(meta("EUC-JP"), IconvEncode("EUC-JP", japanese)), japanese},
      {"EUC-JP undeclared", page("", IconvEncode("EUC-JP", japanese)), japanese},
      {"JIS by META", page(meta("iso-2022-jp"), IconvEncode("ISO-2022-JP", japanese)), japanese},
      {"GBK", page(meta("gbk"), IconvEncode("CP936", u"简体中文网页")), u"简体中文网页"},
      {"Big5", page(meta("big5"), IconvEncode("BIG5", u"繁體中文網頁")), u"繁體中文網頁"},
      {"EUC-KR", page(meta("euc-kr"), IconvEncode("CP949", korean)), korean},
      {"UTF-8", page(meta("utf-8"), ToUtf8(chinese + japanese)), chinese + japanese},
      {"UTF-8 undeclared", page("", ToUtf8(japanese + chinese)), japanese + chinese},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + page("", ToUtf8(chinese)), chinese},
  };
  for (const auto& c : cases) {
    for (const std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{1 << 16}}) {
      SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
      const std::u16string text = DecodeAll(c.bytes, step, c.headers);
      // The paragraph is searched for together with its tags, so a character lost or added at
      // either end of it fails the test too.
      EXPECT_NE(text.find(u"<p>" + c.text + u"</p>"), std::u16string::npos) << ToUtf8(text);
    }
  }
}

// A page longer than one read, its characters cut at every boundary.
TEST(PageDecoderTest, KeepsCharactersCutBetweenReadsWhole) {
  // 80,000 characters of two bytes each. The step of 32767 is odd, so of two full reads in a row
  // within the text at least one ends inside a character.
  std::u16string long_text;
  for (int i = 0; i < 20000; ++i) long_text += u"漢字かな";
  const std::string bytes = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
                            std::string("Shift_JIS\">") + IconvEncode("CP932", long_text);
  const std::u16string text = DecodeAll(bytes, 32767);
  // Compares only the tail, which leaves out the META element in front of the long text.
  EXPECT_EQ(text.substr(text.size() - long_text.size()), long_text);
}

// EUC-JP's user-defined rows (F5-FE), and the same rows of JIS, have no
// character: each reads as U+FFFD, not as what code page 932 has where the
// converter's formula puts them (U+30FB, or IBM kanji for rows F9-FC).
TEST(PageDecoderTest, ReadsUserDefinedRowsAsReplacementCharacters) {
  const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
  // The pair A4 A2 is the ordinary character U+3042 and shows that decoding recovers right after a
  // replaced pair. The JIS case has the same pairs without the high bit: F5 A1 becomes 75 21,
  // written "u!".
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"EUC-JP", meta + "EUC-JP\"><p>\xF5\xA1\xA4\xA2\xF9\xA1\xFE\xFE</p>"},
      {"EUC-JP undeclared", "<p>\xF5\xA1\xA4\xA2\xF9\xA1\xFE\xFE</p>"},
      {"JIS", meta + "iso-2022-jp\"><p>\x1B$Bu!$\"y!~~\x1B(B</p>"},
  };
  for (const auto& c : cases) {
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
      const std::u16string text = DecodeAll(c.bytes, step);
      // One U+FFFD is expected for each two-byte pair, not one for each byte, at whatever place
      // the reads cut it.
      EXPECT_NE(text.find(u"<p>\uFFFD\u3042\uFFFD\uFFFD</p>"), std::u16string::npos)
          << ToUtf8(text);
    }
  }
  // Shift-JIS's own IBM kanji (lead byte ED) stay characters.
  EXPECT_NE(DecodeAll(meta + "Shift_JIS\"><p>\xED\x40</p>", 1).find(u"<p>\u7E8A</p>"),
            std::u16string::npos);
}

// The first NextChunk must already be empty, and a charset known from the header must not change
// that.
TEST(PageDecoderTest, AnEmptyBodyIsAtItsEndAtOnce) {
  EXPECT_EQ(DecodeAll("", 1), u"");
  EXPECT_EQ(DecodeAll("", 1, "Content-Type: text/html; charset=Shift_JIS\r\n"), u"");
}

}  // namespace
}  // namespace pellam::web
