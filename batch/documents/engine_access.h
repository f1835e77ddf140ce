// What the batch translator asks of an engine beyond starting a request:
// where the sentences of a text end; the dictionaries of a style; and the
// filling of the numbered
// placeholders of its message templates.
//
// Any thread (an engine call is a call into the engine's process). Failing
// HRESULTs raise HresultException.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

struct IDispatch;

namespace pellam::batch {

// The ends of the sentences `source` holds from `start`, found within about
// `milliseconds`, as offsets from the start of its text. E_NOINTERFACE when
// the engine has no sentence-end search; E_INVALIDARG for a result that is
// neither empty nor a one-dimensional array of 32-bit integers.
std::vector<std::uint32_t> FindNextEndsTimed(IDispatch* engine, IDispatch* source, unsigned start,
                                             IDispatch* error_sink, unsigned milliseconds);

// The style's dictionary names ("Dictionary_0", "Dictionary_1", ... up to
// the first empty or missing one) in the ANSI code page (UTF-8); empty for a
// null object or a style without dictionaries.
std::vector<std::string> GetDictionaryListAnsi(IDispatch* preferences);

// Every occurrence of `needle` replaced, left to right; an empty needle
// changes nothing.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view needle,
                          std::u16string_view replacement);
// "^0" to "^3" filled with the four values in one pass: a placeholder
// inside a value is text, never filled again.
std::u16string FormatCaretMessage(std::u16string_view pattern,
                                  const std::array<std::u16string_view, 4>& values);

}  // namespace pellam::batch
