#include "engine/server/sink_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/chain/words/word_alignment_arrays.h"
#include "engine/testing/recording_client_objects.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"

namespace pellam::engine {
namespace {

using testing::FancyRecordingSink;
using testing::PlainRecordingSink;

constexpr std::size_t kInFlight = 64;

HRESULT Write(IDispatch* sink, std::u16string_view text) {
  ComPtr<ITranslationSink> plain;
  if (FAILED(ComPtr<IDispatch>(sink).As(&plain))) return E_NOINTERFACE;
  const Bstr data(text);
  return plain->WriteCharacters(data.Get());
}

// A plain sink that notes the thread of each write, can fail a write that
// holds a given text with a description, and lets a test wait for a number
// of writes or of characters.
class WatchedSink final : public ComObject<WatchedSink, DispatchImpl<ITranslationSink>> {
 public:
  explicit WatchedSink(std::u16string failing = u"") : failing_(std::move(failing)) {}

  HRESULT WriteCharacters(BSTR data) override {
    const std::u16string text(BstrView(data));
    {
      std::lock_guard lock(mu_);
      written_.push_back(text);
      threads_.push_back(std::this_thread::get_id());
    }
    arrived_.notify_all();
    if (on_write) on_write();
    if (!failing_.empty() && text.find(failing_) != std::u16string::npos)
      return ReportError(E_ACCESSDENIED, u"disk full");
    return S_OK;
  }

  // Runs in every write, on the writing thread; set before the first.
  std::function<void()> on_write;

  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mu_);
    return arrived_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return written_.size() >= count; });
  }
  bool WaitForText(std::size_t units) {
    std::unique_lock lock(mu_);
    return arrived_.wait_for(lock, std::chrono::seconds(30), [&] {
      std::size_t got = 0;
      for (const std::u16string& text : written_) got += text.size();
      return got >= units;
    });
  }
  std::vector<std::u16string> written() const {
    std::lock_guard lock(mu_);
    return written_;
  }
  // Everything written, in order, whatever the calls.
  std::u16string text() const {
    std::lock_guard lock(mu_);
    std::u16string all;
    for (const std::u16string& text : written_) all += text;
    return all;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mu_);
    return threads_;
  }

 private:
  const std::u16string failing_;
  mutable std::mutex mu_;
  std::condition_variable arrived_;
  std::vector<std::u16string> written_;
  std::vector<std::thread::id> threads_;
};

std::u16string DescriptionOfLastError() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return u"";
  Bstr description;
  (void)info->GetDescription(description.Receive());
  return description.str();
}

std::u16string Numbered(std::size_t i) {
  return u"sentence " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"\n";
}

TEST(SinkWriterTest, WritesArriveInOrderOnAnotherThreadAndAllBeforeFinishReturns) {
  // Fewer than a batch, a batch, and many batches with a remainder.
  for (const std::size_t count : {std::size_t{1}, SinkWriter::kBatch, 5 * SinkWriter::kBatch + 3}) {
    const auto sink = MakeComObject<WatchedSink>();
    std::u16string expected;
    {
      SinkWriter writer(sink.Get(), kInFlight);
      ASSERT_NE(writer.Sink(), static_cast<IDispatch*>(sink.Get()));
      for (std::size_t i = 0; i < count; ++i) {
        expected += Numbered(i);
        ASSERT_EQ(Write(writer.Sink(), Numbered(i)), S_OK);
      }
      EXPECT_EQ(writer.Finish(), S_OK);
      EXPECT_EQ(sink->text(), expected) << count;
      // Writes taken together go as one.
      if (count > 1) EXPECT_LT(sink->written().size(), count);
    }
    for (const std::thread::id thread : sink->threads())
      EXPECT_NE(thread, std::this_thread::get_id());
  }
}

TEST(SinkWriterTest, JoinedWritesStayWithinTheLimit) {
  const auto sink = MakeComObject<WatchedSink>();
  const std::u16string quarter(SinkWriter::kJoinedUnits / 4 + 1, u'q');
  const std::u16string over(SinkWriter::kJoinedUnits + 1, u'o');
  SinkWriter writer(sink.Get(), kInFlight);
  ASSERT_EQ(Write(writer.Sink(), over), S_OK);
  for (std::size_t i = 1; i < SinkWriter::kBatch; ++i) ASSERT_EQ(Write(writer.Sink(), quarter), S_OK);
  ASSERT_EQ(writer.Finish(), S_OK);
  const std::vector<std::u16string> written = sink->written();
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written[0], over);  // a long write alone
  for (std::size_t i = 1; i < written.size(); ++i) {
    EXPECT_LE(written[i].size(), SinkWriter::kJoinedUnits);
    EXPECT_EQ(written[i].size() % quarter.size(), 0u);  // whole writes only
  }
  EXPECT_EQ(sink->text().size(), over.size() + (SinkWriter::kBatch - 1) * quarter.size());
}

TEST(SinkWriterTest, AWriteFindingTheWaitingOneOldWakesTheThread) {
  const auto sink = MakeComObject<WatchedSink>();
  SinkWriter writer(sink.Get(), kInFlight);
  ASSERT_EQ(Write(writer.Sink(), u"first"), S_OK);
  std::this_thread::sleep_for(2 * SinkWriter::kWait);
  ASSERT_EQ(Write(writer.Sink(), u"second"), S_OK);
  // Made without a full batch and before Finish.
  EXPECT_TRUE(sink->WaitForText(std::u16string_view(u"firstsecond").size()));
  EXPECT_EQ(writer.Finish(), S_OK);
}

TEST(SinkWriterTest, WritesWaitWhileTheClientCannotKeepUp) {
  // The client holds its first write until released.
  const auto sink = MakeComObject<WatchedSink>();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  sink->on_write = [released] { released.wait(); };
  SinkWriter writer(sink.Get(), kInFlight);
  // A batch wakes the thread, which takes it and is held in its first write;
  // then the writes waiting fill up.
  for (std::size_t i = 0; i < SinkWriter::kBatch; ++i)
    ASSERT_EQ(Write(writer.Sink(), Numbered(i)), S_OK);
  ASSERT_TRUE(sink->WaitFor(1));
  const std::size_t room = SinkWriter::kBatch + SinkWriter::kMostWaiting;
  for (std::size_t i = SinkWriter::kBatch; i < room; ++i)
    ASSERT_EQ(Write(writer.Sink(), Numbered(i)), S_OK);
  auto blocked = std::async(std::launch::async, [&] { return Write(writer.Sink(), u"more"); });
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(blocked.get(), S_OK);
  EXPECT_EQ(writer.Finish(), S_OK);
  std::u16string expected;
  for (std::size_t i = 0; i < room; ++i) expected += Numbered(i);
  EXPECT_EQ(sink->text(), expected + u"more");
}

TEST(SinkWriterTest, AFailedWriteFailsTheWritesAfterItWhichAreNotMade) {
  const auto sink = MakeComObject<WatchedSink>(u"bad");
  SinkWriter writer(sink.Get(), kInFlight);
  ASSERT_EQ(Write(writer.Sink(), u"good"), S_OK);
  ASSERT_EQ(Write(writer.Sink(), u"bad"), S_OK);
  // A full batch wakes the thread; the writes after the failed one are not
  // made.
  for (std::size_t i = 2; i < SinkWriter::kBatch; ++i)
    ASSERT_EQ(Write(writer.Sink(), u"later"), S_OK);
  ASSERT_TRUE(sink->WaitFor(1));
  // The next write once the failure is known returns it.
  HRESULT hr = S_OK;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SUCCEEDED(hr) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hr = Write(writer.Sink(), u"later");
  }
  EXPECT_EQ(hr, E_ACCESSDENIED);
  EXPECT_EQ(DescriptionOfLastError(), u"disk full");
  // Returned once: Finish has nothing left to report.
  EXPECT_EQ(writer.Finish(), S_OK);
  // The failed write (joined with the writes taken with it) is the last made.
  const std::vector<std::u16string> written = sink->written();
  ASSERT_FALSE(written.empty());
  EXPECT_NE(written.back().find(u"bad"), std::u16string::npos);
  EXPECT_TRUE(sink->text().starts_with(u"goodbad"));
}

TEST(SinkWriterTest, FinishReturnsAFailureNoWriteReturned) {
  const auto sink = MakeComObject<WatchedSink>(u"last");
  SinkWriter writer(sink.Get(), kInFlight);
  ASSERT_EQ(Write(writer.Sink(), u"first"), S_OK);
  ASSERT_EQ(Write(writer.Sink(), u"last"), S_OK);
  EXPECT_EQ(writer.Finish(), E_ACCESSDENIED);
  EXPECT_EQ(DescriptionOfLastError(), u"disk full");
  // Writes after Finish are refused, not lost silently.
  EXPECT_TRUE(FAILED(Write(writer.Sink(), u"after")));
  EXPECT_EQ(sink->text(), u"firstlast");
}

TEST(SinkWriterTest, EndingWithoutFinishStillMakesTheWrites) {
  const auto sink = MakeComObject<WatchedSink>();
  {
    SinkWriter writer(sink.Get(), kInFlight);
    ASSERT_EQ(Write(writer.Sink(), u"one"), S_OK);
    ASSERT_EQ(Write(writer.Sink(), u"two"), S_OK);
  }
  EXPECT_EQ(sink->text(), u"onetwo");
}

TEST(SinkWriterTest, AFancySinkGetsCopiesOfTheWordArrays) {
  const auto sink = MakeComObject<FancyRecordingSink>();
  SinkWriter writer(static_cast<IFancyTranslationSink*>(sink.Get()), kInFlight);
  ComPtr<IFancyTranslationSink> fancy;
  ASSERT_EQ(ComPtr<IDispatch>(writer.Sink()).As(&fancy), S_OK);
  WordAlignments words;
  words.emplace_back(std::vector<TextRange>{{0, 2}}, std::vector<TextRange>{{1, 3}}, nullptr);
  {
    std::array<Variant, kWordArrayCount> arrays;
    WordArrayVariants pointers{};
    for (std::size_t i = 0; i < kWordArrayCount; ++i) pointers[i] = arrays[i].get();
    RangesToVariantArrays(words, pointers);
    const Bstr text(u"translated");
    ASSERT_EQ(
        fancy->WriteSentence(*arrays[0], *arrays[1], *arrays[2], *arrays[3], *arrays[4], *arrays[5],
                             *arrays[6], *arrays[7], *arrays[8], *arrays[9], 7, text.Get()),
        S_OK);
  }  // the caller's arrays are gone before the write is made
  ASSERT_EQ(writer.Finish(), S_OK);
  const auto written = sink->written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].text, u"translated");
  EXPECT_EQ(written[0].consumed, 7);
  ASSERT_EQ(written[0].words.size(), 1u);
  EXPECT_EQ(written[0].words[0].source_ranges(), words[0].source_ranges());
  EXPECT_EQ(written[0].words[0].target_ranges(), words[0].target_ranges());
}

TEST(SinkWriterTest, TheStandInAnswersWhatTheClientsSinkAnswers) {
  const auto plain = MakeComObject<PlainRecordingSink>();
  SinkWriter plain_writer(plain.Get(), kInFlight);
  ComPtr<IFancyTranslationSink> fancy;
  EXPECT_EQ(ComPtr<IDispatch>(plain_writer.Sink()).As(&fancy), E_NOINTERFACE);
  ComPtr<ITranslationSink> writes;
  EXPECT_EQ(ComPtr<IDispatch>(plain_writer.Sink()).As(&writes), S_OK);

  // No sink at all: handed on as it is, and Finish has nothing to do.
  const auto progress = MakeComObject<testing::RecordingProgress>();
  SinkWriter none(progress.Get(), kInFlight);
  EXPECT_EQ(none.Sink(), static_cast<IDispatch*>(progress.Get()));
  EXPECT_EQ(none.Finish(), S_OK);
}

}  // namespace
}  // namespace pellam::engine
