/*
 * Checks where the first sentence of a string ends. Most tests are tables that pair a text with
 * its expected first sentence, written out as a prefix; ExpectFirstSentences compares the prefix's
 * size with the result of SentenceEndInString. The prefix also shows which trailing quotes,
 * brackets and white space belong to the sentence. The last two tests cover the limits of the
 * result: zero for an empty text, and never more than the text's length.
 */
#include "engine/chain/sentence_end_in_string.h"

#include <gtest/gtest.h>

#include <string>

namespace pellam::chain {
namespace {

struct Case {
  std::u16string_view text;
  std::u16string_view first_sentence;
};

// Keeps printable ASCII and writes every other code unit as an escape of four hex digits, so
// failure messages stay readable on any console. A character outside the basic plane shows as two
// escapes, one for each surrogate.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // An escape takes 6 characters and a terminating null, as a char16_t never needs more than
      // four hex digits.
      char hex[12];
      snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

void ExpectFirstSentences(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Guards the table itself: a first sentence that is not a prefix of its text would make the
    // size comparison meaningless. A failure here returns from the helper and leaves out the
    // remaining cases, while a wrong length below lets them run.
    ASSERT_TRUE(c.text.starts_with(c.first_sentence)) << Narrow(c.text);
    EXPECT_EQ(SentenceEndInString(c.text), c.first_sentence.size())
        << "text: " << Narrow(c.text) << "\nexpected: " << Narrow(c.first_sentence);
  }
}

// Whether a period ends the sentence depends on what follows it. "Dec." goes on before a digit and
// "Co." before "Chairman", but "Ltd." ends before "Then". A lower-case word also keeps the
// sentence going, as after "e.g.". Spaces after the final period are left out, so "It ends here."
// gives 13 with or without them.
TEST(SentenceEndInString, EnglishPeriodsAndAbbreviations) {
  ExpectFirstSentences({
      {u"Hello world. This is", u"Hello world."},
      {u"Mr. Smith came.", u"Mr."},  // no general list of titles
      {u"This is e.g. correct.", u"This is e.g. correct."},
      {u"See fig. 3 for details. Next", u"See fig. 3 for details."},
      {u"Item no. 5 is here. Next", u"Item no. 5 is here."},
      {u"On Dec. 25 we rest. Next", u"On Dec. 25 we rest."},
      {u"See Vol. II now", u"See Vol."},  // a number abbreviation needs a digit after it
      {u"See Fig. 3 now", u"See Fig."},   // compared with case
      {u"Acme Co. Chairman Smith said so. Yes", u"Acme Co. Chairman Smith said so."},
      {u"Acme Inc. Vice President Jones. Ok", u"Acme Inc. Vice President Jones."},
      {u"Acme Ltd. Then it fell.", u"Acme Ltd."},
      {u"I live in the U.S.A. Next", u"I live in the U.S.A."},
      {u"The U.S.A. is big.", u"The U.S.A. is big."},
      {u"Wait... What now", u"Wait..."},
      {u"Look at end.Next one. Go", u"Look at end.Next one."},
      {u". Starts with a stop", u". Starts with a stop"},
      {u"It ends here.", u"It ends here."},
      {u"It ends here.   ", u"It ends here."},
      {u"x.y", u"x.y"},
  });
}

// After "p.m." or "a.m." a time zone or weekday keeps the sentence going, while "Then" starts a
// new one. Periods inside numbers, addresses and paths are part of their token, so just the one
// after the token can end the sentence.
TEST(SentenceEndInString, TimesNumbersAndNames) {
  ExpectFirstSentences({
      {u"It starts at 5 p.m. EST today. Then", u"It starts at 5 p.m. EST today."},
      {u"It starts at 5 p.m. PDT today. Then", u"It starts at 5 p.m. PDT today."},
      {u"10 a.m. Monday we met. X", u"10 a.m. Monday we met."},
      {u"At 9 a.m. GMT we flew. X", u"At 9 a.m. GMT we flew."},
      {u"At 5 p.m. Then we left.", u"At 5 p.m."},
      {u"It ended at 5 p.m.", u"It ended at 5 p.m."},
      {u"Pi is 3.14 today. Next", u"Pi is 3.14 today."},
      {u"It costs 1,000.00 now. Ok", u"It costs 1,000.00 now."},
      {u"Use .5 of it. Ok", u"Use .5 of it."},
      {u"He came 1st. Then", u"He came 1st."},
      {u"In 2023. Then", u"In 2023."},
      {u"Call 03-1234-5678. Now", u"Call 03-1234-5678."},
      {u"On 1/2/3. Now", u"On 1/2/3."},
      {u"Write to bob.smith@example.com. Then", u"Write to bob.smith@example.com."},
      {u"Visit http://example.com/a.html. Then", u"Visit http://example.com/a.html."},
      {u"Open C:\\dir\\file.txt. Then", u"Open C:\\dir\\file.txt."},
  });
}

// A closing quote or bracket right after the mark belongs to the sentence. What opens next matters
// too: "x. (see below)" runs on because of the lower-case letter, while "x. (See below)" is cut at
// 2. A quotation opening after a question mark is kept with it, but after a period a capital
// inside the quotes starts a new sentence.
TEST(SentenceEndInString, QuestionExclamationAndQuotes) {
  ExpectFirstSentences({
      {u"Why?   ", u"Why?   "},  // the white space at the end stays
      {u"Why? Because.", u"Why?"},
      {u"Stop! Now.", u"Stop!"},
      {u"Really?! Yes", u"Really?!"},
      {u"Why? because", u"Why? because"},
      {u"He asked \"why?\" Then", u"He asked \"why?\""},
      {u"Why? \"Because it is.\" Yes", u"Why? \"Because it is.\""},
      {u"Stop!\" he said.", u"Stop!\" he said."},
      {u"He said \u201Cno.\u201D Then", u"He said \u201Cno.\u201D"},
      {u"He left. \u201Cand then he came.", u"He left. \u201Cand then he came."},
      {u"He left. \u201CAnd then", u"He left."},
      {u"He left. \"And then", u"He left."},
      {u"x. (see below)", u"x. (see below)"},
      {u"x. (See below)", u"x."},
      {u"(See the note.) Next", u"(See the note.)"},
      {u"[Done.] Next", u"[Done.]"},
      {u"{Done!} Next", u"{Done!}"},
      {u"It is (sic) ok. Fine", u"It is (sic) ok."},
      {u"Done. - more", u"Done. - more"},  // punctuation after the period keeps it going
      {u"Done. * more", u"Done."},         // except brackets and "*"
  });
}

// An ideographic stop needs no space after it to end a sentence. A corner bracket after the stop
// is taken in, and so is a space after that bracket: the fourth row gives 6, and the same text
// without the space gives 5. A curly closing quote after the stop is not taken in.
TEST(SentenceEndInString, JapaneseAndChinese) {
  ExpectFirstSentences({
      {u"日本語。次", u"日本語。"},
      {u"これは本です！次", u"これは本です！"},
      {u"何？「はい」", u"何？"},
      {u"「はい。」 次", u"「はい。」 "},
      {u"「はい。」\u3000次", u"「はい。」\u3000"},
      {u"「はい。」次", u"「はい。」"},
      {u"「はい」 次", u"「はい」 "},  // a closing bracket and a space end a sentence
      {u"「はい」次。", u"「はい」次。"},
      {u"本当？」 次", u"本当？」 "},
      {u"はい」\n\u3000次", u"はい」\n\u3000"},
      {u"（注） 次", u"（注） "},
      {u"ｔｅｓｔ．ｎｅｘｔ", u"ｔｅｓｔ．ｎｅｘｔ"},  // a fullwidth full stop never ends
      {u"半角\uFF61次", u"半角\uFF61次"},
      {u"你好。我是学生。", u"你好。"},
      {u"你好，世界。再见", u"你好，世界。"},
      {u"真的吗？是的。", u"真的吗？"},
      {u"他说：“好。”然后", u"他说：“好。"},
      {u"English then 日本語。Next", u"English then 日本語。"},
  });
}

// One line break does not end a sentence, but a blank line does, and the white space before the
// cut is left out: "First para" gives 10 even with spaces around the breaks. A separator ends the
// text before it, or forms a sentence of its own with its trailing spaces when it comes first. The
// square and %END% belong to the sentence they close. A text of white space alone is returned
// whole.
TEST(SentenceEndInString, LinesSeparatorsBulletsAndMarkers) {
  ExpectFirstSentences({
      {u"one line\nnext line.", u"one line\nnext line."},
      {u"First para\n\nSecond", u"First para"},
      {u"First para  \n \n Second", u"First para"},
      {u"First\r\n\r\nSecond", u"First"},
      {u"First\r\nSecond", u"First\r\nSecond"},
      {u"Page one\fPage two", u"Page one"},
      {u"No end here\n", u"No end here"},
      {u"No end here\r\n\r\n", u"No end here"},
      {u"\n\n", u"\n\n"},
      {u"\r\n", u"\r\n"},
      {u"   ", u"   "},
      {u"Total ---- next part", u"Total"},
      {u"----  rest", u"----  "},
      {u"=====  \nText", u"=====  "},
      {u"Title\n*** \nBody", u"Title"},
      {u"a -- b. Next", u"a -- b."},
      {u"a ■ b", u"a ■"},
      {u"x %END% y", u"x %END%"},
      {u"x %end% y", u"x %end%"},
      {u"x %CONT% y. Next", u"x %CONT% y."},
      {u"Intro text \u2022 item one", u"Intro text"},
      {u"Intro text \u00B7 item one", u"Intro text"},
      {u"\u2022 item one", u"\u2022 item one"},
      {u"a \u2023 b", u"a \u2023 b"},  // only two of the bullets start a sentence
      {u"Name:\tvalue. Next", u"Name:\tvalue."},
      {u"a\u0001b. Next", u"a\u0001b."},
  });
}

// Quoted e-mail lines: a ">" after a period keeps the sentence going, while
// the same text with its prefixes blanked to spaces is cut after each line.
TEST(SentenceEndInString, EMailQuotePrefixes) {
  // The last row shows that a blank line cuts even when a ">" follows it.
  ExpectFirstSentences({
      {u"> Thanks.\n> See you.", u"> Thanks.\n> See you."},
      {u"  Thanks.\n  See you.", u"  Thanks."},
      {u"> > Thanks.\n\n> > See you.", u"> > Thanks."},
  });
}

TEST(SentenceEndInString, EmptyTextIsZero) {
  EXPECT_EQ(SentenceEndInString(u""), 0u);
}

// Cutting one text at every length leaves tokens such as "%END%" and "p.m." half finished at the
// end of the input, where a rule that looks ahead could run too far.
TEST(SentenceEndInString, NeverPassesTheEndOnAnyPrefix) {
  const std::u16string text =
      u"A b. \u201CC\u201D d? E! (f.) 「g。」 h\n\ni ---- j • k %END% l 1,2 p.m. EST";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    // The view has no terminator, and the rest of the text lies right behind it in memory. Reading
    // past n would find real characters and could give an end beyond the prefix.
    std::u16string_view prefix(text.data(), n);
    std::size_t end = SentenceEndInString(prefix);
    EXPECT_LE(end, n);
    // Zero comes back for the empty prefix and for no other, so a caller that moves on by the
    // result makes progress on each of these texts.
    EXPECT_EQ(end == 0, n == 0) << n;
  }
}

}  // namespace
}  // namespace pellam::chain
