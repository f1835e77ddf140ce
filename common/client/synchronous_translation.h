// TranslateSynchronously: an engine's synchronous Translate over its
// asynchronous start. It hands `start` a memory source over the text, a sink
// that collects the translation and a progress object whose Done ends the
// wait, waits for that Done as the calling thread's apartment waits (a
// single-threaded apartment keeps serving its incoming calls meanwhile, so
// the translation may call back into it) and returns what the sink collected.
// Threading: any thread; `start` runs on the calling thread. Not guaranteed:
// the wait has no time limit (a run that never calls Done keeps the caller
// waiting), and how the run ended is the caller's to ask once this returns.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam {

// Starts the translation of `source` into `sink`, reporting to `progress`,
// and returns the running translation (its background translation object),
// which is held until Done has come, since releasing it stops the run;
// throws when the run cannot start.
using TranslationStart = std::function<ComPtr<IDispatch>(
    ITranslationSource* source, ITranslationSink* sink, ISimpleTranslationProgress* progress)>;

// The translation of `text`, NULs included. Raises what `start` raises,
// and CreateEventException when the wait cannot be set up.
std::u16string TranslateSynchronously(std::u16string_view text, const TranslationStart& start);

}  // namespace pellam
