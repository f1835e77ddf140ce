#include "engine/chain/sentence_grabber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chain/eof_exception.h"
#include "engine/chain/input_char_stream_from_string.h"
#include "engine/chain/producer_from_input_char_stream.h"

namespace pellam::chain {
namespace {

namespace tt = token_type;
using SentenceLexer::EOFException;
using SentenceLexer::InputCharStream;
using SentenceLexer::InputCharStreamFromString;

// A source that hands its text out in small chunks, as a client's source
// object does.
class ChunkedStream : public InputCharStream {
 public:
  ChunkedStream(std::u16string text, std::size_t chunk) : text_(std::move(text)), chunk_(chunk) {}
  int refills = 0;

 protected:
  void Refill() override {
    ++refills;
    std::u16string_view rest = std::u16string_view(text_).substr(next_);
    AppendText(rest.substr(0, chunk_));
    next_ += std::min(chunk_, rest.size());
  }

 private:
  std::u16string text_;
  std::size_t chunk_;
  std::size_t next_ = 0;
};

std::vector<std::u16string> AllSentences(InputCharStream& stream, SentenceGrabber& grabber) {
  std::vector<std::u16string> out;
  try {
    for (;;) out.push_back(grabber.GrabNextSentence(stream));
  } catch (const EOFException&) {
  }
  return out;
}

// The end of the next sentence from `start`, read afresh from the text's
// beginning, as a client that walks a text one call at a time sees it.
std::size_t NextEndFrom(const std::u16string& text, std::size_t start) {
  InputCharStreamFromString stream(text);
  for (std::size_t i = 0; i < start; ++i) (void)stream.NextChar();
  SentenceGrabber grabber;
  return start + grabber.GrabNextSentence(stream).size();
}

TEST(SentenceGrabber, CutsAStreamIntoSentencesOfSourceText) {
  InputCharStreamFromString stream(u"Hello world. This is");
  SentenceGrabber grabber;
  EXPECT_EQ(grabber.GrabNextSentence(stream), u"Hello world.");
  EXPECT_EQ(grabber.GrabNextSentence(stream), u" This is");
  EXPECT_THROW(grabber.GrabNextSentence(stream), EOFException);
  EXPECT_EQ(grabber.GetCharactersConsumed(), 20u);
}

TEST(SentenceGrabber, EndsCountFromTheStartOfTheSource) {
  const std::u16string text = u"Hello world. This is";
  EXPECT_EQ(NextEndFrom(text, 0), 12u);
  EXPECT_EQ(NextEndFrom(text, 12), 20u);
  InputCharStreamFromString stream(text);
  for (int i = 0; i < 20; ++i) (void)stream.NextChar();
  SentenceGrabber grabber;
  EXPECT_THROW(grabber.GrabNextSentence(stream), EOFException);
}

TEST(SentenceGrabber, LongTextWithoutAnEndIsCutAfterTheWindow) {
  std::u16string text(SentenceGrabber::kWindow + 100, u'x');
  for (std::size_t i = 5; i < text.size(); i += 6) text[i] = u' ';
  text[SentenceGrabber::kWindow - 1] = u'\n';  // a line break at the window's end waits
  InputCharStreamFromString stream(text);
  SentenceGrabber grabber;
  std::u16string first = grabber.GrabNextSentence(stream);
  EXPECT_EQ(first.size(), SentenceGrabber::kWindow - 1);
  std::u16string second = grabber.GrabNextSentence(stream);
  EXPECT_EQ(second.front(), u'\n');
  EXPECT_EQ(first + second, text);
}

TEST(SentenceGrabber, LineBreaksAloneAreOneSentence) {
  InputCharStreamFromString stream(u"\r\n\n\n");
  SentenceGrabber grabber;
  EXPECT_EQ(grabber.GrabNextSentence(stream), u"\r\n\n\n");
  EXPECT_THROW(grabber.GrabNextSentence(stream), EOFException);
}

TEST(SentenceGrabber, ACharacterZeroIsACharacterLikeAnyOther) {
  InputCharStreamFromString stream(std::u16string(u"One. Two\0Three. \0", 17));
  SentenceGrabber grabber;
  EXPECT_EQ(grabber.GrabNextSentence(stream), u"One.");
  EXPECT_EQ(grabber.GrabNextSentence(stream), std::u16string_view(u" Two\0Three. \0", 13));
  EXPECT_THROW(grabber.GrabNextSentence(stream), EOFException);
}

// A long text read in small chunks gives the same sentences as one string,
// and they join up to the text: nothing is lost or read twice when the
// stream drops old text behind its mark.
TEST(SentenceGrabber, ChunkedSourceGivesTheSameSentences) {
  std::u16string text;
  for (int i = 0; i < 300; ++i) {
    text += u"Sentence number " + std::u16string(1, u'a' + i % 26) + u" ends here. ";
    if (i % 7 == 0) text += u"日本語の文です。「はい。」 ";
    if (i % 11 == 0) text += u"\n\n";
  }
  InputCharStreamFromString whole(text);
  ChunkedStream chunked(text, 7);
  SentenceGrabber a, b;
  std::vector<std::u16string> from_whole = AllSentences(whole, a);
  std::vector<std::u16string> from_chunks = AllSentences(chunked, b);
  EXPECT_EQ(from_whole, from_chunks);
  std::u16string joined;
  for (const auto& s : from_whole) joined += s;
  EXPECT_EQ(joined, text);
  EXPECT_EQ(a.GetCharactersConsumed(), text.size());
  EXPECT_GT(from_whole.size(), 300u);
  EXPECT_GT(chunked.refills, static_cast<int>(text.size() / 7));
}

TEST(InputCharStream, ResetBeyondTheTextReadIsRefused) {
  InputCharStreamFromString stream(u"abc");
  stream.Mark();
  EXPECT_THROW(stream.ResetToMark(4), std::out_of_range);
  stream.ResetToMark(2);
  EXPECT_EQ(stream.NextChar(), u'c');
  EXPECT_EQ(stream.NextChar(), std::nullopt);
}

// Upstream of token runs: given tokens, then "EOF" for ever.
class ListProducer : public Producer {
 public:
  ListProducer(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}
  Token Produce() override {
    ++pulls;
    return next_ < tokens_.size() ? tokens_[next_++] : MakeToken(tt::kEOF, 0xFFFF);
  }
  int pulls = 0;

 private:
  std::vector<Token> tokens_;
  std::size_t next_ = 0;
};

class SplitTest : public ::testing::Test {
 protected:
  Token Make(TokenType type, std::u16string_view text) {
    Token token = allocator_.NewToken(type);
    store_.Set(token, text);
    return token;
  }
  Token Make(TokenType type) { return allocator_.NewToken(type); }
  std::vector<Token> Chars(std::u16string_view text) {
    std::vector<Token> out;
    for (char16_t c : text) out.push_back(Make(tt::kWord, std::u16string_view(&c, 1)));
    return out;
  }
  std::u16string TextOf(const std::vector<Token>& tokens) {
    std::u16string out;
    for (Token t : tokens) out += store_.Text(t);
    return out;
  }

  TokenAllocator allocator_;
  TokenTextStore store_;
  SentenceGrabber grabber_;
  TokenQueue pending_;
};

TEST_F(SplitTest, CutsARunAtEachSentenceAndKeepsTheRestPending) {
  InputCharStreamFromString stream(u"Hi there. Next one.");
  SentenceLexer::ProducerFromInputCharStream upstream(&stream, &allocator_, &store_);
  auto first = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
  EXPECT_EQ(TextOf(first), u"Hi there.");
  ASSERT_EQ(pending_.size(), 11u);  // " Next one." and "EOF"
  EXPECT_EQ(TypeOf(pending_.back()), tt::kEOF);
  auto second = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
  EXPECT_EQ(TextOf(second), u" Next one.");
  auto last = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(TypeOf(last[0]), tt::kEOF);
  EXPECT_TRUE(pending_.empty());
  EXPECT_EQ(grabber_.GetCharactersConsumed(), 19u);
}

TEST_F(SplitTest, DropsLeadingEndsAndStopsAtTheFirstEnd) {
  Token lead1 = Make(tt::kEndOfSentence), lead2 = Make(tt::kEndOfSentence);
  std::vector<Token> run = Chars(u"A b");
  Token end = Make(tt::kEndOfSentence);
  run.push_back(end);
  std::vector<Token> after = Chars(u"C.");
  run.insert(run.end(), after.begin(), after.end());
  pending_ = {lead1, lead2};
  ListProducer upstream(run);
  auto sentence = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
  EXPECT_EQ(TextOf(sentence), u"A b");  // "A b" has no end: the whole run
  EXPECT_EQ(sentence.front(), run[0]);
  ASSERT_EQ(pending_.size(), 1u);  // the end token stays behind the text
  EXPECT_EQ(pending_.front(), end);
  EXPECT_EQ(upstream.pulls, 4);
}

TEST_F(SplitTest, MarkupBetweenWordsCountsNoText) {
  std::vector<Token> run = {Make(tt::kWord, u"Go"),  Make(tt::kStartTag, u"<b>"),
                            Make(tt::kPeriod, u"."), Make(tt::kEndTag, u"</b>"),
                            Make(tt::kSpace, u" "),  Make(tt::kWord, u"Then")};
  ListProducer upstream(run);
  auto sentence = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
  // The sentence ends with the period; the end tag after it is not taken.
  ASSERT_EQ(sentence.size(), 3u);
  EXPECT_EQ(sentence[2], run[2]);
  EXPECT_EQ(pending_.front(), run[3]);
}

TEST_F(SplitTest, WhiteRunIsReturnedWholeUpToItsEnd) {
  // An "EndOfSentence" before any text is dropped, even amid white space.
  std::vector<Token> run = {Make(tt::kSpace, u" "), Make(tt::kEndOfSentence),
                            Make(tt::kNewline, u"\n")};
  Token eof = Make(tt::kEOF);
  run.push_back(eof);
  run.push_back(Make(tt::kWord, u"x"));
  ListProducer upstream(run);
  auto sentence = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
  EXPECT_EQ(sentence, (std::vector<Token>{run[0], run[2], eof}));
  EXPECT_TRUE(pending_.empty());
  EXPECT_EQ(grabber_.GetCharactersConsumed(), 0u);
}

TEST_F(SplitTest, OnlyTheFirstWindowOfALongRunCounts) {
  std::u16string text(SentenceGrabber::kWindow + 50, u'y');
  ListProducer upstream({Make(tt::kWord, text), Make(tt::kWord, u"z.")});
  auto sentence = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
  ASSERT_EQ(sentence.size(), 1u);  // the long token completes the window
  EXPECT_EQ(grabber_.GetCharactersConsumed(), SentenceGrabber::kWindow);
  EXPECT_TRUE(pending_.empty());
  EXPECT_EQ(upstream.pulls, 1);  // nothing past a full window is read yet
  auto next = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
  EXPECT_EQ(TextOf(next), u"z.");
}

// A long run without end tokens is cut sentence by sentence without being
// read to its end each time.
TEST_F(SplitTest, LongRunIsNotReadAheadToItsEnd) {
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"Ab cd. ";
  std::vector<Token> run = Chars(text);
  ListProducer upstream(run);
  std::u16string rebuilt;
  int sentences = 0;
  for (;;) {
    auto sentence = grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_);
    if (TypeOf(sentence.back()) == tt::kEOF) break;
    if (sentences++ == 0) {
      EXPECT_EQ(TextOf(sentence), u"Ab cd.");
      EXPECT_LE(upstream.pulls, static_cast<int>(SentenceGrabber::kWindow));
    }
    rebuilt += TextOf(sentence);
    ASSERT_LT(sentences, 3000);
  }
  EXPECT_EQ(sentences, 2000);
  EXPECT_EQ(rebuilt, text.substr(0, text.size() - 1));  // the last space ends with "EOF"
  EXPECT_EQ(upstream.pulls, static_cast<int>(run.size()) + 1);
}

// One grabber cutting a run sentence by sentence keeps the texts of the
// tokens it puts back; it must cut exactly where a fresh grabber per sentence
// does, across tags, end tokens, white runs and tokens longer than a window.
TEST_F(SplitTest, ReusedGrabberCutsAsAFreshOneDoes) {
  const std::u16string long_word(SentenceGrabber::kWindow + 100, u'y');
  const std::u16string white(SentenceGrabber::kWindow + 30, u' ');
  struct Piece {
    TokenType type;
    std::u16string text;  // one token per character when of type kWord and longer than 1
  };
  const std::vector<std::vector<Piece>> runs = {
      {{tt::kWord, u"One. Two? Three! Four."}},
      {{tt::kWord, u"Ab "},
       {tt::kStartTag, u"<b>"},
       {tt::kWord, u"cd. Ef"},
       {tt::kEndTag, u"</b>"},
       {tt::kWord, u" gh. "},
       {tt::kEndOfSentence, u""},
       {tt::kWord, u"Ij kl. Mn."}},
      {{tt::kEndOfSentence, u""},
       {tt::kNoTranslate, u""},
       {tt::kEndOfSentence, u""},
       {tt::kWord, u"Op. Qr."},
       {tt::kEndOfSentence, u""},
       {tt::kEndOfSentence, u""}},
      {{tt::kSpace, white}, {tt::kWord, u"St. Uv."}},
      {{tt::kWord, u"Wx. "}, {tt::kSpace, long_word}, {tt::kWord, u"z. Za. Zb."}},
      {{tt::kWord, std::u16string(u"A\0b. C.", 7)}},
  };
  for (std::size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE(r);
    std::vector<Token> run;
    for (const Piece& piece : runs[r]) {
      if (piece.type == tt::kWord && piece.text.size() > 1) {
        for (Token token : Chars(piece.text)) run.push_back(token);
      } else {
        run.push_back(Make(piece.type, piece.text));
      }
    }
    // Sentences past the first of a run that starts with a long word's
    // remainder: the text in every window but the first comes from the
    // tokens the reused grabber kept.
    for (int i = 0; i < 2; ++i) {
      for (char16_t c : u"Next one. And the last")
        run.push_back(Make(tt::kWord, std::u16string(1, c)));
    }
    SentenceGrabber reused;
    TokenQueue reused_pending, fresh_pending;
    ListProducer reused_upstream(run), fresh_upstream(run);
    for (int sentences = 0;; ++sentences) {
      ASSERT_LT(sentences, 100);
      auto expected =
          SentenceGrabber().SplitTokensAtSentenceEnd(fresh_pending, fresh_upstream, store_);
      auto got = reused.SplitTokensAtSentenceEnd(reused_pending, reused_upstream, store_);
      ASSERT_EQ(got, expected) << "sentence " << sentences;
      ASSERT_EQ(reused_pending, fresh_pending);
      if (TypeOf(expected.back()) == tt::kEOF) break;
    }
  }
}

// Tokens the caller puts in front of what the grabber gave back are cut with
// their own texts, not the kept ones.
TEST_F(SplitTest, KeptTextsAreDroppedWhenPendingChanges) {
  ListProducer upstream(Chars(u"Ab. Cd. Ef."));
  EXPECT_EQ(TextOf(grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_)), u"Ab.");
  pending_.push_front(Make(tt::kWord, u"Gh. "));
  EXPECT_EQ(TextOf(grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_)), u"Gh. ");
  EXPECT_EQ(TextOf(grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_)), u" Cd.");
  pending_.pop_front();  // the caller takes a token the grabber kept
  EXPECT_EQ(TextOf(grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_)), u"Ef.");
}

TEST_F(SplitTest, CharacterZeroIsTextLikeAnyOther) {
  const Token zero = Make(tt::kWord, std::u16string(u"\0a. ", 4));
  const Token next = Make(tt::kWord, u"Next one.");
  ListProducer upstream({zero, next});
  EXPECT_EQ(grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_),
            std::vector<Token>{zero});
  EXPECT_EQ(grabber_.SplitTokensAtSentenceEnd(pending_, upstream, store_).front(), next);
}

}  // namespace
}  // namespace pellam::chain
