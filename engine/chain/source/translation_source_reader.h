// Reads a client's source object piece by piece: whole sentences through
// IPOSSettingTranslationSource when the object offers it, else chunks of
// text through ITranslationSource. An empty text means the end of the input.
// Part-of-speech arrays that come with a sentence are either checked (three
// one-dimensional arrays of as many elements, the start and length arrays
// of 32-bit integers (VT_I4) and the names of strings (VT_BSTR)) or ignored,
// as the reader's user chooses; nothing in the chain uses their contents.
// Runs on the thread of its reader; not thread-safe.
#pragma once

#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::chain {

enum class PartOfSpeechArrays { kChecked, kIgnored };

class TranslationSourceReader {
 public:
  // Throws HresultException(E_INVALIDARG) for a null source and
  // HresultException(E_NOINTERFACE) when it offers neither interface.
  TranslationSourceReader(IUnknown* source, PartOfSpeechArrays arrays);

  struct Piece {
    std::u16string text;
    // True when the text is one sentence from ReadSentence.
    bool sentence = false;
  };
  // The next piece; a null string from the client reads as empty. Throws
  // HresultException with the client's HRESULT when its call fails and, when
  // they are checked, with E_INVALIDARG when its part-of-speech arrays are
  // malformed.
  Piece Read();

 private:
  PartOfSpeechArrays arrays_;
  ComPtr<IPOSSettingTranslationSource> sentences_;
  ComPtr<ITranslationSource> characters_;
};

}  // namespace pellam::chain
