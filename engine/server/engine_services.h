// EngineServices: the objects and operations the engine object hands work
// to that live in other parts of the server (the preferences object, the
// background translation, dictionary browsing, the markup chain and engine
// library behind sentence ends, contexts, alternate words and part-of-speech
// names, and the engine lock, which each build sets up with what it opens). The program fills in
// what it has; a member the engine object needs but finds empty makes that call fail with
// E_NOTIMPL. Set once before the first engine is created; read from any thread afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/variants/engine_profile.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_ptr.h"

namespace pellam::engine {

struct AlternateWordRequest {
  IDispatch* preferences;
  std::u16string_view sentence;
  UINT word_start;
  UINT word_end;  // already cut to the sentence
  UINT source_pos;
  std::u16string_view target_word;
  UINT target_pos;
  UINT dict_word_len;
};

struct SentenceEndRequest {
  IDispatch* preferences;
  IDispatch* source;
  UINT start_from;
  IDispatch* error_interface;
  UINT millisec;  // 0: the next end only
};

struct EngineServices {
  // A new, empty translation style.
  std::function<ComPtr<IDispatch>()> make_preferences;
  // A new background translation, not yet started.
  std::function<ComPtr<IBackgroundTranslation2>()> make_background_translation;
  // A dictionary-browsing object bound to a style.
  std::function<ComPtr<IDispatch>(IDispatch* preferences)> make_dictionary_browsing;
  // The document object of an SGML file read from a client's source.
  std::function<ComPtr<IDispatch>(IDispatch* source)> make_sgml_document;
  // The alternate translations of one word.
  std::function<ComPtr<IDispatch>(const AlternateWordRequest&)> make_alternate_words;
  // The name of a fine part-of-speech code.
  std::function<std::u16string(UINT code)> pos_code_to_name;
  // Sentence ends from `start_from` on, ascending; empty at the end of the
  // input. Raises for any other failure.
  std::function<std::vector<UINT>(const SentenceEndRequest&)> find_sentence_ends;
  // The markup state strings at the end of a source under an HTML or SGML
  // style, starting from `initial`; failures are raised.
  std::function<std::vector<std::u16string>(IDispatch* preferences, IDispatch* source,
                                            IDispatch* error_interface,
                                            const std::vector<std::u16string>& initial)>
      build_markup_context;
  // Sets up the process-wide engine lock for the build `profile` describes
  // (what its styles open); called once before the server serves.
  std::function<void(const EngineProfile& profile)> configure_engines;
  // Ends the process-wide engine objects once the server stops serving.
  std::function<void()> destroy_global_engines;
  // The user-data services the engine object forwards IHNDictionaryInformation
  // to (all but GetAvailableDictionaries answer E_NOTIMPL without); raises
  // when they cannot be had.
  std::function<ComPtr<IHNDictionaryInformation>()> make_dictionary_information;
};

}  // namespace pellam::engine
