/*
 * Turns an exception held in an exception_ptr into the alert that tells the user about it.
 * QueueFailureAlert rethrows the exception inside its own try block and lets the matching handler
 * choose the text and severity; the helpers build the request from a plain text, a text with one
 * filled placeholder, or one of two applet texts. What no handler names goes on to the framework's
 * ExceptionAlertFor. Nothing is kept between calls.
 */
#include "batch/app/queue_failure_alert.h"

#include <string>

#include "batch/app/job_queuer.h"
#include "batch/documents/batch_texts.h"
#include "batch/documents/file_exceptions.h"
#include "framework/app/app_exceptions.h"
#include "framework/app/application_info.h"
#include "framework/texts/ui_language_names.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

using framework::AlertRequest;

AlertRequest Error(BatchTextId id) {
  return {framework::kAlertError, BatchText(id), {}, false};
}

// The message with its one placeholder ("%s", "%d" or "%x") filled.
AlertRequest ErrorWith(BatchTextId id, std::u16string_view argument) {
  // The search goes by kind, %s before %d before %x, not by position, and stops at the first hit.
  // A text "Error %d" with argument "5" becomes "Error 5"; a text without a placeholder is
  // returned unchanged and the argument is dropped.
  std::u16string text = BatchText(id);
  for (std::u16string_view placeholder : {u"%s", u"%d", u"%x"}) {
    if (const std::size_t at = text.find(placeholder); at != std::u16string::npos) {
      text.replace(at, placeholder.size(), argument);
      break;
    }
  }
  return {framework::kAlertError, std::move(text), {}, false};
}

AlertRequest Applet(const framework::AppletCreationError& e, BatchTextId plain, BatchTextId named) {
  return e.name.empty() ? Error(plain) : ErrorWith(named, framework::GetAppletDisplayName(e.name));
}

}  // namespace

AlertRequest QueueFailureAlert(std::exception_ptr failure) {
  using namespace framework;
  // The first matching handler wins, so one for a base class must stay below those for its derived
  // classes. `failure` must hold an exception, as std::rethrow_exception requires.
  try {
    std::rethrow_exception(failure);
  } catch (const UnsupportedFileVersion&) {
    return Error(BatchTextId::kInvalidInputFile);
  } catch (const OutputFileCreationError&) {
    return Error(BatchTextId::kCannotCreateOutput);
  } catch (const FileWriteError&) {
    return Error(BatchTextId::kErrorWritingOutput);
  } catch (const FileNoSpaceError&) {
    return Error(BatchTextId::kDiskFullWritingOutput);
  } catch (const TranslationEngineCreationErrorCannotBeStarted& e) {
    // Code -1 selects the text without a number; any other code, 0 included, is shown in decimal.
    return e.code == -1
               ? Error(BatchTextId::kEngineStartFailed)
               : ErrorWith(BatchTextId::kEngineStartFailedCode, ToUtf16(std::to_string(e.code)));
  } catch (const TranslationEngineCreationError&) {
    return Error(BatchTextId::kEngineStartFailed);
  } catch (const TranslationPreferencesCreationErrorCannotBeFound&) {
    return Error(BatchTextId::kOptionsNotFound);
  } catch (const TranslationPreferencesCreationErrorNotSupported&) {
    return {kAlertInformation, BatchText(BatchTextId::kOptionsNotSupported), {}, false};
  } catch (const TranslationPreferencesCreationErrorCannotBeStarted&) {
    return Error(BatchTextId::kOptionsNotOpened);
  } catch (const TranslationEngineLocatorCreationError&) {
    return Error(BatchTextId::kLocatorFailed);
  } catch (const TranslationPreferencesCreationError&) {
    return Error(BatchTextId::kOptionsNotCreated);
  } catch (const AppletCreationErrorCannotBeFound& e) {
    return Applet(e, BatchTextId::kAppletNotFound, BatchTextId::kAppletNotFoundNamed);
  } catch (const AppletCreationErrorCannotBeStarted& e) {
    return Applet(e, BatchTextId::kAppletNotStarted, BatchTextId::kAppletNotStartedNamed);
  } catch (const AppletCreationError& e) {
    return Applet(e, BatchTextId::kAppletNotCreated, BatchTextId::kAppletNotCreatedNamed);
  } catch (const CodePageNotInstalledException& e) {
    return ErrorWith(BatchTextId::kCodePageNotInstalled,
                     CodePageDisplayName(ToUtf16(std::to_string(e.code_page))));
  } catch (const InvalidCharacterEnteredException& e) {
    // Room for seven hex digits and the terminator; character 65 gives "41".
    char hex[8];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(e.character));
    return ErrorWith(BatchTextId::kInvalidCharacter, ToUtf16(hex));
  } catch (const IllegalFolderException&) {
    return Error(BatchTextId::kIllegalFolder);
  } catch (...) {
    // Silent errors, memory, error codes, HRESULTs and the rest.
    return ExceptionAlertFor(std::current_exception());
  }
}

}  // namespace pellam::batch
