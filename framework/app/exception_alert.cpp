/*
 * Turns an escaped exception into the alert that the message loop shows. ExceptionAlertFor
 * rethrows it and lets the catch clauses sort it by type; the small helpers build the request from
 * a text number and, where there is one, an argument. Requests made by the three report functions
 * carry the report flag, except the empty one for code 81.
 */
#include "framework/app/exception_alert.h"

#include <new>
#include <string>

#include "framework/app/app_exceptions.h"
#include "framework/app/application_info.h"
#include "framework/texts/ui_language_names.h"
#include "framework/texts/ui_texts.h"
#include "platform/base/hresult_exception.h"

namespace pellam::framework {
namespace {

// Widens byte by byte, which is right only for ASCII; the callers pass decimal or hexadecimal
// digits.
std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

AlertRequest Error(int text_id) {
  return {kAlertError, UiText(text_id), {}, false};
}

AlertRequest ErrorWith(int text_id, std::u16string_view argument) {
  return {kAlertError, FormatUiText(UiText(text_id), argument), {}, false};
}

// An exception without an applet name takes the plain text, as the named one would show a gap.
AlertRequest Applet(const AppletCreationError& e, int plain_id, int named_id) {
  return e.name.empty() ? Error(plain_id) : ErrorWith(named_id, GetAppletDisplayName(e.name));
}

}  // namespace

// Holds only empty strings and looks up no text, so it asks for little while memory is short.
AlertRequest OutOfMemoryReport() {
  return {kAlertOutOfMemory, {}, {}, true};
}

AlertRequest GeneralErrorReport() {
  return {kAlertGeneralError, {}, {}, true};
}

AlertRequest ErrorCodeReport(std::uint16_t code) {
  // The default request has id -1, so nothing is shown.
  if (code == 81) return {};
  std::u16string text = UiText(ui_text::kErrorCode + code);
  if (text.empty()) return GeneralErrorReport();
  return {kAlertError, std::move(text), {}, true};
}

// Clauses are tried from top to bottom and a base clause also catches derived types, so a new
// derived exception needs its clause above its base's.
AlertRequest ExceptionAlertFor(std::exception_ptr exception) {
  using namespace ui_text;
  try {
    std::rethrow_exception(exception);
  } catch (const SilentErrorException&) {
    return {};
  } catch (const std::bad_alloc&) {
    return OutOfMemoryReport();
  } catch (const ErrorCodeException& e) {
    return ErrorCodeReport(e.code);
  } catch (const HresultException&) {
    return GeneralErrorReport();
  } catch (const TranslationEngineCreationErrorCannotBeStarted& e) {
    // -1 stands for no code, so the text without a number is used.
    return e.code == -1 ? Error(kEngineCreation)
                        : ErrorWith(kEngineCreationCode, Ascii(std::to_string(e.code)));
  } catch (const TranslationEngineCreationError&) {
    return Error(kEngineCreation);
  } catch (const TranslationPreferencesCreationErrorCannotBeFound&) {
    return Error(kPreferencesNotFound);
  } catch (const TranslationPreferencesCreationErrorNotSupported&) {
    // The one case here shown as information rather than as an error.
    return {kAlertInformation, UiText(kPreferencesNotSupported), {}, false};
  } catch (const TranslationPreferencesCreationErrorCannotBeStarted&) {
    return Error(kPreferencesNotStarted);
  } catch (const TranslationEngineLocatorCreationError&) {
    return Error(kLocatorCreation);
  } catch (const TranslationPreferencesCreationError&) {
    return Error(kPreferencesCreation);
  } catch (const AppletCreationErrorCannotBeFound& e) {
    return Applet(e, kAppletNotFound, kAppletNotFoundNamed);
  } catch (const AppletCreationErrorCannotBeStarted& e) {
    return Applet(e, kAppletNotStarted, kAppletNotStartedNamed);
  } catch (const AppletCreationError& e) {
    return Applet(e, kAppletCreation, kAppletCreationNamed);
  } catch (const CodePageNotInstalledException& e) {
    return ErrorWith(kCodePageNotInstalled,
                     CodePageDisplayName(Ascii(std::to_string(e.code_page))));
  } catch (const InvalidCharacterEnteredException& e) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Takes the lowest four bits first and puts each digit in front: 0xE9 gives "9", then "e9".
    // The hex.empty() test makes character 0 give "0" instead of an empty string.
    for (unsigned value = e.character; hex.empty() || value != 0; value >>= 4) {
      hex.insert(hex.begin(), kHex[value & 0xF]);
    }
    return ErrorWith(kInvalidCharacter, Ascii(hex));
  } catch (...) {
    // Catches types not named above, so that no exception leaves this function for want of a
    // clause.
    return GeneralErrorReport();
  }
}

}  // namespace pellam::framework
