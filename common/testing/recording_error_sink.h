// A client's ITranslationError for tests: records every report it receives,
// or refuses them all with a chosen HRESULT. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/variant.h"

namespace pellam::engine::testing {

// One LogError call as it arrived; the summary is held as a string of its own, so it outlives the
// caller's BSTR.
struct Report {
  long severity = 0;
  long code = 0;
  Variant arguments[4];
  // A null BSTR stands for an empty string in COM, so the text alone could not tell the two apart.
  bool summary_is_null = true;
  std::u16string summary;
};

class RecordingErrorSink final
    : public ComObject<RecordingErrorSink, DispatchImpl<ITranslationError>> {
 public:
  explicit RecordingErrorSink(HRESULT answer = S_OK) : answer_(answer) {}

  HRESULT LogError(LONG severity, LONG code, VARIANT arg1, VARIANT arg2, VARIANT arg3, VARIANT arg4,
                   BSTR summary) override {
    Report report;
    report.severity = severity;
    report.code = code;
    // Gathered by address so that the loop can index them: arg1 lands in arguments[0], arg4 in
    // arguments[3].
    const VARIANT* given[] = {&arg1, &arg2, &arg3, &arg4};
    for (int i = 0; i < 4; ++i) report.arguments[i] = Variant(*given[i]);
    report.summary_is_null = summary == nullptr;
    report.summary = std::u16string(BstrView(summary));
    // The report is complete before the lock is taken, so only the append runs under it.
    std::lock_guard guard(lock_);
    reports_.push_back(std::move(report));
    // A refused report is recorded all the same: with E_FAIL as the answer the caller sees a
    // failure and reports() still holds the entry.
    return answer_;
  }

  // Returns a copy made under the lock, so a test can walk it while other threads go on logging.
  std::vector<Report> reports() {
    std::lock_guard guard(lock_);
    return reports_;
  }

 private:
  HRESULT answer_;
  std::mutex lock_;
  std::vector<Report> reports_;
};

}  // namespace pellam::engine::testing
