// A background translation for tests: Start copies the whole source to the
// sink upper-cased on a thread of its own and then calls Done(1), as the
// real worker does, after sending the reports it was given to the error
// interface; destruction waits for that thread. Start can be made to fail.
#pragma once

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/text/char_class.h"

namespace pellam::engine::testing {

class FakeBackgroundTranslation final
    : public ComObject<FakeBackgroundTranslation, DispatchImpl<IBackgroundTranslation2>> {
 public:
  HRESULT start_result = S_OK;
  ComPtr<IDispatch> preferences;  // what Start was given
  // Severity and summary of each report the run sends (code 23).
  std::vector<std::pair<LONG, std::u16string>> reports;

  ~FakeBackgroundTranslation() override {
    if (worker_.joinable()) worker_.join();
  }

  HRESULT Terminate() override { return S_OK; }
  HRESULT get_Progress(INT* progress) override {
    *progress = -1;
    return S_OK;
  }
  HRESULT get_Running(LONG* running) override {
    *running = 0;
    return S_OK;
  }
  HRESULT Start(IDispatch* prefs, IDispatch* source, IDispatch* sink, IDispatch* progress,
                IDispatch* error_interface, IDispatch*) override {
    if (FAILED(start_result)) return start_result;
    preferences = prefs;
    ComPtr<ITranslationError> errors;
    if (error_interface) ComPtr(error_interface).As(&errors);
    ComPtr<ITranslationSource> in;
    ComPtr<ITranslationSink> out;
    ComPtr<ISimpleTranslationProgress> done;
    if (source) ComPtr(source).As(&in);
    if (sink) ComPtr(sink).As(&out);
    if (progress) ComPtr(progress).As(&done);
    worker_ = std::thread([in, out, done, errors, sent = reports] {
      while (in && out) {
        Bstr chunk;
        if (FAILED(in->ReadCharacters(chunk.Receive())) || chunk.Length() == 0) break;
        Bstr upper(ToUpper(chunk.view()));
        out->WriteCharacters(upper.Get());
      }
      for (const auto& [severity, summary] : sent) {
        if (errors) errors->LogError(severity, 23, {}, {}, {}, {}, Bstr(summary).Get());
      }
      if (done) done->Done(1);
    });
    return S_OK;
  }
  HRESULT get_TranslationContextResult(IDispatch** context) override {
    *context = nullptr;
    return S_OK;
  }

 private:
  std::thread worker_;
};

}  // namespace pellam::engine::testing
