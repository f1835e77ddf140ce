// InstalledEngines: the direct engines registered under
// HKEY_LOCAL_MACHINE\Software\Halvorn_Corp\PellamV21\TranslationEngines,
// one subkey each, wild-card entries (such as the composite server's own)
// left out. The server reads the key once per process (Cached); an engine
// installed later is seen after a restart.
// Cached() is safe to call from any threads at once (the first call reads,
// the others wait for it); the lists never change afterwards.
#pragma once

#include <string>
#include <vector>

#include "composite/language_pair.h"

namespace pellam::composite {

class InstalledEngines {
 public:
  // Reads the key now. A missing key gives no engines; a subkey that cannot
  // be opened is skipped, and so is one whose source or target language is
  // missing, empty or not text.
  static InstalledEngines Read();
  // The lists read by the first call in this process.
  static const InstalledEngines& Cached();

  // "<source> to <target>" per entry, sorted by UTF-16 units, repeats kept.
  const std::vector<std::u16string>& pair_names() const { return pair_names_; }
  // Each language once, in order of first appearance.
  const std::vector<std::u16string>& sources() const { return sources_; }
  const std::vector<std::u16string>& targets() const { return targets_; }

  std::vector<LanguagePair> DirectPairs() const { return SplitPairNames(pair_names_); }
  std::vector<LanguagePair> CandidatePairs() const {
    return CombineLanguagePairs(sources_, targets_);
  }

 private:
  std::vector<std::u16string> pair_names_;
  std::vector<std::u16string> sources_;
  std::vector<std::u16string> targets_;
};

}  // namespace pellam::composite
