/*
 * Runs small chains of stages over text in memory and checks what arrives at the lower end. Tokens
 * are pulled: Step on a Collector asks the stage above for one, a filter asks the head in turn,
 * and only the token value travels down while its text waits in the TokenTextStore under its
 * serial. All stages of one chain therefore need the same store, and the stages that make tokens
 * the same allocator, since two allocators would issue equal serials and overwrite each other's
 * texts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/errors/user_canceled_exception.h"
#include "engine/chain/filter.h"
#include "engine/chain/input_char_stream_from_string.h"
#include "engine/chain/producer_from_input_char_stream.h"
#include "engine/chain/terminal_consumer.h"

namespace pellam::chain {
namespace {

namespace tt = token_type;

// Head producer: one "Word" token per character of a string, then "EOF";
// throws once a stop was requested.
class StringHead : public Producer {
 public:
  StringHead(std::u16string text, TokenAllocator* allocator, TokenTextStore* store)
      : Producer(allocator, store), text_(std::move(text)) {}
  void RequestStop() { stop_ = true; }
  Token Produce() override {
    // Tested before the end of the text, so a stopped head throws even when it has no character
    // left.
    if (stop_) throw UserCanceledException();
    // next_ stays at the end, so further calls give EOF again, each with a new serial.
    if (next_ == text_.size()) return allocator_->NewToken(tt::kEOF);
    Token token = allocator_->NewToken(tt::kWord);
    store_->Set(token, std::u16string_view(text_).substr(next_++, 1));
    return token;
  }

 private:
  std::u16string text_;
  std::size_t next_ = 0;
  std::atomic<bool> stop_{false};
};

// Doubles every vowel: one upstream token may become two, held in a queue.
class VowelDoubler : public Filter {
 public:
  explicit VowelDoubler(Producer* upstream, TokenAllocator* allocator = nullptr,
                        TokenTextStore* store = nullptr)
      : Filter(upstream, allocator, store) {}
  Token Produce() override {
    // Pulls only when nothing is waiting, so a copy leaves right behind its original and the queue
    // never holds more than two tokens.
    if (queue_.empty()) {
      Token token = PullUpstream();
      queue_.push_back(token);
      std::u16string_view text = store_->Text(token);
      // An EOF has had no text set and reads as empty; the size test lets it pass undoubled and
      // keeps text[0] in range.
      if (text.size() == 1 &&
          std::u16string_view(u"aeiou").find(text[0]) != std::u16string_view::npos) {
        Token copy = allocator_->NewToken(tt::kWord);
        store_->Set(copy, text);
        queue_.push_back(copy);
      }
    }
    Token token = queue_.front();
    queue_.pop_front();
    return token;
  }

 private:
  TokenQueue queue_;
};

// Writes the text of each token it pulls; one token per Step.
class Collector : public TerminalConsumer {
 public:
  explicit Collector(Producer* upstream = nullptr, TokenTextStore* store = nullptr)
      : TerminalConsumer(upstream, store) {}
  bool Step() override {
    Token token = PullUpstream();
    if (TypeOf(token) == tt::kEOF) return false;
    written += store_->Text(token);
    return true;
  }
  std::u16string written;
};

std::u16string RunToEnd(Collector& collector) {
  while (collector.Step()) {
  }
  return collector.written;
}

TEST(Chain, EmptySourceEndsAtTheFirstStep) {
  TokenAllocator allocator;
  TokenTextStore store;
  StringHead head(u"", &allocator, &store);
  VowelDoubler filter(&head, &allocator, &store);
  Collector collector(&filter, &store);
  EXPECT_FALSE(collector.Step());
  EXPECT_EQ(collector.written, u"");
}

TEST(Chain, FilterConnectedLaterBehavesLikeOneConnectedAtOnce) {
  TokenAllocator allocator_a, allocator_b;
  TokenTextStore store_a, store_b;
  StringHead head_a(u"banana", &allocator_a, &store_a);
  VowelDoubler connected(&head_a, &allocator_a, &store_a);
  Collector out_a(&connected, &store_a);

  StringHead head_b(u"banana", &allocator_b, &store_b);
  // Starts without upstream, allocator and store. Produce uses all three, so they must be set
  // before the first Step; connecting out_b earlier does no harm because connecting pulls nothing.
  VowelDoubler later(nullptr);
  later.SetTokenAllocator(&allocator_b);
  later.SetTextStore(&store_b);
  Collector out_b;
  out_b.SetTextStore(&store_b);
  out_b.SetUpstream(&later);
  later.SetUpstream(&head_b);
  EXPECT_EQ(later.GetUpstream(), &head_b);

  // Each of the three vowels comes out twice: b, aa, n, aa, n, aa, nine characters from six.
  EXPECT_EQ(RunToEnd(out_a), u"baanaanaa");
  EXPECT_EQ(RunToEnd(out_b), u"baanaanaa");
}

TEST(Chain, StopBetweenStepsThrowsAndWritesNothingMore) {
  TokenAllocator allocator;
  TokenTextStore store;
  StringHead head(u"abc", &allocator, &store);
  VowelDoubler filter(&head, &allocator, &store);
  Collector collector(&filter, &store);
  ASSERT_TRUE(collector.Step());  // "a"
  head.RequestStop();
  ASSERT_TRUE(collector.Step());  // the queued copy of "a" needs no pull
  EXPECT_THROW(collector.Step(), UserCanceledException);
  // The first throw left PullUpstream before anything was queued, so the queue is still empty and
  // this Step reaches the stopped head again.
  EXPECT_THROW(collector.Step(), UserCanceledException);
  EXPECT_EQ(collector.written, u"aa");
}

TEST(Chain, PullingAnUnconnectedStageIsAWiringError) {
  TokenTextStore store;
  Collector collector(nullptr, &store);
  EXPECT_THROW(collector.Step(), std::logic_error);
}

TEST(ProducerFromInputCharStream, OneWordTokenPerCharacterThenEOF) {
  TokenAllocator allocator;
  TokenTextStore store;
  // The explicit length 3 keeps the character 0 and the "c" behind it; without it the string would
  // end after "a".
  SentenceLexer::InputCharStreamFromString stream(std::u16string(u"a\0c", 3));
  SentenceLexer::ProducerFromInputCharStream producer(&stream, &allocator, &store);
  // A character 0 is a word like any other.
  const std::u16string_view texts[] = {u"a", std::u16string_view(u"\0", 1), u"c"};
  for (const std::u16string_view text : texts) {
    const Token token = producer.Produce();
    EXPECT_EQ(TypeOf(token), tt::kWord);
    EXPECT_EQ(store.Text(token), text);
  }
  EXPECT_EQ(TypeOf(producer.Produce()), tt::kEOF);
  EXPECT_EQ(TypeOf(producer.Produce()), tt::kEOF);
}

}  // namespace
}  // namespace pellam::chain
