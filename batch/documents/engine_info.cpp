#include "batch/documents/engine_info.h"

#include <limits>

#include "platform/base/hresult_exception.h"
#include "platform/com/com_ptr.h"
#include "platform/storage/memory_stream.h"

namespace pellam::batch {
namespace {

// A Write that stored fewer bytes than given.
constexpr HRESULT kShortWrite = static_cast<HRESULT>(0x800401C4);

void WriteStyle(IStream* stream, IDispatch* preferences) {
  const std::vector<BYTE> style = SaveStyleBytes(preferences);
  WriteStreamBytes(stream, style.data(), style.size());
}

}  // namespace

void WriteStreamBytes(IStream* stream, const void* data, std::size_t size) {
  if (stream == nullptr) throw HresultException(E_POINTER);
  if (size > std::numeric_limits<ULONG>::max()) throw HresultException(STG_E_DOCFILETOOLARGE);
  ULONG written = 0;
  ThrowIfFailed(stream->Write(data, static_cast<ULONG>(size), &written));
  if (written != size) throw HresultException(kShortWrite);
}

void WriteWideString(IStream* stream, std::u16string_view text) {
  std::u16string terminated(text);
  terminated += u'\0';
  WriteStreamBytes(stream, terminated.data(), terminated.size() * sizeof(char16_t));
}

std::vector<BYTE> SaveStyleBytes(IUnknown* preferences) {
  if (preferences == nullptr) throw HresultException(E_POINTER);
  ComPtr<IPersistStream> persist;
  ThrowIfFailed(preferences->QueryInterface(IPersistStream::kIid,
                                            reinterpret_cast<void**>(persist.GetAddressOf())));
  ComPtr<IStream> memory;
  ThrowIfFailed(CreateMemoryStream(memory.GetAddressOf()));
  ThrowIfFailed(persist->Save(memory.Get(), FALSE));
  // The stream's content is what Save wrote: no block tail comes along.
  std::vector<BYTE> bytes;
  ThrowIfFailed(ReadStreamBytes(memory.Get(), &bytes));
  return bytes;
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
