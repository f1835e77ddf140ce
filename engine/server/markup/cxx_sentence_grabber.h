// Cuts a client's text into sentences the way a translation style reads it:
// as HTML under the built-in HTML scheme, as SGML under the scheme the
// catalog names for the style's document type, or as plain text. Markup is
// read through a CxXEOSDetectorChain built for each sentence; every result
// is source text, so its length is the number of source characters the
// sentence covers. Serves the engine's FindNextEnd and FindNextEndsTimed.
//
// One grabber per request, on the request's thread. The style's options are
// read again for every sentence. Scheme problems are reported to the
// client's error object and do not stop the reading.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/chain/input_char_stream.h"
#include "engine/chain/sentence_grabber.h"
#include "engine/server/engine_services.h"
#include "platform/com/com_ptr.h"

namespace pellam::engine {

class CxXSentenceGrabber {
 public:
  // The location of the markup scheme ("file:///...") that the SGML catalog
  // names for a public document type; empty when it names none.
  using SchemeLocator = std::function<std::string(std::u16string_view public_doc_type_id)>;

  // Holds references to both objects; `error_interface` may be null. An
  // empty `locate_scheme` reads SGML without a scheme.
  CxXSentenceGrabber(IDispatch* preferences, IDispatch* error_interface,
                     SchemeLocator locate_scheme = {});
  CxXSentenceGrabber(const CxXSentenceGrabber&) = delete;
  CxXSentenceGrabber& operator=(const CxXSentenceGrabber&) = delete;

  // The next sentence of `stream`, which is left just after it. Throws
  // chain::SentenceLexer::EOFException when the input holds no further
  // sentence; failures of the stream, the preferences or the scheme loader
  // pass through.
  std::u16string GrabNextSentence(chain::SentenceLexer::InputCharStream& stream);
  // Characters of the sentences read as plain text so far.
  [[nodiscard]] std::size_t GetCharactersConsumed() const { return plain_.GetCharactersConsumed(); }

  // The sentence ends a request asks for (see EngineServices); raises for
  // any failure but the end of the input.
  static std::vector<UINT> FindEnds(const SentenceEndRequest& request,
                                    const SchemeLocator& locate_scheme);

 private:
  std::u16string GrabMarkupSentence(chain::SentenceLexer::InputCharStream& stream,
                                    const std::string& scheme_location);

  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> error_interface_;
  SchemeLocator locate_scheme_;
  chain::SentenceGrabber plain_;
};

}  // namespace pellam::engine
