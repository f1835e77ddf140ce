/*
 * Reads a source sentence by sentence, translates each one and passes the result to the subclass's
 * DeliverSentence. NextSentence fills a queue from ReadNextSentence, blanking e-mail prefixes if
 * the style wants it and starting example searches where they run ahead. TranslateSentence then
 * sets the edge white space aside, translates the core and joins the parts again. An empty
 * sentence stands for the end of the input, after which ended_ stops further reading.
 * TranslateSentenceWithInfo enters at the translation step and needs no source.
 */
#include "engine/server/simple_piggy_translate_helper.h"

#include <cstdlib>

#include "common/errors/exception_report.h"
#include "common/style/preferences_accessor.h"
#include "engine/chain/email_prefixes.h"
#include "engine/chain/eof_exception.h"
#include "engine/chain/source/input_char_stream_from_dispatch.h"
#include "engine/chain/source/translation_source_reader.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "interfaces/translation_engine.h"
#include "platform/text/char_class.h"

namespace pellam::engine {
namespace {

// "HandleInputEMailPrefixes": on when empty or missing, else when its
// leading integer is not 0.
bool HandlesEMailPrefixes(IDispatch* preferences) {
  const std::string text =
      PreferencesAccessor(preferences).GetPreferenceA("HandleInputEMailPrefixes");
  // strtol gives 0 for text without a leading number, so "yes" switches the handling off just as
  // "0" does, while "2" leaves it on.
  return text.empty() || std::strtol(text.c_str(), nullptr, 10) != 0;
}

}  // namespace

// For " a\tb " the leading and trailing parts are one space each and the core is "a b". A sentence
// of white space only goes wholly into leading. The edge parts are views into sentence, which must
// outlive them; the core is a copy.
SimplePiggyTranslateHelper::SentenceParts SimplePiggyTranslateHelper::SplitSentence(
    std::u16string_view sentence) {
  std::size_t begin = 0;
  while (begin < sentence.size() && IsSpace(sentence[begin])) ++begin;
  std::size_t end = sentence.size();
  while (end > begin && IsSpace(sentence[end - 1])) --end;
  SentenceParts parts{sentence.substr(0, begin), sentence.substr(end),
                      std::u16string(sentence.substr(begin, end - begin))};
  // Line ends and tabs inside a sentence read as spaces; other control
  // characters reach the engine lock, which keeps them in place.
  for (char16_t& u : parts.core) {
    if (IsCntrl(u) && IsSpace(u)) u = u' ';
  }
  return parts;
}

SimplePiggyTranslateHelper::SimplePiggyTranslateHelper(IDispatch* source, IDispatch* preferences,
                                                       IDispatch* error_interface)
    : source_(source), preferences_(preferences), error_interface_(error_interface) {}

SimplePiggyTranslateHelper::~SimplePiggyTranslateHelper() = default;

std::u16string SimplePiggyTranslateHelper::ReadNextSentence() {
  // The kind of reader is chosen on the first call and kept. A null source takes the stream
  // branch.
  if (!sentences_ && !stream_) {
    ComPtr<IPOSSettingTranslationSource> ready_made;
    if (source_ && SUCCEEDED(source_.As(&ready_made))) {
      sentences_ = std::make_unique<chain::TranslationSourceReader>(
          source_.Get(), chain::PartOfSpeechArrays::kIgnored);
    } else {
      stream_ = std::make_unique<chain::SentenceLexer::InputCharStreamFromDispatch>(source_.Get());
    }
  }
  // The part-of-speech arrays that come with a sentence are not used here,
  // so their shape does not matter either.
  if (sentences_) return sentences_->Read().text;
  try {
    return grabber_.GrabNextSentence(*stream_);
  } catch (const chain::SentenceLexer::EOFException&) {
    return {};
  }
}

std::u16string SimplePiggyTranslateHelper::NextSentence() {
  if (!search_ahead_) search_ahead_ = CxXEngineLock::SearchesExamplesAhead();
  // One sentence is to be returned now; the others only give their searches a head start. Until
  // the input ends, later calls top the queue up by one.
  const std::size_t wanted = *search_ahead_ ? CxXEngineLock::kExampleSentencesAhead + 1 : 1;
  while (ahead_.size() < wanted && !ended_) {
    std::u16string sentence = ReadNextSentence();
    if (HandlesEMailPrefixes(preferences_.Get())) chain::BlankEMailPrefixes(sentence);
    if (sentence.empty()) {
      ended_ = true;
      break;
    }
    // The search gets the core after blanking, the same one TranslateSentence later derives from
    // the stored text.
    if (*search_ahead_) CxXEngineLock::SearchExamplesAhead(SplitSentence(sentence).core);
    // The count is stored with its sentence, because the grabber may be several sentences further
    // on when this one is handed out.
    ahead_.push_back({std::move(sentence), grabber_.GetCharactersConsumed()});
  }
  if (ahead_.empty()) {
    consumed_ = grabber_.GetCharactersConsumed();
    return {};
  }
  ReadSentence next = std::move(ahead_.front());
  ahead_.pop_front();
  consumed_ = next.consumed;
  return std::move(next.text);
}

bool SimplePiggyTranslateHelper::TranslateNextSentence() {
  const std::u16string sentence = NextSentence();
  if (sentence.empty()) return false;
  std::u16string translation;
  WordAlignments words;
  TranslateSentence(sentence, translation, words);
  DeliverSentence(words, sentence.size(), translation);
  return true;
}

void SimplePiggyTranslateHelper::TranslateSentenceWithInfo(std::u16string_view sentence,
                                                           std::u16string& translation,
                                                           WordAlignments& words) {
  TranslateSentence(sentence, translation, words);
  // Changed here and not in TranslateSentence, so the records that go to DeliverSentence keep
  // kNoDictionary.
  for (WordAlignment& word : words) {
    if (word.GetDictID() == kNoDictionary) word.SetDictID(kChainNoDictionary);
  }
}

void SimplePiggyTranslateHelper::TranslateSentence(std::u16string_view sentence,
                                                   std::u16string& translation,
                                                   WordAlignments& words) {
  translation.clear();
  const SentenceParts parts = SplitSentence(sentence);
  const std::u16string_view leading = parts.leading;
  const std::u16string_view trailing = parts.trailing;
  const std::u16string& core = parts.core;

  // The example sentences are searched outside the engine lock, which is
  // taken only for the engine itself; a white-space sentence takes neither.
  std::u16string translated_core;
  if (!core.empty()) {
    const std::exception_ptr failure = CxXEngineLock::TranslateOneSentence(
        preferences_.Get(), core, translated_core, leading, words);
    // The failure comes back as a value and is not thrown, so the joining below still runs after
    // the report.
    if (failure) ReportOnce(failure);
  }
  translation.reserve(leading.size() + translated_core.size() + trailing.size());
  translation.append(leading).append(translated_core).append(trailing);
}

void SimplePiggyTranslateHelper::ReportOnce(const std::exception_ptr& failure) {
  if (failure_reported_) return;
  // Set before reporting, so a report that itself raises is not tried again at the next failure.
  failure_reported_ = true;
  try {
    // Rethrown only to make it the current exception for ReportCurrentException.
    std::rethrow_exception(failure);
  } catch (...) {
    ReportCurrentException(error_interface_.Get());
  }
}

}  // namespace pellam::engine
