// Prints the token stream (type and text) after each input stage of a markup
// chain for an HTML or SGML file read as UTF-8.
//
//   markup_token_dump FILE [SCHEME]
//
// SCHEME is a markup scheme location as the loader takes it; the built-in
// HTML scheme by default. Loader warnings go to the standard error stream.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "engine/chain/markup/markup_scheme_error_sink.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/markup_stage_dump.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "platform/text/utf.h"

namespace {

class StderrSink : public pellam::chain::MarkupSchemeErrorSink {
 public:
  void LogError(int severity, int code, std::u16string_view argument,
                std::u16string_view summary) override {
    std::cerr << "scheme report " << code << " (severity " << severity
              << "): " << pellam::ToUtf8(summary) << " [" << pellam::ToUtf8(argument) << "]\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: markup_token_dump FILE [SCHEME]\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "markup_token_dump: cannot open " << argv[1] << "\n";
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  pellam::chain::SGMLMarkupTags tags;
  StderrSink sink;
  pellam::chain::MarkupSchemeLoader().Load(tags, argc == 3 ? argv[2] : "builtin://HTMLMarkup",
                                           nullptr, &sink);
  std::cout << pellam::chain::MarkupStageDump::Dump(pellam::ToUtf16(bytes), tags);
  return 0;
}
