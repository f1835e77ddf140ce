#include "engine/variants/engine_openings.h"

#include <cstdlib>
#include <string>

#include "common/languages/chinese_script.h"
#include "platform/text/utf.h"

namespace pellam::variants {
namespace {

using engine::CxXEngineLock;
using engine::EngineObjects;

// "NotReplacePhrase" read as a decimal integer: set when not 0.
bool PhraseReplacementOff(const CxXEngineLock::Style& style) {
  const std::string value = ToUtf8(style.option(u"NotReplacePhrase"));
  return std::strtol(value.c_str(), nullptr, 10) != 0;
}

}  // namespace

engine::EngineOpening OpenMainEngine() {
  return {
      .open =
          [](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style& style) {
            objects.wrapper->OpenEngineWithDictionaries(key, style.technical, style.user,
                                                        style.option(u"UseLearningFolder"),
                                                        style.kinds, 0, true);
          },
      .close = [](EngineObjects& objects, uint32_t key,
                  const CxXEngineLock::Style&) { objects.wrapper->CloseEngine(key); },
  };
}

engine::EngineOpening ConvertScripts(uint32_t source_code_page) {
  return {
      .open =
          [](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style&) {
            objects.to_simplified->OpenEngine(key);
            objects.to_traditional->OpenEngine(key);
          },
      .close =
          [](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style&) {
            objects.to_simplified->CloseEngine(key);
            objects.to_traditional->CloseEngine(key);
          },
      .translate =
          [source_code_page](CxXEngineLock& lock, EngineObjects& objects,
                             std::u16string_view sentence) {
            const std::u16string in_source = lock.ConvertScript(sentence, source_code_page);
            engine::CxXConverterEngine& converter = source_code_page == kSimplifiedChinese
                                                        ? *objects.to_traditional
                                                        : *objects.to_simplified;
            return converter.ConvertSentence(lock.key(), in_source,
                                             !PhraseReplacementOff(lock.style()));
          },
  };
}

}  // namespace pellam::variants
