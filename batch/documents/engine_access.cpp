/*
 * Wraps engine and style calls so that callers work with standard vectors and exceptions instead
 * of COM arrays and result codes, and fills placeholders in message texts. The functions share no
 * state.
 */
#include "batch/documents/engine_access.h"

#include <cstring>

#include "common/style/preferences_accessor.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace pellam::batch {

std::vector<std::uint32_t> FindNextEndsTimed(IDispatch* engine, IDispatch* source, unsigned start,
                                             IDispatch* error_sink, unsigned milliseconds) {
  // A null engine is reported exactly like one that lacks the interface.
  ComPtr<ISentenceEndFinder3> finder;
  if (engine == nullptr ||
      FAILED(engine->QueryInterface(IID_ISentenceEndFinder3,
                                    reinterpret_cast<void**>(finder.GetAddressOf())))) {
    throw HresultException(E_NOINTERFACE);
  }
  Variant ends;
  ThrowIfFailed(finder->FindNextEndsTimed(source, start, error_sink, milliseconds, ends.Receive()));
  const engine::SafeArrayReader reader(ends.get());
  // An empty result passes whatever its element size; otherwise the size must match, because the
  // bytes are copied raw below.
  if (reader.size_bytes() != 0 && reader.element_size() != sizeof(std::uint32_t))
    throw HresultException(E_INVALIDARG);
  std::vector<std::uint32_t> result(reader.size_bytes() / sizeof(std::uint32_t));
  if (!result.empty())
    std::memcpy(result.data(), reader.data(), result.size() * sizeof(std::uint32_t));
  return result;
}

std::vector<std::string> GetDictionaryListAnsi(IDispatch* preferences) {
  std::vector<std::string> names;
  for (const std::u16string& name : PreferencesAccessor(preferences).GetDictionaryList())
    names.push_back(ToUtf8(name));
  return names;
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view needle,
                          std::u16string_view replacement) {
  std::u16string result(text);
  if (needle.empty()) return result;
  // The search resumes behind the inserted text. Replacing "a" with "aa" in "aba" gives "aabaa"
  // and ends; resuming at the match itself would never finish.
  for (std::size_t at = result.find(needle); at != std::u16string::npos;
       at = result.find(needle, at + replacement.size())) {
    result.replace(at, needle.size(), replacement);
  }
  return result;
}

std::u16string FormatCaretMessage(std::u16string_view pattern,
                                  const std::array<std::u16string_view, 4>& values) {
  std::u16string result;
  result.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A caret at the very end, or before anything but 0 to 3, is copied as it stands: "^5" stays
    // "^5".
    if (pattern[i] == u'^' && i + 1 < pattern.size() && pattern[i + 1] >= u'0' &&
        pattern[i + 1] <= u'3') {
      result += values[pattern[i + 1] - u'0'];
      ++i;
    } else {
      result += pattern[i];
    }
  }
  return result;
}

}  // namespace pellam::batch
