// EngineProfile: every name and value that differs between the engine
// server programs, in one record per program: the shared identity row
// (interfaces/engine_pairs.h) and what only the server itself uses (product
// version, default style, example-sentence file, registry names). Immutable
// constants; any thread.
#pragma once

#include <span>
#include <string_view>

#include "interfaces/engine_pairs.h"

namespace pellam {

struct EngineProfile {
  const EnginePair& pair;
  std::string_view product_version;  // the program's version resource
  std::string_view build_date;
  // The default style: dictionary list and learning-data URL.
  std::span<const std::u16string_view> default_dictionaries;
  std::u16string_view learning_folder;
  // The example-sentence file shipped beside the program and copied into
  // the user's folder ("<user data folder>\TMA") at start.
  std::string_view default_examples_file;
};

const EngineProfile& JCtEngineProfile();

// Registration values shared by every engine server.
inline constexpr std::u16string_view kRegCompany = u"Halvorn_Corp";
inline constexpr std::u16string_view kRegProduct = u"PellamV21";
inline constexpr std::u16string_view kProductJ = u"ペラム2020";

}  // namespace pellam
