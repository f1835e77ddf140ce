// The old-dictionary converter library "p21cnvdic04b.dll": converts an
// earlier version's Japanese to English user dictionary (".jud", the old
// format's "JE" kind) into the stand-in engine's user-dictionary file.
// Mode 0 takes files of the current old version only; mode 1 also the
// oldest. The registry key path is not used. Entries the engine's file
// cannot hold are left out. Calls are serialised; each converts synchronously
// on the caller's thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>

#include "platform/base/hresult.h"
#include "standins/old_versions/old_data_conversion.h"

#define PELLAM_OLD_LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using pellam::standins::OldDataFile;
using pellam::standins::OldDataKind;

// The results of mt_conv_dic_lver_to_uver.
enum Result : int32_t {
  kConverted = 0,
  kBadArgument = 1,
  kUnreadable = 2,
  kDamaged = 3,
  kVersionRefused = 4,
  kNotWritten = 5,
  kOtherKind = 6,
  kFailed = 7,
};

std::mutex g_lock;
std::atomic<int32_t> g_progress{0};  // percent of the running conversion

int32_t Convert(const char* old_path, const char* new_path, int32_t mode) {
  if (old_path == nullptr || new_path == nullptr || *old_path == '\0' || *new_path == '\0' ||
      (mode != 0 && mode != 1)) {
    return kBadArgument;
  }
  OldDataFile file;
  try {
    file = pellam::standins::ReadOldDataFile(old_path);
  } catch (const pellam::standins::OldDataError&) {
    return kDamaged;
  } catch (const pellam::HresultException&) {
    return kUnreadable;
  }
  if (file.kind != OldDataKind::kJapaneseEnglishDictionary) return kOtherKind;
  if (mode == 0 && file.version != OldDataFile::kCurrentVersion) return kVersionRefused;
  const size_t total = file.entries.empty() ? 1 : file.entries.size();
  const auto converted = pellam::standins::ConvertOldData(
      file, [](std::u16string_view) {},
      [&](int32_t processed) { g_progress = static_cast<int32_t>(processed * 100 / total); });
  try {
    pellam::standins::WriteConvertedData(new_path, converted.text);
  } catch (const pellam::HresultException&) {
    return kNotWritten;
  }
  g_progress = 100;
  return kConverted;
}

}  // namespace

PELLAM_OLD_LIBRARY_EXPORT int32_t mt_conv_dic_lver_to_uver(const char* /*key_path*/,
                                                           const char* old_path,
                                                           const char* new_path, int32_t mode) {
  std::lock_guard lock(g_lock);
  g_progress = 0;
  try {
    return Convert(old_path, new_path, mode);
  } catch (...) {
    return kFailed;
  }
}

// The percentage of the conversion running or last run.
PELLAM_OLD_LIBRARY_EXPORT int32_t get_cnvdic_progress() {
  return g_progress;
}
