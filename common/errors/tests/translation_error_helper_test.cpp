// Reports reaching a client's ITranslationError: through a proxy as a client
// in another apartment sees them, with composed texts, given summaries, the
// thread's error information, and the standard exception report.
#include "common/errors/translation_error_helper.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "common/errors/exception_report.h"
#include "common/errors/tests/error_argument.h"
#include "common/errors/user_canceled_exception.h"
#include "common/testing/recording_error_sink.h"
#include "common/testing/ud_details_object.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/com_guard.h"
#include "platform/com/error_info.h"
#include "platform/com/loopback_channel.h"

namespace pellam::engine {
namespace {

using testing::Error;
using testing::RecordingErrorSink;

// Tests send reports through `client_`, a proxy, and read what arrived from `sink_`, the object
// behind it. A value lost or changed on the way through the proxy therefore shows up as a wrong
// report.
class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineInterfaces();
    sink_ = MakeComObject<RecordingErrorSink>();
    // A fatal failure here keeps the test body from running with a null proxy, which the helper
    // would quietly treat as having no error interface.
    ASSERT_EQ(LoopbackChannel::Wrap(sink_->Identity(), IID_IDispatch,
                                    reinterpret_cast<void**>(client_.GetAddressOf())),
              S_OK);
  }

  ComPtr<RecordingErrorSink> sink_;
  ComPtr<IDispatch> client_;  // the client's error object, as a proxy
};

std::u16string TakeErrorDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.GetAddressOf()) != S_OK) return u"<none>";
  Bstr description;
  info->GetDescription(description.Receive());
  return description.str();
}

// Sends the whole table first and compares afterwards, so the sink must also keep the order of the
// reports.
TEST_F(ErrorReportTest, ComposedTextsArriveWithTheArguments) {
  struct Case {
    long code;
    Variant argument;
    std::u16string text;
  };
  const Case cases[] = {
      {1, Variant(u"file:///User.zdujct"), u"Cannot find the dictionary 'file:///User.zdujct'"},
      {13, Error(E_INVALIDARG), u"Unknown error message (HRESULT = E_INVALIDARG)."},
      {13, Error(static_cast<HRESULT>(0x80041234)),
       u"Unknown error message (HRESULT = 0x80041234)."},
      {33, Variant(LONG{1252}), u"Missing required code page: '0x4e4'"},
      {28, Variant(u"<辞書>"), u"Ignoring unrecognized input in markup scheme file: '<辞書>'"},
      {8, Variant(), u"Unknown error message (#8,,,,)- []"},
      {7, Variant(), u"Translation canceled (by user)."},
  };
  for (const Case& c : cases) {
    ITranslationErrorHelper(client_.Get())
        .LogError(3, c.code, c.argument.get(), nullptr, nullptr, nullptr, nullptr);
  }
  const auto reports = sink_->reports();
  ASSERT_EQ(reports.size(), std::size(cases));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(cases[i].code);
    EXPECT_EQ(reports[i].severity, 3);
    EXPECT_EQ(reports[i].code, cases[i].code);
    EXPECT_EQ(reports[i].summary, cases[i].text);
    EXPECT_EQ(reports[i].arguments[0].vt(), cases[i].argument.vt());
    // The null arguments of LogError must reach the client as VT_EMPTY.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(reports[i].arguments[k].vt(), VT_EMPTY);
  }
  // Each report replaces the thread's error information, so only the text of the last row is left.
  EXPECT_EQ(TakeErrorDescription(), cases[std::size(cases) - 1].text);
}

// The four arguments differ in type or value, so a swapped pair would be noticed. Code 27 has a
// text of its own, yet the given summary wins, both in the report and in the error information.
TEST_F(ErrorReportTest, AGivenSummaryPassesUnchangedWithAllFourArguments) {
  const Variant a(u"a"), b(LONG{2}), c(2.5), d(u"d");
  ITranslationErrorHelper(client_.Get())
      .LogError(2, 27, a.get(), b.get(), c.get(), d.get(), u"my own words");
  const auto reports = sink_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].summary, u"my own words");
  EXPECT_EQ(reports[0].severity, 2);
  EXPECT_EQ(BstrView(reports[0].arguments[0]->bstrVal), u"a");
  EXPECT_EQ(reports[0].arguments[1]->lVal, 2);
  EXPECT_EQ(reports[0].arguments[2]->dblVal, 2.5);
  EXPECT_EQ(BstrView(reports[0].arguments[3]->bstrVal), u"d");
  EXPECT_EQ(TakeErrorDescription(), u"my own words");
}

// Switches off both optional steps of LogError, leaving the bare call to the client.
class NoSummaryHelper : public ITranslationErrorHelper {
 public:
  using ITranslationErrorHelper::ITranslationErrorHelper;
  bool BuildsSummary() const override { return false; }
  bool SetsErrorInfo() const override { return false; }
};

TEST_F(ErrorReportTest, ASubclassMayLeaveTheSummaryAndTheErrorInfoAlone) {
  SetErrorInfo(0, nullptr);
  NoSummaryHelper(client_.Get()).LogError(3, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  const auto reports = sink_->reports();
  ASSERT_EQ(reports.size(), 1u);
  // The text was never filled, so the client gets a null BSTR, which is told apart from an empty
  // summary.
  EXPECT_TRUE(reports[0].summary_is_null);
  EXPECT_EQ(TakeErrorDescription(), u"<none>");
}

// Covers the two ways to have no error interface: no object at all, and an object that does not
// answer ITranslationError. In both cases LogError must return before it sets any error
// information.
TEST_F(ErrorReportTest, WithoutAnErrorInterfaceNothingHappens) {
  SetErrorInfo(0, nullptr);
  auto refusing = MakeComObject<testing::UDDetailsObject>(0, u"", u"");
  for (IDispatch* object :
       {static_cast<IDispatch*>(nullptr), static_cast<IDispatch*>(refusing.Get())}) {
    ITranslationErrorHelper helper(object);
    EXPECT_FALSE(helper.reports());
    helper.LogError(3, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(TakeErrorDescription(), u"<none>");
}

// The sink is called directly here, without the proxy, and its HRESULT must come out of LogError
// unchanged. ReportCurrentException is what swallows such a failure, as the last part of
// StandardExceptionReport shows.
TEST_F(ErrorReportTest, AFailingClientIsRaisedToTheReporter) {
  auto failing = MakeComObject<RecordingErrorSink>(RPC_E_DISCONNECTED);
  try {
    ITranslationErrorHelper(failing.Get())
        .LogError(3, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), RPC_E_DISCONNECTED);
  }
}

// Each row raises one kind of exception and gives the report expected from it. Throwing an int
// shows that even a value outside the std::exception family ends as code 9999.
TEST_F(ErrorReportTest, StandardExceptionReport) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    long severity, code;
    VARTYPE first;
    std::u16string text;
  };
  const Case cases[] = {
      {"cancel", [] { throw UserCanceledException(); }, 2, 7, VT_EMPTY,
       u"Translation canceled (by user)."},
      {"HRESULT", [] { throw HresultException(E_NOINTERFACE); }, 3, 13, VT_ERROR,
       u"Unknown error message (HRESULT = E_NOINTERFACE)."},
      {"memory", [] { throw std::bad_alloc(); }, 3, 15, VT_EMPTY,
       u"Out of memory (or some similar non-specific error)."},
      {"anything else", [] { throw std::runtime_error("x"); }, 3, 9999, VT_EMPTY,
       u"Unknown translation engine error."},
      {"not even an exception", [] { throw 42; }, 3, 9999, VT_EMPTY,
       u"Unknown translation engine error."},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (...) {
      // The call has to stay inside the handler, since the report is made by rethrowing the active
      // exception.
      ReportCurrentException(client_.Get());
    }
  }
  const auto reports = sink_->reports();
  ASSERT_EQ(reports.size(), std::size(cases));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(reports[i].severity, cases[i].severity);
    EXPECT_EQ(reports[i].code, cases[i].code);
    EXPECT_EQ(reports[i].arguments[0].vt(), cases[i].first);
    EXPECT_EQ(reports[i].summary, cases[i].text);
  }

  auto failing = MakeComObject<RecordingErrorSink>(E_FAIL);
  try {
    throw std::bad_alloc();
  } catch (...) {
    ReportCurrentException(failing.Get());  // swallowed
  }
  // The sink records a report even when it answers with a failure, so a count of 1 proves that the
  // client was reached and only its answer was dropped.
  EXPECT_EQ(failing->reports().size(), 1u);
}

}  // namespace
}  // namespace pellam::engine
