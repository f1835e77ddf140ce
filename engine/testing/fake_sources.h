// Client source objects for the tests: one that hands out chunks through
// ITranslationSource, one that hands out sentences (with part-of-speech
// arrays) through IPOSSettingTranslationSource. Both end with empty texts
// and count the calls made to them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace pellam::chain::testing {

class ChunkSource final : public ComObject<ChunkSource, DispatchImpl<ITranslationSource>> {
 public:
  explicit ChunkSource(std::vector<std::u16string> chunks, HRESULT fail_after = S_OK)
      : chunks_(std::move(chunks)), fail_(fail_after) {}
  // The whole of `text` in chunks of `size` characters.
  static ComPtr<ChunkSource> Split(std::u16string_view text, std::size_t size) {
    std::vector<std::u16string> chunks;
    for (std::size_t i = 0; i < text.size(); i += size) chunks.emplace_back(text.substr(i, size));
    return MakeComObject<ChunkSource>(std::move(chunks));
  }

  HRESULT ReadCharacters(BSTR* data) override {
    ++reads;
    if (next_ == chunks_.size() && FAILED(fail_)) return fail_;
    *data = next_ < chunks_.size() ? AllocBstr(chunks_[next_++]) : nullptr;
    return S_OK;
  }
  int reads = 0;

 private:
  std::vector<std::u16string> chunks_;
  std::size_t next_ = 0;
  HRESULT fail_;
};

// A VARIANT holding a vector of `count` elements of `vt`, as a part-of-speech
// array of a sentence.
inline Variant VectorVariant(VARTYPE vt, ULONG count) {
  Variant v;
  v->parray = SafeArray::Vector(vt, count).Detach();
  v->vt = VT_ARRAY | vt;
  return v;
}

class SentenceSource final
    : public ComObject<SentenceSource, DispatchImpl<IPOSSettingTranslationSource>> {
 public:
  struct Sentence {
    std::u16string text;
    // The start, length and part-of-speech VARIANTs handed out with it.
    Variant start, length, pos;
  };
  explicit SentenceSource(std::vector<Sentence> sentences) : sentences_(std::move(sentences)) {}

  HRESULT ReadSentence(BSTR* data, VARIANT* start, VARIANT* length, VARIANT* pos) override {
    ++reads;
    if (next_ == sentences_.size()) {
      *data = AllocBstr(u"");
      return S_OK;
    }
    Sentence& s = sentences_[next_++];
    *data = AllocBstr(s.text);
    s.start.Detach(start);
    s.length.Detach(length);
    s.pos.Detach(pos);
    return S_OK;
  }
  int reads = 0;

 private:
  std::vector<Sentence> sentences_;
  std::size_t next_ = 0;
};

// An object that is no source at all.
class NotASource final : public ComObject<NotASource, DispatchImpl<ITranslationSink>> {
 public:
  HRESULT WriteCharacters(BSTR) override { return S_OK; }
};

}  // namespace pellam::chain::testing
