/*
 * Walks an ordered candidate table to its end and remembers the latest hit, so the order of the
 * table is what decides which version wins. Candidates that do not take part are filtered out
 * before their base folder is looked up, so they can neither match nor end the search. The product
 * type is read once per search, and nothing is kept between calls.
 */
#include "tools/startup/older_version_search.h"

#include <string>
#include <system_error>
#include <vector>

#include "common/paths/user_data_paths.h"
#include "platform/fs/file_paths.h"
#include "platform/registry/reg_key.h"

namespace pellam::tools::startup {
namespace {

namespace fs = std::filesystem;

enum class TakesPart { kAlways, kFirstRun, kWideList, kMultilingual };

struct Candidate {
  int version;  // the version index of the base folder; -1: this product's documents folder
  std::string relative;
  TakesPart part;
};

constexpr int kDocumentsOfThisProduct = -1;

// Oldest first: a later hit overrides an earlier one.
std::vector<Candidate> Candidates() {
  std::vector<Candidate> list = {
      {kDocumentsOfThisProduct, "Halvorn_Corp/OldData/8.0", TakesPart::kFirstRun},
      {22, "Halvorn/PellamCV/1.0", TakesPart::kWideList},
      {22, "Halvorn/PellamIP/2.0", TakesPart::kAlways},
      {22, "Halvorn/PellamIP/3.0", TakesPart::kAlways},
      {22, "Halvorn/PellamIP/4.0", TakesPart::kAlways},
      {22, "Halvorn/PellamIP/5.0", TakesPart::kAlways},
      {21, "Halvorn Corp/PellamV6/6.0", TakesPart::kAlways},
      {20, "Halvorn Corp/PellamV6Multi/2.0", TakesPart::kMultilingual},
  };
  // The index falls as the version rises: 7 gives index 19 and "Halvorn_Corp/Pellam2006/7.0", 20
  // gives index 6 and "Halvorn_Corp/Pellam2019/20.0".
  for (int v = 7; v <= 20; ++v) {
    list.push_back(
        {26 - v, "Halvorn_Corp/Pellam" + std::to_string(1999 + v) + "/" + std::to_string(v) + ".0",
         TakesPart::kAlways});
  }
  return list;
}

bool IsMultilingualInstallation() {
  const auto key = RegKey::Open(HKEY_LOCAL_MACHINE, kProductInfoKey);
  return key && key->ReadDword(u"ProductType") == 3u;
}

std::optional<std::string> BaseFolder(int version) {
  // The marker -1 is no version index, so it must be handled before the lookups that take one.
  if (version == kDocumentsOfThisProduct) return GetShellFolderPath(kFolderPersonal);
  if (auto base = GetShellFolderPath(kFolderUserRoot, version)) return base;
  return GetShellFolderPath(kFolderPersonal, version);
}

}  // namespace

bool ExistsIgnoringCase(const fs::path& path) {
  std::error_code error;
  return fs::exists(ResolvePathIgnoringCase(path), error);
}

std::optional<fs::path> FindOlderVersionData(bool first_run, SearchList list, std::string_view sub,
                                             std::string_view test_file) {
  const bool multilingual = IsMultilingualInstallation();
  std::optional<fs::path> found;
  for (const Candidate& candidate : Candidates()) {
    if ((candidate.part == TakesPart::kFirstRun && !first_run) ||
        (candidate.part == TakesPart::kWideList && list != SearchList::kWide) ||
        (candidate.part == TakesPart::kMultilingual && !multilingual)) {
      continue;
    }
    const std::optional<std::string> base = BaseFolder(candidate.version);
    // This ends the whole search and drops a hit already held in `found`.
    if (!base) return std::nullopt;
    const fs::path folder = fs::path(*base) / candidate.relative / sub;
    if (ExistsIgnoringCase(test_file.empty() ? folder : folder / test_file)) {
      // The resolved path is kept, so the caller gets the spelling found on disk, not the one
      // asked for.
      found = ResolvePathIgnoringCase(folder);
    }
  }
  return found;
}

}  // namespace pellam::tools::startup
