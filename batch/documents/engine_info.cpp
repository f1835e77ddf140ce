/*
 * Each record is a plain run of checked writes: the names go through WriteWideString, and names
 * and style alike end in WriteStreamBytes, where a failed or short write becomes an exception. No
 * length or tag stands before a field, so the order of the calls is the record's format.
 */
#include "batch/documents/engine_info.h"

#include <limits>

#include "framework/styles/style_store.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/com_ptr.h"

namespace pellam::batch {
namespace {

// A Write that stored fewer bytes than given.
constexpr HRESULT kShortWrite = static_cast<HRESULT>(0x800401C4);

void WriteStyle(IStream* stream, IDispatch* preferences) {
  // The style is gathered in memory first, so a failure while saving it adds none of its bytes to
  // the stream.
  const std::vector<BYTE> style = framework::SaveStyleRecord(preferences);
  WriteStreamBytes(stream, style.data(), style.size());
}

}  // namespace

void WriteStreamBytes(IStream* stream, const void* data, std::size_t size) {
  if (stream == nullptr) throw HresultException(E_POINTER);
  // IStream::Write counts in a ULONG; the cast below would otherwise cut a larger size.
  if (size > std::numeric_limits<ULONG>::max()) throw HresultException(STG_E_DOCFILETOOLARGE);
  ULONG written = 0;
  ThrowIfFailed(stream->Write(data, static_cast<ULONG>(size), &written));
  if (written != size) throw HresultException(kShortWrite);
}

void WriteWideString(IStream* stream, std::u16string_view text) {
  // A view need not end in a NUL, hence the copy; "en" goes out as 6 bytes, an empty text as 2.
  std::u16string terminated(text);
  terminated += u'\0';
  WriteStreamBytes(stream, terminated.data(), terminated.size() * sizeof(char16_t));
}

void WriteTranslationEngineInfo3(IStream* stream, std::u16string_view language_pair,
                                 const framework::EngineSpecification& engine,
                                 IDispatch* preferences) {
  WriteWideString(stream, language_pair);
  WriteWideString(stream, engine.GetVersionIndependentFullName());
  if (preferences != nullptr) WriteStyle(stream, preferences);
}

void WriteTranslationEngineInfo(IStream* stream, const framework::EngineSpecification& engine,
                                IDispatch* preferences) {
  WriteWideString(stream, engine.GetFullName());
  WriteStyle(stream, preferences);
}

}  // namespace pellam::batch
