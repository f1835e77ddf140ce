#include "engine/chain/source/translation_source_reader.h"

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace pellam::chain {
namespace {

void Check(HRESULT hr) {
  if (FAILED(hr)) throw HresultException(hr);
}

// The element count of a one-dimensional array of `element` carried by `v`.
ULONG ArrayLength(const VARIANT& v, VARTYPE element) {
  if (v.vt != (VT_ARRAY | element) || !v.parray || SafeArrayGetDim(v.parray) != 1)
    throw HresultException(E_INVALIDARG);
  VARTYPE stored = VT_EMPTY;
  Check(SafeArrayGetVartype(v.parray, &stored));
  if (stored != element) throw HresultException(E_INVALIDARG);
  LONG lower = 0, upper = 0;
  Check(SafeArrayGetLBound(v.parray, 1, &lower));
  Check(SafeArrayGetUBound(v.parray, 1, &upper));
  return static_cast<ULONG>(upper - lower + 1);
}

// The three arrays of one ReadSentence: none at all (a VT_EMPTY start), or
// three of equal length with the element types the settings are read as.
void CheckPartOfSpeechArrays(const VARIANT& start, const VARIANT& length, const VARIANT& pos) {
  if (start.vt == VT_EMPTY) return;
  ULONG n = ArrayLength(start, VT_I4);
  if (ArrayLength(length, VT_I4) != n || ArrayLength(pos, VT_BSTR) != n)
    throw HresultException(E_INVALIDARG);
}

}  // namespace

TranslationSourceReader::TranslationSourceReader(IUnknown* source, PartOfSpeechArrays arrays)
    : arrays_(arrays) {
  if (!source) throw HresultException(E_INVALIDARG);
  ComPtr<IUnknown> object(source);
  if (FAILED(object.As(&sentences_)) && FAILED(object.As(&characters_)))
    throw HresultException(E_NOINTERFACE);
}

TranslationSourceReader::Piece TranslationSourceReader::Read() {
  Bstr text;
  Piece piece;
  if (sentences_) {
    Variant start, length, pos;
    Check(
        sentences_->ReadSentence(text.Receive(), start.Receive(), length.Receive(), pos.Receive()));
    if (arrays_ == PartOfSpeechArrays::kChecked) CheckPartOfSpeechArrays(*start, *length, *pos);
    piece.sentence = true;
  } else {
    Check(characters_->ReadCharacters(text.Receive()));
  }
  piece.text = BstrView(text.Get());
  return piece;
}

}  // namespace pellam::chain
