/*
 * Puts together the functions an engine lock runs to open engines for a style, to close them and,
 * for some builds, to translate a sentence. What they work on comes in as arguments: the engine
 * objects, the key and the style, or the lock that holds the last two. Closing decides from the
 * style again what there is to close, so it needs the key and style that opening had. The
 * translating functions return the converted text and append their word records to the caller's
 * list, with positions counted in the sentence as it was passed in.
 */
#include "engine/variants/engine_openings.h"

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/languages/chinese_script.h"
#include "engine/variants/conversion_records.h"
#include "engine/variants/pinyin_romaniser.h"

namespace pellam::variants {
namespace {

using engine::CxXEngineLock;
using engine::EngineObjects;

// Shared by the plain opening and the one with dialect converters, so both hand the main engine
// the same parts of the style.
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
            // The main engine is opened first; if that throws, no converter has been opened.
            if (style.IsSet(u"AutoDetectDialect")) OpenConverters(objects, key);
          },
      .close =
          [](EngineObjects& objects, uint32_t key, const CxXEngineLock::Style& style) {
            objects.wrapper->CloseEngine(key);
            // Must answer as it did at opening: a changed value would close converters that were
            // not opened, or leave open ones behind.
            if (style.IsSet(u"AutoDetectDialect")) CloseConverters(objects, key);
          },
  };
}

engine::EngineOpening RomanisePinyin() {
  // Takes over opening and closing unchanged and adds the translating step.
  engine::EngineOpening opening = OpenMainEngineAndDialectConverters();
  opening.translate = [](CxXEngineLock& lock, EngineObjects& objects,
                         std::u16string_view sentence, engine::WordAlignments& words) {
    // The sentence is brought into Traditional script first, because that is what the
    // to_simplified converter reads; the last argument turns phrase replacement on.
    const std::u16string simplified = objects.to_simplified->ConvertSentence(
        lock.key(), lock.ConvertScript(sentence, kTraditionalChinese), true);
    Romanisation romanised =
        RomaniseSentence(simplified, [&](std::u16string_view run) -> std::optional<std::u16string> {
          // A failure is kept to its own run: the empty optional reports it to RomaniseSentence,
          // and the other runs can still be romanised.
          try {
            return objects.wrapper->ChineseToPinyin(lock.key(), run);
          } catch (...) {
            return std::nullopt;
          }
        });
    // With equal lengths, unit 3 of the converted text is taken to stand for unit 3 of the
    // sentence, so the records fit as they are. If 5 units became 6, a single record covers source
    // units 0 to 4 and the whole romanised text; an empty text gets none.
    if (simplified.size() == sentence.size()) {
      std::move(romanised.words.begin(), romanised.words.end(), std::back_inserter(words));
    } else if (!romanised.text.empty()) {
      // A phrase of the conversion changed the sentence's length: its
      // characters' places are not known, the sentence is one word.
      words.emplace_back(
          std::vector<engine::TextRange>{{0, static_cast<int32_t>(sentence.size())}},
          std::vector<engine::TextRange>{{0, static_cast<int32_t>(romanised.text.size())}},
          nullptr);
    }
    // Returning a member of a local would copy it without the move.
    return std::move(romanised.text);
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
                             std::u16string_view sentence, engine::WordAlignments& words) {
            const std::u16string in_source = lock.ConvertScript(sentence, source_code_page);
            // The converter leads away from the source script: 936 picks to_traditional, 950 picks
            // to_simplified. The image made below must go the same way, or hardly a unit would
            // match.
            const bool simplified = source_code_page == kSimplifiedChinese;
            engine::CxXConverterEngine& converter =
                simplified ? *objects.to_traditional : *objects.to_simplified;
            std::u16string converted = converter.ConvertSentence(
                lock.key(), in_source, !lock.style().IsSet(u"NotReplacePhrase"));
            // Each character's conversion, as long as the sentence, shows
            // which characters a phrase replaced.
            engine::WordAlignments records = ConversionRecords(
                lock.ConvertScript(in_source, simplified ? kTraditionalChinese : kSimplifiedChinese),
                converted);
            // Appended, so records already in the list stay.
            std::move(records.begin(), records.end(), std::back_inserter(words));
            return converted;
          },
  };
}

}  // namespace pellam::variants
