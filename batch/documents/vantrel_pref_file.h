// VantrelPrefFile: the batch translator's own per-user settings,
// HKEY_CURRENT_USER\Software\Halvorn_Corp\PellamV21\Vantrel\Vantrel Preferences,
// created when missing and opened anew for every access. Readers build one on
// the stack, read the value they need with its default and drop it: nothing
// is cached, so a change made in the options takes effect at the next read.
// The value names (misspellings included) are the stored format.
//
// One object per thread at a time. Not guaranteed: a value of the wrong type
// is reported; it reads as missing (the default).
#pragma once

#include <string>
#include <string_view>

#include "common/prefs/pref_file.h"
#include "common/prefs/product_key.h"

namespace pellam::batch {

namespace vantrel_pref {
inline constexpr const char* kStartTranslationInList = "StartTranslatoinInListCtrl";
inline constexpr const char* kOutputFileFormat = "OutputFileFormat";
inline constexpr const char* kLoadAfterDeferredTranslation = "LoadAfterDeferredTranslation";
inline constexpr const char* kDeleteSourceAfterDeferredTranslation =
    "DeleteSourceFileAfterDeferredTranslation";
inline constexpr const char* kSaveDesignateFolder = "SaveDesignateFolder";
inline constexpr const char* kSaveTranslationFolder = "SaveTranslatoinFolder";
inline constexpr const char* kCreatePartialOutputOnErrors = "CreatePartialOutputFileOnErrors";
inline constexpr const char* kAppendErrorTextToOutput = "AppendErrorTextToOutputFile";
inline constexpr const char* kShowWarningsToo = "ShowWarningsToo";
inline constexpr const char* kShowInformationMessagesToo = "ShowInformationMessagesToo";
inline constexpr const char* kMainWindowTop = "MainWindowTop";
inline constexpr const char* kMainWindowLeft = "MainWindowLeft";
// The program-wide defaults of the three error-handling switches.
inline constexpr bool kCreatePartialOutputDefault = true;
inline constexpr bool kAppendErrorTextDefault = true;
inline constexpr bool kShowWarningsDefault = true;
// The per-machine limits of a workspace output part, under HKEY_LOCAL_MACHINE:
// read only, never created, and not the per-user key of VantrelPrefFile.
inline constexpr std::u16string_view kPartLimitsKey =
    u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\Vantrel\\FlushWsp";
}  // namespace vantrel_pref

class VantrelPrefFile final : public PrefFile {
 public:
  VantrelPrefFile() : PrefFile(kCompanyName, "Vantrel", "Vantrel Preferences") {}

  // A boolean (REG_DWORD, non-zero true), or `fallback` when missing.
  bool ReadBool(const char* name, bool fallback);
  // A REG_SZ text, or `fallback` when missing.
  std::string ReadText(const char* name, std::string fallback);
};

}  // namespace pellam::batch
