/*
 * Reads one sentence at a time from a client's stream, choosing the reader by the style's options.
 * Plain text goes to a grabber kept for the whole request, while markup gets a fresh chain per
 * sentence and the stream is then moved back to the sentence's end. FindEnds drives this loop and
 * needs only the length of each sentence.
 */
#include "engine/server/markup/cxx_sentence_grabber.h"

#include "common/style/preferences_accessor.h"
#include "engine/chain/eof_exception.h"
#include "engine/chain/source/sentence_end_finder.h"
#include "engine/server/markup/cxx_eos_detector_chain.h"
#include "engine/server/markup/translation_error_scheme_sink.h"

namespace pellam::engine {
namespace {

constexpr char kHtmlScheme[] = "builtin://HTMLMarkup";

}  // namespace

CxXSentenceGrabber::CxXSentenceGrabber(IDispatch* preferences, IDispatch* error_interface,
                                       SchemeLocator locate_scheme)
    : preferences_(preferences),
      error_interface_(error_interface),
      locate_scheme_(std::move(locate_scheme)) {}

// HTML wins when a style sets both HTML and SGML.
std::u16string CxXSentenceGrabber::GrabNextSentence(chain::SentenceLexer::InputCharStream& stream) {
  const ChainOptions options = ChainOptions::Read(PreferencesAccessor(preferences_.Get()));
  if (options.html) return GrabMarkupSentence(stream, kHtmlScheme);
  if (options.sgml)
    return GrabMarkupSentence(
        stream, locate_scheme_ ? locate_scheme_(options.sgml_public_doc_type_id) : std::string());
  return plain_.GrabNextSentence(stream);
}

std::u16string CxXSentenceGrabber::GrabMarkupSentence(chain::SentenceLexer::InputCharStream& stream,
                                                      const std::string& scheme_location) {
  // The mark must be set before the chain reads. If the chain has read 80 characters past it and
  // the sentence has 42, the reset leaves the stream 42 past the mark.
  stream.Mark();
  TranslationErrorSchemeSink errors(error_interface_.Get());
  std::u16string sentence =
      CxXEOSDetectorChain(&stream, scheme_location, &errors).GrabNextSentence();
  // The chain signals the end with an empty string; raising here gives markup the same end signal
  // as plain text.
  if (sentence.empty()) throw chain::SentenceLexer::EOFException();
  // The chain reads ahead; the next sentence starts right after this one.
  stream.ResetToMark(sentence.size());
  return sentence;
}

std::vector<UINT> CxXSentenceGrabber::FindEnds(const SentenceEndRequest& request,
                                               const SchemeLocator& locate_scheme) {
  CxXSentenceGrabber grabber(request.preferences, request.error_interface, locate_scheme);
  return chain::SentenceEndFinder::FindEnds(request.source, request.start_from, request.millisec,
                                            [&](chain::SentenceLexer::InputCharStream& stream) {
                                              return grabber.GrabNextSentence(stream).size();
                                            });
}

}  // namespace pellam::engine
