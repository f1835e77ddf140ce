// A markup-scheme error sink that records every report, for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/markup/markup_scheme_error_sink.h"

namespace pellam::chain {

struct RecordedReport {
  int severity;
  int code;
  std::u16string argument;
  std::u16string summary;
};

class RecordingErrorSink : public MarkupSchemeErrorSink {
 public:
  void LogError(int severity, int code, std::u16string_view argument,
                std::u16string_view summary) override {
    reports.push_back({severity, code, std::u16string(argument), std::u16string(summary)});
  }

  // The codes reported, in order.
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const RecordedReport& report : reports) codes.push_back(report.code);
    return codes;
  }

  std::vector<RecordedReport> reports;
};

}  // namespace pellam::chain
