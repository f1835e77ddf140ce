// libFuzzer target: the SGML tokenizer over arbitrary UTF-16 text with the
// built-in HTML scheme must account for every input code unit. The first
// byte picks the length of the upstream words and where a control token
// goes; the rest, two bytes a unit, is the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/testing/tokenizer_accounting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const pellam::chain::SGMLMarkupTags* const tags = [] {
    auto* loaded = new pellam::chain::SGMLMarkupTags;
    pellam::chain::MarkupSchemeLoader().Load(*loaded, "builtin://HTMLMarkup", nullptr, nullptr);
    return loaded;
  }();
  if (size == 0) return 0;
  pellam::chain::TokenizerRun run;
  run.word_length = 1 + data[0] % 16;
  for (std::size_t i = 1; i + 1 < size; i += 2)
    run.text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  if (data[0] & 0x80) run.controls.push_back((data[0] * 7u) % (run.text.size() + 1));
  if (const std::string fault = pellam::chain::CheckTokenizerAccounting(run, *tags);
      !fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
