// SimplePiggyTranslateHelperWithProgressAndNormalSink: the plain road's
// translation loop. Each translated sentence goes, after the progress step,
// to the client's sink: as WriteSentence with its word records when the sink
// is an IFancyTranslationSink, else as WriteCharacters. The text is written
// as translated, with the white space of the sentence's edges; no newline
// conversion. A failing sink call raises its HRESULT.
// One thread at a time, like its base.
#pragma once

#include "engine/server/simple_piggy_translate_helper_with_progress.h"

namespace pellam::engine {

class SimplePiggyTranslateHelperWithProgressAndNormalSink final
    : public SimplePiggyTranslateHelperWithProgress {
 public:
  // Raises HresultException(E_INVALIDARG) for a null sink.
  SimplePiggyTranslateHelperWithProgressAndNormalSink(IDispatch* source, IDispatch* sink,
                                                      IDispatch* progress, IDispatch* preferences,
                                                      IDispatch* error_interface);

 private:
  void DeliverSentence(const WordAlignments& words, std::size_t consumed,
                       std::u16string_view translation) override;

  ComPtr<IDispatch> sink_;
  // Which of the two sink interfaces the sink offers, asked at the first
  // sentence; E_NOINTERFACE there when it offers neither.
  ComPtr<IFancyTranslationSink> fancy_sink_;
  ComPtr<ITranslationSink> plain_sink_;
};

}  // namespace pellam::engine
