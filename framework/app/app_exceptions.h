// The exceptions that the user-facing programs throw to report a failure to
// the user. Nobody in between catches them: the message loop's handler
// (ExceptionAlertFor) turns each into its alert and the program goes on.
// A derived class is reported by its own text, before its base's.
// Besides these, code throws ErrorCodeException (a document or
// user-dictionary error code) and pellam::HresultException (a failing call).
//
// Threading: plain values, thrown and caught on one thread. Not guaranteed:
// any of them reaches the handler when thrown outside the user-interface
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace pellam::framework {

// An error the user has already been told about.
struct SilentErrorException {};

struct TranslationEngineCreationError {};
struct TranslationEngineCreationErrorCannotBeStarted : TranslationEngineCreationError {
  explicit TranslationEngineCreationErrorCannotBeStarted(int error_code = -1) : code(error_code) {}
  int code;  // -1: none
};

struct TranslationEngineLocatorCreationError {};

struct TranslationPreferencesCreationError {};
struct TranslationPreferencesCreationErrorNotSupported : TranslationPreferencesCreationError {};
struct TranslationPreferencesCreationErrorCannotBeFound : TranslationPreferencesCreationError {};
struct TranslationPreferencesCreationErrorCannotBeStarted : TranslationPreferencesCreationError {};

struct AppletCreationError {
  explicit AppletCreationError(std::u16string applet_name = {}) : name(std::move(applet_name)) {}
  std::u16string name;  // may be empty
};
struct AppletCreationErrorCannotBeFound : AppletCreationError {
  using AppletCreationError::AppletCreationError;
};
struct AppletCreationErrorCannotBeStarted : AppletCreationError {
  using AppletCreationError::AppletCreationError;
};

struct CodePageNotInstalledException {
  int code_page;
};

struct InvalidCharacterEnteredException {
  char16_t character;
};

struct RegistryEntryNotFound {};

// A 16-bit document or user-dictionary error code (see ApplicationInfo).
struct ErrorCodeException {
  std::uint16_t code;
};

}  // namespace pellam::framework
