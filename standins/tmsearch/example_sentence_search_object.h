// The search server's automation object: IExampleSentenceSearch2 (dual;
// IExampleSentenceSearch with a search of many sentences in one call) over
// one ExampleSentenceSearch core. Each client that creates the class gets an
// object of its own, with its own open file.
//
// Thread-safe: calls may arrive on any thread of the server's multithreaded
// apartment; a mutex serialises them. Each object holds a server lock for its
// life, so the server exits once the last client has let go.
#pragma once

#include <mutex>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "standins/tmsearch/example_sentence_search.h"

namespace pellam::standins {

class ExampleSentenceSearchObject final
    : public ComObject<ExampleSentenceSearchObject, DispatchImpl<IExampleSentenceSearch2>,
                       SupportErrorInfoFor<IExampleSentenceSearch, IExampleSentenceSearch2>> {
 public:
  ExampleSentenceSearchObject();
  ~ExampleSentenceSearchObject() override;

  // *result is 1 when the file is open; failures carry error information
  // naming the file.
  HRESULT Open(BSTR file_path, LONG* result) override;
  HRESULT Close() override;
  // On success *translation (freed and replaced) and *score hold the best
  // pair's translation and score, or empty and -1 for no match; on failure
  // both are left as they were.
  HRESULT Search(BSTR language_pair, BSTR sentence, BSTR further_text, BSTR* translation,
                 LONG* score) override;
  // Each sentence of the array as Search finds it without further text, all
  // under one turn of the mutex. E_INVALIDARG for anything but an array of
  // texts; *translations and *scores are written on success only.
  HRESULT SearchMany(BSTR language_pair, VARIANT sentences, VARIANT* translations,
                     VARIANT* scores) override;

 private:
  std::mutex mu_;
  ExampleSentenceSearch search_;
};

}  // namespace pellam::standins
