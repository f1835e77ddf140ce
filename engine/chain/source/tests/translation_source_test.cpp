/*
 * Tests the ways a client's source object is read: as tokens by the producer, as characters by the
 * stream, and piece by piece by the reader itself. The producer turns line breaks into LF and
 * keeps count of what the client delivered, while the stream passes the text on unchanged. Fake
 * sources supply chunks, sentences or faults, and some count their reads to show when the source
 * is asked. The blanking of e-mail quote marks is tested at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/errors/user_canceled_exception.h"
#include "engine/chain/email_prefixes.h"
#include "engine/chain/source/input_char_stream_from_dispatch.h"
#include "engine/chain/source/producer_from_translation_source.h"
#include "engine/chain/token_allocator.h"
#include "engine/chain/token_text_store.h"
#include "engine/testing/fake_sources.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/safearray.h"

namespace pellam::chain {
namespace {

using testing::ChunkSource;
using testing::NotASource;
using testing::SentenceSource;
using testing::VectorVariant;

// The tokens of a producer up to its first "EOF", written as their texts,
// "<S>" for "EndOfSentence" and "<EOF>".
std::u16string Drain(ProducerFromITranslationSource& producer, const TokenTextStore& store) {
  std::u16string out;
  // The bound keeps a producer that never reports its end from hanging the test.
  for (int i = 0; i < 1000; ++i) {
    Token token = producer.Produce();
    switch (TypeOf(token)) {
      case token_type::kEOF:
        return out + u"<EOF>";
      case token_type::kEndOfSentence:
        out += u"<S>";
        break;
      default:
        out += store.Text(token);
    }
  }
  ADD_FAILURE() << "no end of input";
  return out;
}

// Gives the code of the HresultException that f throws, or S_OK when it throws nothing; other
// exceptions pass through to the test.
HRESULT ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const HresultException& e) {
    return e.hr();
  }
  return S_OK;
}

// The producer keeps pointers to both members, so a fixture is declared before its producer and
// outlives it.
struct ProducerFixture {
  TokenAllocator allocator;
  TokenTextStore store;
};

TEST(ProducerFromITranslationSource, WordTokensInRunsWithLineBreaksAsLf) {
  struct Case {
    std::vector<std::u16string> chunks;
    std::u16string tokens;
    std::int64_t consumed;
  };
  // Counts are taken after conversion: the four units of "a\r\nb" count as 3. Where a chunk is
  // only the LF of a split break, dropping it leaves an empty text, and the producer must read on
  // to "b" rather than take that for the end. In "a\r", "b", "\n" the "b" lies between, so the LF
  // is a break of its own.
  const Case cases[] = {
      {{}, u"<EOF>", 0},
      {{u"ab"}, u"ab<EOF>", 2},
      {{u"a", u"b"}, u"ab<EOF>", 2},
      {{u"a\r\nb"}, u"a\nb<EOF>", 3},
      {{u"a\rb\r"}, u"a\nb\n<EOF>", 4},
      // A CR LF split between two chunks is still one line break.
      {{u"a\r", u"\nb"}, u"a\nb<EOF>", 3},
      {{u"a\r", u"\n", u"b"}, u"a\nb<EOF>", 3},
      {{u"a\r", u"\n"}, u"a\n<EOF>", 2},
      {{u"a\r", u"\r\n"}, u"a\n\n<EOF>", 3},
      {{u"a\n", u"\nb"}, u"a\n\nb<EOF>", 4},
      {{u"a\r", u"b", u"\n"}, u"a\nb\n<EOF>", 4},
  };
  for (const Case& c : cases) {
    ProducerFixture f;
    ProducerFromITranslationSource producer(MakeComObject<ChunkSource>(c.chunks).Get(),
                                            &f.allocator, false);
    producer.SetTextStore(&f.store);
    EXPECT_EQ(Drain(producer, f.store), c.tokens) << c.tokens.size();
    EXPECT_EQ(producer.CharactersConsumed(), c.consumed);
  }
}

TEST(ProducerFromITranslationSource, ARunEndsAtAConvertedLineBreak) {
  ProducerFixture f;
  // Only the CR LF is converted and gets a token of its own. The plain LFs stay inside their runs,
  // and the new chunk starts a new run even though no break was converted there.
  auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"ab\r\ncd\ne", u"\nfg"});
  ProducerFromITranslationSource producer(source.Get(), &f.allocator, false);
  producer.SetTextStore(&f.store);
  std::vector<std::u16string> texts;
  for (Token token = producer.Produce(); TypeOf(token) != token_type::kEOF;
       token = producer.Produce())
    texts.emplace_back(f.store.Text(token));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"ab", u"\n", u"cd\ne", u"\nfg"}));
  // Ten characters are handed out, 2 + 1 + 4 + 3, so this range covers them all.
  const auto differences = producer.DeliveredDifferences(0, 10);
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].position, 2);
  EXPECT_EQ(differences[0].text, u"\r\n");
  // The ten handed out plus the one extra unit of the CR LF.
  EXPECT_EQ(producer.CharactersDelivered(), 11);
}

TEST(ProducerFromITranslationSource, AsksTheSourceAgainAfterTheEnd) {
  ProducerFixture f;
  auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"a"});
  ProducerFromITranslationSource producer(source.Get(), &f.allocator, false);
  producer.SetTextStore(&f.store);
  EXPECT_EQ(Drain(producer, f.store), u"a<EOF>");
  EXPECT_EQ(TypeOf(producer.Produce()), token_type::kEOF);
  // The first read gives "a", the second the empty text behind the "EOF" that Drain saw, and the
  // further Produce causes the third.
  EXPECT_EQ(source->reads, 3);
}

TEST(ProducerFromITranslationSource, SentencesEndWithEndOfSentence) {
  ProducerFixture f;
  std::vector<SentenceSource::Sentence> sentences(2);
  sentences[0].text = u"ab";
  sentences[1].text = u"c\r";
  ProducerFromITranslationSource producer(MakeComObject<SentenceSource>(std::move(sentences)).Get(),
                                          &f.allocator, true);
  producer.SetTextStore(&f.store);
  // A CR at the end of a sentence is converted like one in a chunk. The end tokens add nothing to
  // the count, which is 4 for a, b, c and the LF.
  EXPECT_EQ(Drain(producer, f.store), u"ab<S>c\n<S><EOF>");
  EXPECT_EQ(producer.CharactersConsumed(), 4);
}

TEST(ProducerFromITranslationSource, StopDropsQueuedTokens) {
  ProducerFixture f;
  std::vector<SentenceSource::Sentence> sentences(1);
  sentences[0].text = u"ab";
  ProducerFromITranslationSource producer(MakeComObject<SentenceSource>(std::move(sentences)).Get(),
                                          &f.allocator, true);
  producer.SetTextStore(&f.store);
  EXPECT_EQ(f.store.Text(producer.Produce()), u"ab");  // "EndOfSentence" queued behind it
  // The stop flag is looked at before the queue, so the waiting token is not handed out. Nothing
  // clears the flag, hence the second throw.
  producer.RequestStop();
  EXPECT_THROW(producer.Produce(), UserCanceledException);
  EXPECT_THROW(producer.Produce(), UserCanceledException);
}

TEST(ProducerFromITranslationSource, SourceErrorsReachTheChain) {
  ProducerFixture f;
  // Both failures come from the constructor, before a text store is set or a token is asked for.
  EXPECT_EQ(ErrorOf([&] { ProducerFromITranslationSource(nullptr, &f.allocator, false); }),
            E_INVALIDARG);
  EXPECT_EQ(ErrorOf([&] {
              ProducerFromITranslationSource(MakeComObject<NotASource>().Get(), &f.allocator,
                                             false);
            }),
            E_NOINTERFACE);

  constexpr HRESULT kFault = static_cast<HRESULT>(0x80030005);
  auto source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"a"}, kFault);
  ProducerFromITranslationSource producer(source.Get(), &f.allocator, false);
  producer.SetTextStore(&f.store);
  // Text read before the fault is still delivered; the fault shows only when the next chunk is
  // needed, and leaves the count at 1.
  EXPECT_EQ(f.store.Text(producer.Produce()), u"a");
  EXPECT_EQ(ErrorOf([&] { (void)producer.Produce(); }), kFault);
  EXPECT_EQ(producer.CharactersConsumed(), 1);
}

TEST(TranslationSourceReader, ChecksPartOfSpeechArraysOrIgnoresThem) {
  Variant two_dims;
  // Two elements by one make two integers in all, as many as the lengths and names beside them, so
  // only the number of dimensions is wrong.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {1, 0}};
  two_dims->parray = SafeArrayCreate(VT_I4, 2, bounds);
  two_dims->vt = VT_ARRAY | VT_I4;
  // Claims to be an array but has no array pointer set.
  Variant null_array;
  null_array->vt = VT_ARRAY | VT_I4;
  // Eight bytes fill the same room as two 32-bit integers, so the size in bytes would not give the
  // wrong type away.
  Variant bytes = VectorVariant(VT_UI1, 8);
  bytes->vt = VT_ARRAY | VT_I4;  // an array of bytes that claims 32-bit integers

  struct Case {
    const char* name;
    Variant start, length, pos;
    HRESULT expected;
  };
  const Case cases[] = {
      {"none", Variant(), Variant(), Variant(), S_OK},
      {"two settings", VectorVariant(VT_I4, 2), VectorVariant(VT_I4, 2), VectorVariant(VT_BSTR, 2),
       S_OK},
      {"no settings", VectorVariant(VT_I4, 0), VectorVariant(VT_I4, 0), VectorVariant(VT_BSTR, 0),
       S_OK},
      {"lengths differ", VectorVariant(VT_I4, 2), VectorVariant(VT_I4, 3),
       VectorVariant(VT_BSTR, 2), E_INVALIDARG},
      {"names missing", VectorVariant(VT_I4, 1), VectorVariant(VT_I4, 1), Variant(), E_INVALIDARG},
      {"not an array", Variant(LONG{3}), VectorVariant(VT_I4, 1), VectorVariant(VT_BSTR, 1),
       E_INVALIDARG},
      {"null array", null_array, VectorVariant(VT_I4, 1), VectorVariant(VT_BSTR, 1), E_INVALIDARG},
      {"two dimensions", two_dims, VectorVariant(VT_I4, 2), VectorVariant(VT_BSTR, 2),
       E_INVALIDARG},
      {"16-bit starts", VectorVariant(VT_I2, 1), VectorVariant(VT_I4, 1), VectorVariant(VT_BSTR, 1),
       E_INVALIDARG},
      {"double lengths", VectorVariant(VT_I4, 1), VectorVariant(VT_R8, 1),
       VectorVariant(VT_BSTR, 1), E_INVALIDARG},
      {"variant names", VectorVariant(VT_I4, 1), VectorVariant(VT_I4, 1),
       VectorVariant(VT_VARIANT, 1), E_INVALIDARG},
      {"integer names", VectorVariant(VT_I4, 2), VectorVariant(VT_I4, 2), VectorVariant(VT_I4, 2),
       E_INVALIDARG},
      {"mislabelled bytes", bytes, VectorVariant(VT_I4, 2), VectorVariant(VT_BSTR, 2),
       E_INVALIDARG},
  };
  for (const Case& c : cases) {
    // Each row runs in both modes: the same arrays that fail when checked must not keep the text
    // from being read when they are ignored.
    for (PartOfSpeechArrays arrays : {PartOfSpeechArrays::kChecked, PartOfSpeechArrays::kIgnored}) {
      std::vector<SentenceSource::Sentence> sentences(1);
      sentences[0] = {u"ab", c.start, c.length, c.pos};
      TranslationSourceReader reader(MakeComObject<SentenceSource>(std::move(sentences)).Get(),
                                     arrays);
      // The inner check runs only if Read returns; when Read throws, ErrorOf gives the code to
      // compare.
      EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(reader.Read().text, u"ab"); }),
                arrays == PartOfSpeechArrays::kChecked ? c.expected : S_OK)
          << c.name;
    }
  }
}

TEST(InputCharStreamFromDispatch, ReadsTheSourceOnDemandWithoutConversion) {
  // The chunks are "ab", "\r\n" and "cd". Building the stream reads none of them, and taking three
  // characters needs the first two.
  auto source = ChunkSource::Split(u"ab\r\ncd", 2);
  SentenceLexer::InputCharStreamFromDispatch stream(source.Get());
  EXPECT_EQ(source->reads, 0);
  stream.Mark();
  EXPECT_EQ(stream.Take(3), u"ab\r");
  EXPECT_EQ(source->reads, 2);
  // Goes back to one character after the mark, so reading resumes at "b" with text already in the
  // buffer.
  stream.ResetToMark(1);
  // Asks for more than is left: the third read gives "cd" and the fourth the empty text that ends
  // the input.
  EXPECT_EQ(stream.Take(10), u"b\r\ncd");
  EXPECT_EQ(stream.NextChar(), std::nullopt);
  EXPECT_EQ(stream.NextChar(), std::nullopt);
  EXPECT_EQ(stream.Take(5), u"");
  EXPECT_EQ(source->reads, 4) << "a source that ended the input is not asked again";
}

TEST(InputCharStreamFromDispatch, ReadsSentencesAndRejectsNonSources) {
  std::vector<SentenceSource::Sentence> sentences(2);
  sentences[0].text = u"One. ";
  sentences[1].text = u"Two.";
  SentenceLexer::InputCharStreamFromDispatch stream(
      MakeComObject<SentenceSource>(std::move(sentences)).Get());
  // Sentence pieces are joined as they come, with nothing put between them; the blank is the first
  // sentence's own.
  EXPECT_EQ(stream.Take(100), u"One. Two.");
  EXPECT_EQ(ErrorOf([] { SentenceLexer::InputCharStreamFromDispatch s(nullptr); }), E_INVALIDARG);
  EXPECT_EQ(ErrorOf([] {
              SentenceLexer::InputCharStreamFromDispatch s(MakeComObject<NotASource>().Get());
            }),
            E_NOINTERFACE);
}

TEST(BlankEMailPrefixes, BlanksLeadingQuoteRunsOfEveryLine) {
  // Each mark is replaced by one blank, so lengths and positions stay the same: "> > " becomes
  // four blanks. The run stops at the first other character, which is why the ">" in "a > b"
  // stays.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"> > quoted", u"    quoted"},
      {u"a > b\n>> c\n - d", u"a > b\n   c\n   d"},
      {u"a\r> x\r\n> y", u"a\r> x\r\n  y"},  // only LF starts a line
      {u"", u""},
      {u"->\n\n>", u"  \n\n "},
  };
  for (const auto& [in, out] : cases) {
    // The function changes its text in place and the cases are const, so it works on a copy.
    std::u16string text = in;
    BlankEMailPrefixes(text);
    EXPECT_EQ(text, out);
  }
}

}  // namespace
}  // namespace pellam::chain
