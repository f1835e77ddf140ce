/*
 * Checks the helper objects of a synchronous translation one by one, without an engine: the source
 * runs dry after one read, the sink joins its chunks, and the progress object turns Done into a
 * signal.
 */
#include <gtest/gtest.h>

#include "common/client/memory_translation_sink.h"
#include "common/client/memory_translation_source.h"
#include "common/client/translation_engine_progress.h"
#include "platform/base/win_error.h"
#include "platform/com/bstr.h"
#include "platform/sys/event.h"

namespace pellam::engine {
namespace {

TEST(MemoryObjectsTest, SourceHandsOutItsWholeTextOnce) {
  const std::u16string_view text(u"ab\0cd", 5);
  auto source = MakeComObject<MemoryTranslationSource>(text);
  Bstr chunk;
  ASSERT_EQ(source->ReadCharacters(chunk.Receive()), S_OK);
  EXPECT_EQ(chunk.view(), text) << "a NUL is a character like any other";
  ASSERT_EQ(source->ReadCharacters(chunk.Receive()), S_OK);
  // The end of input is a BSTR of length zero, not a null pointer.
  EXPECT_FALSE(chunk.IsNull());
  EXPECT_EQ(chunk.view(), u"");
  EXPECT_EQ(source->ReadCharacters(nullptr), STG_E_INVALIDPOINTER);
}

TEST(MemoryObjectsTest, SinkCollectsAndHandsOverItsText) {
  auto sink = MakeComObject<MemoryTranslationSink>();
  // The explicit length keeps the NUL and the x; a view made from the bare literal would stop
  // after the b.
  Bstr a(u"a"), b(std::u16string_view(u"b\0x", 3));
  EXPECT_EQ(sink->WriteCharacters(a.Get()), S_OK);
  // A null BSTR counts as empty text: the write succeeds and adds nothing.
  EXPECT_EQ(sink->WriteCharacters(nullptr), S_OK);
  EXPECT_EQ(sink->WriteCharacters(b.Get()), S_OK);
  EXPECT_EQ(sink->TakeText(), std::u16string_view(u"ab\0x", 4));
  EXPECT_EQ(sink->TakeText(), u"");
}

TEST(MemoryObjectsTest, ProgressSignalsItsEventOnDone) {
  auto progress = MakeComObject<TranslationEngineProgress>();
  FLOAT frequency = 0;
  EXPECT_EQ(progress->get_NotificationFrequency(&frequency), S_OK);
  EXPECT_EQ(frequency, -1.0f);
  EXPECT_EQ(progress->NoteBytesProcessed(5), S_OK);
  EXPECT_EQ(progress->Done(1), E_INVALIDARG) << "no event";
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  progress->SetEvent(event);
  // A zero timeout only polls, which shows that attaching the event does not signal it.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_EQ(progress->Done(0), S_OK);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
}

}  // namespace
}  // namespace pellam::engine
