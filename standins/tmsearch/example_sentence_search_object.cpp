/*
 * Adapts the search core to COM. Each method hands its arguments to the core under the mutex,
 * releases it, and only then builds error descriptions or the caller's results. Open, Search and
 * SearchMany turn exceptions into HRESULTs so that none crosses the interface. A search needs an
 * earlier successful Open on the same object, else it reports E_UNEXPECTED.
 */
#include "standins/tmsearch/example_sentence_search_object.h"

#include <span>
#include <string>
#include <vector>

#include "platform/base/win_error.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_to_wstring_vector.h"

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
      // The inner block ends the lock before any error text is built, so other callers wait only
      // for the core's own work.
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
    // The copy is made before the caller's text is freed, so an exception here leaves both in/out
    // values as they were.
    Bstr answer(found);
    SysFreeString(*translation);
    *translation = answer.Detach();
    *score = found_score;
    return S_OK;
  } catch (...) {
    return HresultFromCurrentException();
  }
}

HRESULT ExampleSentenceSearchObject::SearchMany(BSTR language_pair, VARIANT sentences,
                                                VARIANT* translations, VARIANT* scores) {
  if (translations == nullptr || scores == nullptr) return E_POINTER;
  try {
    // A VARIANT that is no array of texts throws here, before the mutex is taken or an output
    // touched.
    const std::vector<std::u16string> asked = VariantToWStringVector(sentences);
    std::vector<std::u16string> found(asked.size());
    SafeArray found_scores = SafeArray::Vector(VT_I4, static_cast<ULONG>(asked.size()));
    HRESULT hr = S_OK;
    {
      // Locks are released in reverse order at the end of this block: first the mutex, then the
      // array data, which must be unlocked before the array is detached below.
      SafeArrayDataLock data(found_scores.Get());
      ThrowIfFailed(data.hr());
      const std::span<LONG> score = data.Elements<LONG>();
      std::lock_guard lock(mu_);
      // Stops at the first failure; the partial answers are then dropped with the locals. With no
      // sentences the core is not called and hr stays S_OK.
      for (std::size_t i = 0; i < asked.size() && SUCCEEDED(hr); ++i) {
        int32_t one_score = -1;
        hr = search_.Search(BstrView(language_pair), asked[i], {}, &found[i], &one_score);
        score[i] = one_score;
      }
    }
    if (hr == E_UNEXPECTED) return Fail(hr, u"No example-sentence file is open.");
    if (FAILED(hr)) return hr;
    // The text array is finished before either output is written; after it only ownership moves to
    // the caller.
    Variant texts;
    WStringVectorToBstrArray(found, texts.get());
    texts.Detach(translations);
    scores->vt = VT_ARRAY | VT_I4;
    scores->parray = found_scores.Detach();
    return S_OK;
  } catch (...) {
    return HresultFromCurrentException();
  }
}

}  // namespace pellam::standins
