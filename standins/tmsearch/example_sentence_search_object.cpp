#include "standins/tmsearch/example_sentence_search_object.h"

#include <string>

#include "platform/base/win_error.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"

namespace pellam::standins {
namespace {

constexpr char16_t kSource[] = u"P21MultiTMASearch.Application";

HRESULT Fail(HRESULT hr, std::u16string_view description) {
  return ReportError(hr, description, IID_IExampleSentenceSearch, kSource);
}

}  // namespace

ExampleSentenceSearchObject::ExampleSentenceSearchObject() {
  CoAddRefServerProcess();
}

ExampleSentenceSearchObject::~ExampleSentenceSearchObject() {
  CoReleaseServerProcess();
}

HRESULT ExampleSentenceSearchObject::Open(BSTR file_path, LONG* result) {
  if (result == nullptr) return E_POINTER;
  try {
    int32_t opened = 0;
    HRESULT hr;
    {
      std::lock_guard lock(mu_);
      hr = search_.Open(BstrView(file_path), &opened);
    }
    *result = opened;
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
      return Fail(
          hr, u"The example-sentence file cannot be read: " + std::u16string(BstrView(file_path)));
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) {
      return Fail(hr,
                  u"The example-sentence file is damaged: " + std::u16string(BstrView(file_path)));
    }
    return hr;
  } catch (...) {
    return HresultFromCurrentException();
  }
}

HRESULT ExampleSentenceSearchObject::Close() {
  std::lock_guard lock(mu_);
  return search_.Close();
}

HRESULT ExampleSentenceSearchObject::Search(BSTR language_pair, BSTR sentence, BSTR further_text,
                                            BSTR* translation, LONG* score) {
  if (translation == nullptr || score == nullptr) return E_POINTER;
  try {
    std::u16string found;
    int32_t found_score = -1;
    HRESULT hr;
    {
      std::lock_guard lock(mu_);
      hr = search_.Search(BstrView(language_pair), BstrView(sentence), BstrView(further_text),
                          &found, &found_score);
    }
    if (hr == E_UNEXPECTED) return Fail(hr, u"No example-sentence file is open.");
    if (FAILED(hr)) return hr;
    Bstr answer(found);
    SysFreeString(*translation);
    *translation = answer.Detach();
    *score = found_score;
    return S_OK;
  } catch (...) {
    return HresultFromCurrentException();
  }
}

}  // namespace pellam::standins
