// UserTMA: the engine's client of the example-sentence search server
// ("P21MultiTMASearch.Application"), opened once on the user's example-
// sentence file of the language pair.
// Open and Close by one thread at a time; once open, Search and SearchMany
// from any thread of the multithreaded apartment. The server is another process: never call
// this under the engine lock. Failures are quiet: false or -1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::engine {

class UserTMA {
 public:
  // Files are looked for in the user-data subfolder `folder` ("JCtTranslation\TMA").
  explicit UserTMA(std::string folder) : folder_(std::move(folder)) {}
  UserTMA(const UserTMA&) = delete;
  UserTMA& operator=(const UserTMA&) = delete;

  // True when the file named by `reference` ("file:///" optional) in the
  // user's example-sentence folder opened on a created search server.
  bool Open(std::string_view language_pair, std::string_view reference);
  // The score of the match, -1 when there is none; `translation` becomes the
  // found text when the call succeeded.
  long Search(std::string_view language_pair, std::u16string_view sentence,
              std::u16string_view further_text, std::u16string& translation) const;
  // What Search answers for each sentence without further text: its score
  // and translation (-1 and empty for none), in one round trip where the
  // server searches many sentences at once, else one per sentence. A failed
  // call counts as no match for the sentences it asked.
  struct Found {
    long score = -1;
    std::u16string translation;
  };
  std::vector<Found> SearchMany(std::string_view language_pair,
                                const std::vector<std::u16string>& sentences) const;
  void Close();

  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  ComPtr<IUnknown> server_;
  std::string language_pair_;
  std::string path_;
};

}  // namespace pellam::engine
