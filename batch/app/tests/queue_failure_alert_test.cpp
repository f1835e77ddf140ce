// The queue driver's message for each failure that escapes a job, in the
// three UI languages where it matters.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "batch/app/job_queuer.h"
#include "batch/app/queue_failure_alert.h"
#include "batch/documents/file_exceptions.h"
#include "framework/app/app_exceptions.h"
#include "framework/texts/ui_language_setting.h"
#include "platform/base/hresult_exception.h"

namespace pellam::batch {
namespace {

using namespace framework;

// The four parts of one table row: what to throw, and what the alert built from it must hold. The
// throw is wrapped in a function so that it happens inside AlertFor, not while the table is being
// filled.
struct Case {
  const char* name;
  std::function<void()> raise;
  int id;
  std::u16string text;  // the message (the first insert)
};

// std::current_exception() is non-null only while a handler is active, so the alert is built
// inside the catch block. A `raise` that returns normally yields a default AlertRequest.
framework::AlertRequest AlertFor(const std::function<void()>& raise) {
  try {
    raise();
  } catch (...) {
    return QueueFailureAlert(std::current_exception());
  }
  return {};
}

TEST(QueueFailureAlertTest, EachFailureHasItsMessage) {
  // The language setting is shared by the whole process, so the expected English texts need index
  // 0 set first.
  GetUiLanguageSetting().SetIndex(0);
  const Case cases[] = {
      {"unsupported version", [] { throw UnsupportedFileVersion{}; }, kAlertError,
       u"Invalid input file."},
      {"output not created", [] { throw OutputFileCreationError{}; }, kAlertError,
       u"Could not create output file.  "},
      {"write error", [] { throw FileWriteError{}; }, kAlertError, u"Error writing output file.  "},
      {"disk full", [] { throw FileNoSpaceError{}; }, kAlertError,
       u"Not enough disk space to write output file.  "},
      {"engine code 5", [] { throw TranslationEngineCreationErrorCannotBeStarted(5); }, kAlertError,
       u"An error occurred finding or starting the translation engine: a required component is "
       u"missing or damaged (Error code 5). Please re-install the translation software."},
      {"no options editor", [] { throw TranslationPreferencesCreationErrorNotSupported{}; },
       kAlertInformation, u"This translation engine does not support translation options."},
      {"invalid character", [] { throw InvalidCharacterEnteredException{u'\x1f'}; }, kAlertError,
       u"Invalid character: '0x1f' cannot be entered here."},
      {"root folder", [] { throw IllegalFolderException{}; }, kAlertError, u"Illegal folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Engine code 5, for example, has to reappear in the text as "(Error code 5)", and the
    // character 0x1f as '0x1f'.
    const AlertRequest alert = AlertFor(c.raise);
    EXPECT_EQ(alert.id, c.id);
    EXPECT_EQ(alert.insert0, c.text);
    EXPECT_FALSE(alert.report);
  }
}

TEST(QueueFailureAlertTest, TheRestAreTheFrameworksReportsOrNothing) {
  // An id of -1 stands for no message at all. The int thrown below shows that even a type outside
  // std::exception ends in the general report.
  EXPECT_EQ(AlertFor([] { throw SilentErrorException{}; }).id, -1);
  EXPECT_EQ(AlertFor([] { throw std::bad_alloc(); }), OutOfMemoryReport());
  EXPECT_EQ(AlertFor([] { throw HresultException(E_FAIL); }), GeneralErrorReport());
  EXPECT_EQ(AlertFor([] { throw 42; }), GeneralErrorReport());
}

TEST(QueueFailureAlertTest, TheTextFollowsTheUiLanguage) {
  GetUiLanguageSetting().SetIndex(1);
  EXPECT_EQ(AlertFor([] { throw UnsupportedFileVersion{}; }).insert0, u"不正なファイルです。");
  GetUiLanguageSetting().SetIndex(2);
  EXPECT_EQ(AlertFor([] { throw UnsupportedFileVersion{}; }).insert0,
            u"Archivo de entrada inválido.");
  // Back to index 0, so that tests running later in this process find English again.
  GetUiLanguageSetting().SetIndex(0);
}

}  // namespace
}  // namespace pellam::batch
