/*
 * Hands the client's text on to the caller and appends the same characters to one growing string,
 * from which Substring later cuts pieces. Both reads take the same path: query the client's source
 * for the needed interface, read into a local Bstr, record the text, and only then give it to the
 * caller. Positions therefore count from the first successful read and run on across reads of
 * either kind. The mutex covers only the recorded string and not the client call, so a slow read
 * does not hold up Substring.
 */
#include "composite/splitter_translation_source.h"

#include "platform/base/hresult.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::composite {
namespace {

constexpr char16_t kFullwidthExclamation = u'\uFF01';
constexpr char16_t kFullwidthQuestion = u'\uFF1F';
constexpr char16_t kIdeographicFullStop = u'\u3002';

}  // namespace

SplitterTranslationSource::SplitterTranslationSource(IDispatch* client_source, bool pos_settings,
                                                     bool japanese_english_spanish)
    : client_source_(client_source),
      pos_settings_(pos_settings),
      japanese_english_spanish_(japanese_english_spanish) {}

HRESULT SplitterTranslationSource::QueryInterface(REFIID iid, void** out) {
  // The class derives from the interface in either mode, so the base lookup would find it; the
  // refusal has to come first.
  if (!pos_settings_ && iid == IPOSSettingTranslationSource::kIid) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  return ComObject::QueryInterface(iid, out);
}

void SplitterTranslationSource::Record(std::u16string_view text) {
  std::lock_guard lock(mutex_);
  recorded_ += text;
}

HRESULT SplitterTranslationSource::ReadCharacters(BSTR* data) {
  if (!data) return STG_E_INVALIDPOINTER;
  *data = nullptr;
  return GuardComCall({}, [&] {
    ComPtr<ITranslationSource> source;
    if (!client_source_ || FAILED(client_source_.As(&source))) return E_NOTIMPL;
    Bstr text;
    const HRESULT hr = source->ReadCharacters(text.Receive());
    if (FAILED(hr)) return hr;
    std::u16string chunk(BstrView(text.Get()));
    if (japanese_english_spanish_) {
      // Testing i + 1 spares the last character and also holds for an empty chunk, where size() -
      // 1 would wrap. "A！B？" becomes "A。B？", with its length unchanged.
      for (std::size_t i = 0; i + 1 < chunk.size(); ++i) {
        if (chunk[i] == kFullwidthExclamation || chunk[i] == kFullwidthQuestion) {
          chunk[i] = kIdeographicFullStop;
        }
      }
    }
    // Allocated before recording, so a failure here leaves no recorded text that the caller never
    // received.
    Bstr handed(chunk);
    Record(chunk);
    *data = handed.Detach();
    return hr;
  });
}

HRESULT SplitterTranslationSource::ReadSentence(BSTR* data, VARIANT* starts, VARIANT* lengths,
                                                VARIANT* parts_of_speech) {
  if (!data) return STG_E_INVALIDPOINTER;
  *data = nullptr;
  return GuardComCall({}, [&] {
    ComPtr<IPOSSettingTranslationSource> source;
    if (!client_source_ || FAILED(client_source_.As(&source))) return E_NOTIMPL;
    Bstr text;
    const HRESULT hr = source->ReadSentence(text.Receive(), starts, lengths, parts_of_speech);
    if (FAILED(hr)) return hr;
    Record(text.view());
    *data = text.Detach();
    return hr;
  });
}

std::u16string SplitterTranslationSource::Substring(std::size_t position, std::size_t count) const {
  std::lock_guard lock(mutex_);
  // A position equal to the size is allowed and gives an empty string.
  if (position > recorded_.size()) throw HresultException(E_FAIL);
  return recorded_.substr(position, count);
}

}  // namespace pellam::composite
