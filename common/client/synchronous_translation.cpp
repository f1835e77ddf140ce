/*
 * Turns an asynchronous run into a blocking call: the run reads the source and fills the sink
 * while the caller waits on the progress object's event.
 */
#include "common/client/synchronous_translation.h"

#include <array>

#include "common/client/memory_translation_sink.h"
#include "common/client/memory_translation_source.h"
#include "common/client/translation_engine_progress.h"
#include "platform/com/transport/wait_pumping_messages.h"
#include "platform/sys/event.h"

namespace pellam {

std::u16string TranslateSynchronously(std::u16string_view text, const TranslationStart& start) {
  auto source = MakeComObject<MemoryTranslationSource>(text);
  auto sink = MakeComObject<MemoryTranslationSink>();
  const Event finished(Event::Kind::kAuto);
  auto progress = MakeComObject<TranslationEngineProgress>();
  // Attached before `start`, since Done may come before `start` returns; the event then stays
  // signalled until the wait.
  progress->SetEvent(finished.get());
  const ComPtr<IDispatch> run = start(source.Get(), sink.Get(), progress.Get());
  // The run's one Done signals the event, whatever ends the run.
  const std::array<HANDLE, 1> handles{finished.get()};
  WaitPumpingMessages(handles);
  return sink->TakeText();
}

}  // namespace pellam
