/*
 * Records hand-made tokens in a MarkupStateStore and asks it which elements enclose a token, which
 * markup travels with which word, and what is still known once sentences have been written. A
 * token is made by the allocator, gets its text in the text store and is then added to the
 * tracker, in that order, since the tracker decides from the text what a tag opens or closes.
 * Chains are listed from the outermost element inwards. The last test replaces the hand-made
 * tokens by a tokenizer and a recorder that feeds the tracker.
 */
#include "engine/chain/markup/markup_state_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/chain/markup/html_state_recorder.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/testing/markup_test_support.h"

namespace pellam::chain {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class MarkupStateStoreTest : public ::testing::Test {
 protected:
  // The scheme is cloned because a text store is set on it, which must not change the HTML scheme
  // that other tests use.
  MarkupStateStoreTest()
      : tags_(HtmlScheme().Clone()), tracker_(tags_.get(), &store_, &allocator_) {
    tags_->set_text_store(&store_);
  }

  // Records a token of `type` with `text`: markup types for "<" and "&" texts,
  // "Word" otherwise.
  Token Add(std::u16string_view text, TokenType type = 0) {
    // Zero means that the caller gave no type. The end tag test has to come first, as "</" also
    // starts with "<". Text that begins with blanks, or markup of another form, would be taken for
    // a word and needs its type passed in.
    if (type == 0) {
      type = token_type::kWord;
      if (text.starts_with(u"</")) {
        type = token_type::kEndTag;
      } else if (text.starts_with(u'<')) {
        type = token_type::kStartTag;
      }
    }
    // The text must be in the store before the tracker sees the token: a start tag recorded
    // without text opens nothing.
    const Token token = allocator_.NewToken(type);
    store_.Set(token, text);
    tracker_.Add(token);
    return token;
  }

  std::vector<std::u16string> Texts(const std::vector<Token>& tokens) const {
    std::vector<std::u16string> texts;
    for (const Token token : tokens) texts.emplace_back(store_.Text(token));
    return texts;
  }

  std::vector<std::u16string> OpenChain(Token token) const {
    std::vector<Token> chain;
    // The result is ignored, so this suits tokens that are known to be recorded. Tests that ask
    // whether a token has been forgotten call GetOpenChain themselves.
    tracker_.GetOpenChain(token, chain);
    return Texts(chain);
  }

  // The tokens since the last sentence end, into a vector that held others:
  // they are replaced, not added to.
  std::vector<Token> SinceSentenceEnd(Token token) const {
    std::vector<Token> tokens{MakeToken(token_type::kWord, 999999)};
    tracker_.TokensSinceSentenceEnd(token, tokens);
    return tokens;
  }

  std::vector<std::u16string> AttachmentChain(Token token) const {
    std::vector<Token> chain;
    tracker_.GetAttachmentChain(token, chain);
    return Texts(chain);
  }

  // Members are built in this order and destroyed in reverse. The tracker holds pointers to the
  // three above it and so has to come last.
  TokenAllocator allocator_;
  TokenTextStore store_;
  std::unique_ptr<MarkupTags> tags_;
  MarkupStateStore tracker_;
};

TEST_F(MarkupStateStoreTest, EndTagClosesTheElementsThatMayNotContainIt) {
  const Token p = Add(u"<P>");
  Add(u"a");
  Add(u"<B>");
  const Token b_text = Add(u"b");
  const Token end_p = Add(u"</P>");
  const Token after = Add(u"c");
  // The end tag of P also ends B, which has no end tag of its own. The chain of a token already
  // recorded is not changed by that: b still reports both elements.
  EXPECT_THAT(OpenChain(b_text), ElementsAre(u"<P>", u"<B>"));
  EXPECT_THAT(OpenChain(after), IsEmpty());
  EXPECT_THAT(tracker_.GetOpenElements(), IsEmpty());
  Token end;
  ASSERT_TRUE(tracker_.GetTokenState(p, end));
  EXPECT_EQ(end, end_p);
}

TEST_F(MarkupStateStoreTest, MisnestedInlineElementGoesOnOutside) {
  Add(u"<EM>");
  Add(u"<STRONG>");
  Add(u"x");
  Add(u"</EM>");
  // Recorded after EM has ended but before STRONG has, so it shows which of the two survives the
  // crossing.
  const Token y = Add(u"y");
  Add(u"</STRONG>");
  // STRONG may contain EM: it stays open after the end of EM, outside it.
  EXPECT_THAT(OpenChain(y), ElementsAre(u"<STRONG>"));
  EXPECT_THAT(tracker_.GetOpenElements(), IsEmpty());
}

TEST_F(MarkupStateStoreTest, EndOfListClosesItsItemsThatHaveNoEndTags) {
  const Token ul = Add(u"<UL>");
  const Token outer = Add(u"<LI>");
  Add(u"x");
  const Token inner = Add(u"<LI>");
  Add(u"y");
  const Token end_ul = Add(u"</UL>");
  const Token after = Add(u"z");
  EXPECT_THAT(OpenChain(after), IsEmpty());
  Token closer;
  ASSERT_TRUE(tracker_.GetTokenState(ul, closer));
  EXPECT_EQ(closer, end_ul);
  // Neither item has an end tag, so GetTokenState finds nothing for them. GetImpliedCloser answers
  // instead with the tag that ended them from outside, here the end of the list for both.
  for (const Token item : {outer, inner}) {
    EXPECT_FALSE(tracker_.GetTokenState(item, closer));
    ASSERT_TRUE(tracker_.GetImpliedCloser(item, closer));
    EXPECT_EQ(closer, end_ul);
  }
}

TEST_F(MarkupStateStoreTest, EndTagDoesNotReachPastARequiredContainer) {
  const Token cell = Add(u"<TD>");
  Add(u"<TABLE>");
  Add(u"<TR>");
  // The open cell lies outside the inner table, and the end tag may not reach through that table
  // to close it. It closes nothing, and x is still inside all three elements.
  const Token stray = Add(u"</TD>");
  const Token x = Add(u"x");
  Token end;
  EXPECT_FALSE(tracker_.GetTokenState(cell, end));
  EXPECT_THAT(OpenChain(x), ElementsAre(u"<TD>", u"<TABLE>", u"<TR>"));
  std::vector<Token> chain;
  // An end tag that matches nothing is recorded all the same, so its own chain can be asked for.
  EXPECT_TRUE(tracker_.GetOpenChain(stray, chain));
}

TEST_F(MarkupStateStoreTest, UnmatchedEndTagClosesNothing) {
  Add(u"<P>");
  Add(u"</I>");
  const Token x = Add(u"x");
  EXPECT_THAT(OpenChain(x), ElementsAre(u"<P>"));
}

TEST_F(MarkupStateStoreTest, EmptyPairIsAttachedToTheNextLetter) {
  Add(u"<P>");
  const Token a = Add(u"<A name=x>");
  const Token end_a = Add(u"</A>");
  // Typed as a space, so the waiting markup passes over it to the letter. A blank typed as a word
  // would count as text.
  Add(u" ", token_type::kSpace);
  const Token letter = Add(u"L");
  Token attached;
  // Attachments form a linked path, one step per call: the letter leads to the end tag and that
  // leads to the start tag. GetAttachmentChain follows the steps and returns them in document
  // order.
  ASSERT_TRUE(tracker_.GetAttachment(end_a, attached));
  EXPECT_EQ(attached, a);
  ASSERT_TRUE(tracker_.GetAttachment(letter, attached));
  EXPECT_EQ(attached, end_a);
  EXPECT_THAT(AttachmentChain(letter), ElementsAre(u"<A name=x>", u"</A>"));
}

TEST_F(MarkupStateStoreTest, NestedEmptyElementsGoWholeWithTheNextLetter) {
  // Each end tag looks back only at what the ones before it left to do.
  Add(u"<P>");
  Add(u"<SPAN>");
  Add(u"<SPAN>");
  Add(u"<A name=x>");
  Add(u"</A>");
  Add(u"</SPAN>");
  Add(u"</SPAN>");
  // All six tags enclose no text, so the whole group has to reach this one letter. Losing a link
  // at any level would drop the outer tags from the chain.
  const Token letter = Add(u"L");
  EXPECT_THAT(AttachmentChain(letter),
              ElementsAre(u"<SPAN>", u"<SPAN>", u"<A name=x>", u"</A>", u"</SPAN>", u"</SPAN>"));
}

TEST_F(MarkupStateStoreTest, TokensOfOneElementShareAChainKey) {
  const Token p = Add(u"<P>");
  const Token a = Add(u"a");
  const Token b = Add(u"<B>");
  const Token b1 = Add(u"b");
  const Token b2 = Add(u"c");
  Add(u"</B>");
  const Token after = Add(u"d");
  using Key = MarkupStateStore::ChainKey;
  // A key identifies a chain of open elements, so two tokens can be compared by key without
  // building their chains.
  const auto key = [&](Token token) {
    Key found = nullptr;
    EXPECT_TRUE(tracker_.GetOpenChainKey(token, found));
    return found;
  };
  // B opened and closed between these two tokens, yet the key is the same again: closing an
  // element returns to the key of the enclosing one.
  EXPECT_EQ(key(a), key(after));
  EXPECT_EQ(key(b1), key(b2));
  EXPECT_NE(key(a), key(b1));
  EXPECT_EQ(tracker_.ChainOf(key(b1)), (std::vector<Token>{p, b}));
  EXPECT_EQ(MarkupStateStore::InnermostOf(key(b1)), b);
  EXPECT_TRUE(MarkupStateStore::Contains(key(b1), p));
  EXPECT_FALSE(MarkupStateStore::Contains(key(a), b));

  std::vector<Token> from_only;
  std::vector<Token> to_only;
  // The result is the part both chains share. From P, B to P that is the key of P itself, with B
  // left over on one side and nothing on the other.
  EXPECT_EQ(MarkupStateStore::Diverge(key(b1), key(after), from_only, to_only), key(after));
  EXPECT_EQ(from_only, (std::vector<Token>{b}));
  EXPECT_THAT(to_only, IsEmpty());
  // A null key stands for no open elements, so nothing is shared and both elements are new. The
  // vectors still hold the previous answer, and from_only coming back empty shows that they are
  // replaced.
  EXPECT_EQ(MarkupStateStore::Diverge(nullptr, key(b2), from_only, to_only), nullptr);
  EXPECT_THAT(from_only, IsEmpty());
  EXPECT_EQ(to_only, (std::vector<Token>{p, b}));
}

TEST_F(MarkupStateStoreTest, TextBetweenTheTagsAttachesNothing) {
  Add(u"<A>");
  // No type is given, so this blank is recorded as a word. That makes it text inside the element,
  // which keeps the pair from being passed on to the letter.
  Add(u" ");
  Add(u"</A>");
  const Token letter = Add(u"L");
  std::vector<Token> chain;
  EXPECT_FALSE(tracker_.GetAttachmentChain(letter, chain));
  EXPECT_THAT(chain, IsEmpty());
}

TEST_F(MarkupStateStoreTest, MarkupAtTheEndStaysPending) {
  const Token p = Add(u"<P>");
  Add(u"x");
  Add(u"<A>");
  Add(u"</A>");
  // No word follows to take the empty pair. It must still not appear among the open elements,
  // where P remains.
  EXPECT_THAT(tracker_.GetOpenElements(), ElementsAre(p));
}

// The markup is recorded as a start tag in each case but must not open an element. The tracker is
// kept from case to case, so every case ends with the end of P and checks that nothing is left
// open for the next.
TEST_F(MarkupStateStoreTest, EmptyMarkupEnclosesNothingAndGoesWithTheNextText) {
  const struct {
    const char16_t* markup;
    TokenType type;
  } cases[] = {
      {u"<!-- c -->", token_type::kStartTag},
      {u"&nbsp;", token_type::kStartTag},
      {u"<A id=\"x\"/>\n", token_type::kStartTag},
      {u"<BR>", token_type::kStartTag},
  };
  for (const auto& c : cases) {
    // The loop variable refers into the array, so the difference of addresses is the index of the
    // case.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    Add(u"<P>");
    const Token markup = Add(c.markup, c.type);
    Add(u" ", token_type::kSpace);
    const Token x = Add(u"x");
    Add(u"</P>");
    EXPECT_THAT(OpenChain(x), ElementsAre(u"<P>"));
    Token attached;
    ASSERT_TRUE(tracker_.GetAttachment(x, attached));
    EXPECT_EQ(attached, markup);
    EXPECT_THAT(tracker_.GetOpenElements(), IsEmpty());
  }
}

TEST_F(MarkupStateStoreTest, SerializedContextLoadsBack) {
  Add(u"<HTML>");
  // The type is passed because the text starts with blanks. In the saved context these leading
  // blanks are gone, while the line end after P is kept, and one empty string follows the last
  // element.
  Add(u"  <BODY>", token_type::kStartTag);
  Add(u"<P>\n");
  const std::vector<std::u16string> context = tracker_.SerializeOpenElements();
  EXPECT_THAT(context, ElementsAre(u"<HTML>", u"<BODY>", u"<P>\n", u""));

  // A second tracker that has seen none of these tokens. It receives strings alone, so the chains
  // are compared by text and not by token.
  MarkupStateStore loaded(tags_.get(), &store_, &allocator_);
  loaded.LoadContext(context);
  const Token text = allocator_.NewToken(token_type::kWord);
  store_.Set(text, u"t");
  loaded.Add(text);
  std::vector<Token> chain;
  ASSERT_TRUE(loaded.GetOpenChain(text, chain));
  EXPECT_THAT(Texts(chain), ElementsAre(u"<HTML>", u"<BODY>", u"<P>\n"));
}

TEST_F(MarkupStateStoreTest, LoadedEndTagsPairWithTheirStartTags) {
  tracker_.LoadContext({u"<DIV>", u"<SPAN>", u"</SPAN>", u"", u"x"});
  // The SPAN pair cancels out and the plain x opens nothing. The empty string does count as an
  // entry of its own here.
  EXPECT_THAT(Texts(tracker_.GetOpenElements()), ElementsAre(u"<DIV>", u""));
}

TEST_F(MarkupStateStoreTest, RemoveClosedPairsDropsEachEndTagAndItsStartTag) {
  const Token p = Add(u"<P>");
  const Token i = Add(u"<I>");
  const Token x = Add(u"x");
  const Token end_i = Add(u"</I>");
  const Token y = Add(u"y");
  std::vector<Token> tokens = {p, i, x, end_i, y};
  tracker_.RemoveClosedPairs(tokens);
  // P stays because its end tag is not in the list. The words are kept whether they were inside
  // the removed pair or not.
  EXPECT_THAT(tokens, ElementsAre(p, x, y));

  // Nested pairs, the start tag not the last token kept, a start tag listed
  // twice (its latest goes) and an end tag whose start is not listed (it
  // goes alone).
  const Token b = Add(u"<B>");
  const Token u = Add(u"<U>");
  const Token z = Add(u"z");
  const Token end_u = Add(u"</U>");
  const Token end_b = Add(u"</B>");
  const Token end_p = Add(u"</P>");
  // Worked through: the end of U removes U; the end of B removes the second B, the nearest before
  // it, and leaves the first; the end of P finds no P and just disappears. What remains is b, x,
  // z, y, z in the order given.
  tokens = {b, x, b, u, z, end_u, y, end_b, end_p, z};
  tracker_.RemoveClosedPairs(tokens);
  EXPECT_THAT(tokens, ElementsAre(b, x, z, y, z));
}

TEST_F(MarkupStateStoreTest, TokensSinceSentenceEnd) {
  Add(u"a");
  Add(u"", token_type::kEndOfSentence);
  const Token b = Add(u"b");
  const Token c = Add(u"<B>");
  const Token d = Add(u"d");
  // Neither the sentence end nor the token asked about is part of the answer. For a token that was
  // never recorded the answer is empty.
  EXPECT_THAT(SinceSentenceEnd(d), ElementsAre(b, c));
  EXPECT_THAT(SinceSentenceEnd(allocator_.NewToken(token_type::kWord)), IsEmpty());
}

TEST_F(MarkupStateStoreTest, AWrittenSentenceIsForgottenButItsOpenElementsStay) {
  const Token body = Add(u"<BODY>");
  const Token p = Add(u"<P>");
  const Token a = Add(u"a");
  const Token end = Add(u"", token_type::kEndOfSentence);
  const Token b = Add(u"b");
  // Forgets what was recorded before the sentence end but keeps the end itself, which can still be
  // asked for its chain below.
  tracker_.ForgetBefore(end);
  std::vector<Token> chain;
  EXPECT_FALSE(tracker_.GetOpenChain(a, chain));
  EXPECT_FALSE(tracker_.GetOpenChain(p, chain));
  EXPECT_THAT(OpenChain(b), ElementsAre(u"<BODY>", u"<P>"));
  EXPECT_THAT(OpenChain(end), ElementsAre(u"<BODY>", u"<P>"));
  // The first token after the end, so there is nothing between the two.
  EXPECT_THAT(SinceSentenceEnd(b), IsEmpty());
  // The elements still close with their end tags.
  const Token end_p = Add(u"</P>");
  const Token after = Add(u"c");
  EXPECT_THAT(OpenChain(after), ElementsAre(u"<BODY>"));
  Token closer;
  // P can no longer be asked for its own chain, yet it is still tracked as an open element, so its
  // end tag, which came later, is paired with it.
  ASSERT_TRUE(tracker_.GetTokenState(p, closer));
  EXPECT_EQ(closer, end_p);
  EXPECT_FALSE(tracker_.GetTokenState(body, closer));
  // A token never recorded, or forgotten, forgets nothing.
  tracker_.ForgetBefore(a);
  EXPECT_THAT(OpenChain(b), ElementsAre(u"<BODY>", u"<P>"));
}

TEST_F(MarkupStateStoreTest, SentencesWrittenWhileMoreAreReadAheadAreForgottenOneByOne) {
  // Thirty sentences are recorded before the first is written, as a chain
  // reading ahead records them; each one written is forgotten at once,
  // and the ones ahead keep their records.
  Add(u"<BODY>");
  std::vector<Token> words;
  std::vector<Token> ends;
  for (int sentence = 0; sentence < 30; ++sentence) {
    Add(u"<P>");
    words.push_back(Add(u"w"));
    Add(u"</P>");
    ends.push_back(Add(u"", token_type::kEndOfSentence));
  }
  std::vector<Token> chain;
  for (std::size_t written = 0; written < ends.size(); ++written) {
    tracker_.ForgetBefore(ends[written]);
    for (std::size_t i = 0; i < words.size(); ++i) {
      // After sentence 0 is written word 0 is unknown and words 1 to 29 are still known. Checking
      // all words each time catches both a record dropped too early and one kept too long.
      EXPECT_EQ(tracker_.GetOpenChain(words[i], chain), i > written)
          << "word " << i << " after sentence " << written << " was written";
    }
    if (written + 1 < words.size()) {
      EXPECT_THAT(OpenChain(words[written + 1]), ElementsAre(u"<BODY>", u"<P>"));
      EXPECT_THAT(SinceSentenceEnd(words[written + 1]), SizeIs(1)) << "its P alone";
    }
  }
}

TEST_F(MarkupStateStoreTest, ForgettingLongRunsOfSentencesKeepsEveryRecordStillAskedAbout) {
  // Many sentences over many thousand serials are forgotten one by one; a
  // token made early but recorded only after them (as a stage that held it
  // back would) is still known, and so is everything after the last end.
  Add(u"<BODY>");
  // Its serial is lower than those of the 15000 tokens made in the loop, though it is recorded
  // after them. Age must therefore follow the order of recording and not the serial.
  const Token held_back = allocator_.NewToken(token_type::kWord);
  store_.Set(held_back, u"held");
  Token end = 0;
  for (int sentence = 0; sentence < 1500; ++sentence) {
    for (int word = 0; word < 9; ++word) Add(u"w");
    end = Add(u"", token_type::kEndOfSentence);
    tracker_.ForgetBefore(end);
  }
  tracker_.Add(held_back);
  const Token after = Add(u"a");
  // Repeats a call already made for the same end. Nothing recorded after that end may be lost,
  // which includes the token with the low serial.
  tracker_.ForgetBefore(end);
  EXPECT_THAT(OpenChain(held_back), ElementsAre(u"<BODY>"));
  EXPECT_THAT(OpenChain(after), ElementsAre(u"<BODY>"));
  EXPECT_THAT(SinceSentenceEnd(after), ElementsAre(held_back));
  const Token next_end = Add(u"", token_type::kEndOfSentence);
  tracker_.ForgetBefore(next_end);
  std::vector<Token> chain;
  // The next sentence end finally drops it, along with the previous end, which had survived until
  // now as the boundary.
  EXPECT_FALSE(tracker_.GetOpenChain(held_back, chain));
  EXPECT_FALSE(tracker_.GetOpenChain(end, chain));
  const Token last = Add(u"z");
  EXPECT_THAT(OpenChain(last), ElementsAre(u"<BODY>"));
  EXPECT_THAT(OpenChain(next_end), ElementsAre(u"<BODY>"));
}

TEST_F(MarkupStateStoreTest, AttachmentsAreFoundFarIntoADocument) {
  // Past many thousand serials, markup that encloses no text still travels
  // with the next word, and the words around it carry nothing.
  Add(u"<P>");
  for (int word = 0; word < 9000; ++word) Add(u"w");
  const Token before = Add(u"b");
  Add(u"<BR>");
  const Token carrier = Add(u"c");
  const Token after = Add(u"d");
  EXPECT_THAT(AttachmentChain(carrier), ElementsAre(u"<BR>"));
  // The break goes with exactly one word: neither the one before it nor the one after its carrier
  // reports any attachment.
  EXPECT_THAT(AttachmentChain(before), IsEmpty());
  EXPECT_THAT(AttachmentChain(after), IsEmpty());
}

TEST_F(MarkupStateStoreTest, TokensWithoutTextsOpenNothing) {
  const Token p = Add(u"<P>");
  const Token bare = allocator_.NewToken(token_type::kStartTag);
  // No text was set for this start tag. Recording it has to work without opening an element, so x
  // is inside P alone.
  tracker_.Add(bare);
  const Token x = Add(u"x");
  std::vector<Token> chain;
  ASSERT_TRUE(tracker_.GetOpenChain(x, chain));
  EXPECT_THAT(chain, ElementsAre(p));
}

TEST(HTMLStateRecorderTest, DontCopyMarkupIsNotRecorded) {
  TokenAllocator allocator;
  TokenTextStore store;
  const std::unique_ptr<MarkupTags> tags = HtmlScheme().Clone();
  MarkupStateStore tracker(tags.get(), &store, &allocator);
  // Tokens are pulled from the far end: each call to the recorder asks the tokenizer, which reads
  // the string, and the recorder adds to the tracker on the way.
  StringTokenSource source(u"<P><B>x</B><EM>y", &allocator, &store);
  SGMLTokenizer tokenizer(&source, tags.get(), &allocator, &store);
  HTMLStateRecorder recorder(&tokenizer, tags.get(), &allocator, &store, &tracker);
  std::vector<Token> passed;
  for (Token token; TypeOf(token = recorder.Produce()) != token_type::kEOF;)
    passed.push_back(token);
  // The positions used below are 0 for P, 1 for the break, 2 for B, 3 for x, 4 for the end of B, 5
  // for EM and 6 for y. All tokens are passed on, including those that are not recorded.
  ASSERT_EQ(passed.size(), 7u);  // the "TokenBreak" after <P> included
  std::vector<Token> chain;
  ASSERT_TRUE(tracker.GetOpenChain(passed[3], chain));  // "x"
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(store.Text(chain[0]), u"<P>");
  EXPECT_FALSE(tracker.GetOpenChain(passed[2], chain));  // "<B>" was never recorded
  ASSERT_TRUE(tracker.GetOpenChain(passed[6], chain));   // "y"
  // P and EM. EM is recorded like P, so leaving out B depends on the tag and not on its being
  // inline markup.
  EXPECT_EQ(chain.size(), 2u);
}

}  // namespace
}  // namespace pellam::chain
