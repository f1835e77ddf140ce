#include "engine/variants/engine_openings.h"

#include <string>

#include "common/languages/chinese_script.h"
#include "engine/variants/pinyin_romaniser.h"

namespace pellam::variants {
namespace {

using engine::CxXEngineLock;
using engine::EngineObjects;

void OpenMain(EngineObjects& objects, uint32_t key, const CxXEngineLock::Style& style) {
  objects.wrapper->OpenEngineWithDictionaries(key, style.technical, style.user,
                                              style.option(u"UseLearningFolder"), style.kinds,
                                              style.Formality(), true);
}

void OpenConverters(EngineObjects& objects, uint32_t key) {
  objects.to_simplified->OpenEngine(key);
  objects.to_traditional->OpenEngine(key);
}

void CloseConverters(EngineObjects& objects, uint32_t key) {
  objects.to_simplified->CloseEngine(key);
  objects.to_traditional->CloseEngine(key);
}

}  // namespace

engine::EngineOpening OpenMainEngine() {
  return {
      .open = OpenMain,
      .close = [](EngineObjects& objects, uint32_t key,
                  const CxXEngineLock::Style&) { objects.wrapper->CloseEngine(key); },
  };
}

engine::EngineOpening OpenMainEngineAndDialectConverters() {
  return {
      .open =
          [](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style& style) {
            OpenMain(objects, key, style);
            if (style.IsSet(u"AutoDetectDialect")) OpenConverters(objects, key);
          },
      .close =
          [](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style& style) {
            objects.wrapper->CloseEngine(key);
            if (style.IsSet(u"AutoDetectDialect")) CloseConverters(objects, key);
          },
  };
}

engine::EngineOpening RomanisePinyin() {
  engine::EngineOpening opening = OpenMainEngineAndDialectConverters();
  opening.translate = [](CxXEngineLock& lock, EngineObjects& objects,
                         std::u16string_view sentence) {
    const std::u16string simplified = objects.to_simplified->ConvertSentence(
        lock.key(), lock.ConvertScript(sentence, kTraditionalChinese), true);
    return RomaniseSentence(simplified, [&](std::u16string_view run) {
      try {
        return RomaniseRun(objects.wrapper->ChineseToPinyin(lock.key(), run));
      } catch (...) {
        return std::u16string(run.size(), u'?');
      }
    });
  };
  return opening;
}

engine::EngineOpening ConvertScripts(uint32_t source_code_page) {
  return {
      .open = [](EngineObjects& objects, uint32_t key,
                 const CxXEngineLock::Style&) { OpenConverters(objects, key); },
      .close = [](EngineObjects& objects, uint32_t key,
                  const CxXEngineLock::Style&) { CloseConverters(objects, key); },
      .translate =
          [source_code_page](CxXEngineLock& lock, EngineObjects& objects,
                             std::u16string_view sentence) {
            const std::u16string in_source = lock.ConvertScript(sentence, source_code_page);
            engine::CxXConverterEngine& converter = source_code_page == kSimplifiedChinese
                                                        ? *objects.to_traditional
                                                        : *objects.to_simplified;
            return converter.ConvertSentence(lock.key(), in_source,
                                             !lock.style().IsSet(u"NotReplacePhrase"));
          },
  };
}

}  // namespace pellam::variants
