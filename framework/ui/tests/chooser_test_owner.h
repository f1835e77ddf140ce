// A chooser owner for the chooser tests: keeps a pair and a style per pair,
// answers pair states from a table, can veto or throw, and records what the
// choosers told it. Also the candidate lists the tests give the choosers.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/choosers/engine_chooser.h"
#include "framework/choosers/option_chooser.h"

namespace pellam::framework::testing {

class ChooserTestOwner : public OptionChooser::Owner {
 public:
  std::string GetCurrentLanguagePair() override {
    if (throw_pair) throw std::runtime_error("no pair");
    return pair;
  }
  void SetCurrentLanguagePair(std::string_view chosen) override {
    pair_calls.emplace_back(chosen);
    pair = chosen;
  }
  bool CanChangeLanguagePair(std::string_view) override { return !veto; }
  int GetLanguagePairState(std::string_view source, std::string_view target) override {
    const auto found = states.find(std::string(source) + " to " + std::string(target));
    return found == states.end() ? EngineChooser::kOffered : found->second;
  }
  ComPtr<IDispatch> GetStylePreferences(std::string_view, const EngineSpecification&) override {
    return {};
  }
  void StoreStylePreferences(std::string_view, const EngineSpecification&, IDispatch*) override {}
  bool EditStylePreferences(std::string_view, const EngineSpecification&, IDispatch*) override {
    return false;
  }
  std::string GetCurrentStyle(std::string_view for_pair) override {
    if (throw_style) throw std::runtime_error("no style");
    return styles[std::string(for_pair)];
  }
  void SetCurrentStyle(std::string_view for_pair, std::string_view style) override {
    style_calls.emplace_back(for_pair, style);
    styles[std::string(for_pair)] = style;
  }

  std::string pair;
  std::map<std::string, int> states;  // by pair text
  std::map<std::string, std::string> styles;
  bool veto = false;
  bool throw_pair = false;
  bool throw_style = false;
  std::vector<std::string> pair_calls;
  std::vector<std::pair<std::string, std::string>> style_calls;
};

inline EngineChooser::PairSource PairsOf(std::vector<std::string> pairs) {
  return [pairs = std::move(pairs)] { return pairs; };
}

inline OptionChooser::StyleSource StylesOf(std::vector<std::string> styles) {
  return [styles = std::move(styles)](std::string_view) { return styles; };
}

// Every ordered pair of the eleven languages with a flag: 108 pairs, more
// than the hundred and one that command ids once allowed.
inline std::vector<std::string> AllFlagPairs() {
  const char* languages[] = {"ChineseS", "ChineseT", "English",    "French",  "German", "Italian",
                             "Japanese", "Korean",   "Portuguese", "Russian", "Spanish"};
  std::vector<std::string> pairs;
  for (const std::string source : languages) {
    for (const std::string target : languages) {
      if (source == target || (source.starts_with("Chinese") && target.starts_with("Chinese"))) {
        continue;
      }
      pairs.push_back(source + " to " + target);
    }
  }
  return pairs;
}

}  // namespace pellam::framework::testing
