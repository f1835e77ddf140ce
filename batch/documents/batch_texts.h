// The batch translator's own texts in the three UI languages: the states of
// a file-list item, the lines the job run writes to the error log, the
// messages of the queue driver's alerts and the translated-name pattern.
// BatchText picks the UI language at the moment it is called (0 English,
// 1 Japanese, any other value Spanish). Placeholders: "%s" and "%d" in the
// alert messages, "^0" in the "cannot read" lines (FormatCaretMessage).
//
// Constant tables; any thread. Not guaranteed: the Spanish item states and
// "cannot read" lines are ours (the program shipped English or wrong ones).
#pragma once

#include <string>
#include <string_view>

namespace pellam::batch {

enum class BatchTextId {
  // File-list item states.
  kStateUnprocessed,
  kStateWaiting,
  kStateTranslating,
  kStateTranslated,
  kStateCanceled,
  kStateFailed,
  // Error-log lines of the job run.
  kLogFileIgnored,  // %s: the source path
  kLogFileIgnoredReason,
  kLogInvalidInputFile,
  kLogCannotReadOffice,  // ^0: the source's file name
  kLogCannotReadHtml,
  kLogCannotReadPdf,
  kLogCannotOpenInput,
  kLogErrorDuringTranslation,
  kLogEngineEnded,
  // Alerts of the queue driver (M1 .. M19) and of queueing a folder.
  kInvalidInputFile,
  kCannotCreateOutput,
  kErrorWritingOutput,
  kDiskFullWritingOutput,
  kEngineStartFailed,
  kEngineStartFailedCode,  // %d
  kOptionsNotFound,
  kOptionsNotSupported,
  kOptionsNotOpened,
  kLocatorFailed,
  kOptionsNotCreated,
  kAppletNotFound,
  kAppletNotFoundNamed,  // %s
  kAppletNotStarted,
  kAppletNotStartedNamed,  // %s
  kAppletNotCreated,
  kAppletNotCreatedNamed,  // %s
  kCodePageNotInstalled,   // %s: the code page's display name
  kInvalidCharacter,       // %x
  kIllegalFolder,
  // "%s" the target-language tag, "%s" the file or folder name.
  kTranslatedNamePattern,
};

std::u16string BatchText(BatchTextId id);
std::u16string BatchText(BatchTextId id, int ui_language_index);

// The translated name of a file or folder: the tag and the name in the UI
// language's pattern ("(E) Translation of a.txt").
std::u16string TranslatedName(std::u16string_view target_tag, std::u16string_view name);
// The target language's tag in translated names: "(PL)" for PigLatin
// (ignoring ASCII case), else its first letter in parentheses ("(E)").
std::u16string LanguageTag(std::u16string_view language);

}  // namespace pellam::batch
