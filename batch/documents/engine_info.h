// The two records a translation-editor workspace keeps about the engine and
// style of a translation: the version-3 record (language pair, the engine's
// version-independent name, the saved style) and the older one (the
// engine's full name, the saved style). Names are UTF-16LE, each ended by a
// 16-bit NUL; the style is exactly the bytes its IPersistStream::Save
// wrote, nothing more.
//
// The caller's thread; engine calls are calls into the engine's process.
// Failing HRESULTs raise HresultException; a stream taking fewer bytes than
// given raises CONVERT10_E_STG_FMT (0x800401C4). Not guaranteed: a record
// whose writing throws is left partly written in the stream.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "framework/engines/engine_specification.h"
#include "platform/storage/storage.h"

namespace pellam::batch {

// `size` bytes in one Write; fewer taken raises CONVERT10_E_STG_FMT.
void WriteStreamBytes(IStream* stream, const void* data, std::size_t size);
// `text` and a 16-bit NUL, in one Write.
void WriteWideString(IStream* stream, std::u16string_view text);

// The version-3 record: `language_pair`, the version-independent full name
// of `engine` (the job's own), then the saved style when `preferences` is
// not null. An empty `engine` raises E_NOINTERFACE after the pair is written.
void WriteTranslationEngineInfo3(IStream* stream, std::u16string_view language_pair,
                                 const framework::EngineSpecification& engine,
                                 IDispatch* preferences);
// The older record: the full name of `engine`, then the saved style
// (E_POINTER without `preferences`).
void WriteTranslationEngineInfo(IStream* stream, const framework::EngineSpecification& engine,
                                IDispatch* preferences);

}  // namespace pellam::batch
