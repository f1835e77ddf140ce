// The two roads of a translated page's body, from what the engine or the
// origin gives to the bytes the browser gets in UTF-8. Both read the page
// as markup with the built-in scheme "HTMLMarkup" (the variant without copy
// rules), give it a BASE element with the page's own URL so that its
// relative links still reach the origin, point its in-page anchors at the
// command URL, and name UTF-8 in its META elements.
//
//   whole page:  TranslationRun (or the page translated at once) →
//                TextProducer → SGMLTokenizer →
//                HTMLStartOfBodyFilter → MetaCharsetFilter → Utf8SocketConsumer
//   headings and anchors:  PageDecoder → TextProducer → SGMLTokenizer →
//                HandADontCopyFilter → HeadingsAndAnchorsFilter →
//                InlineTranslationFilter → HTMLTagTranslator →
//                HTMLStartOfBodyFilter → MetaCharsetFilter → Utf8SocketConsumer
//
// Threading: the connection's thread. Failures (the browser gone, the
// engine gone, the fetch failing) pass out as they are.
#pragma once

#include <string>

#include "platform/com/com_ptr.h"

struct IDispatch;

namespace pellam::web {

class ConnectionSocket;
class PageDecoder;
class TranslationRun;

struct PageLinks {
  std::u16string page_url;     // the origin's URL of the page ("http://host/path")
  std::u16string command_url;  // the URL the browser asked for, command included
};

// Writes what the run translates, then, when the engine logged errors,
// closing tags and the errors' text.
void WriteTranslatedPage(TranslationRun& run, ConnectionSocket& socket, const PageLinks& links);
// Writes `translation`, the whole page translated by one call.
void WriteTranslatedText(std::u16string translation, ConnectionSocket& socket,
                         const PageLinks& links);

// Writes the page with its headings, titles, DT terms and anchors
// translated one by one by `engine`.
void WriteHeadingsAndAnchorsPage(PageDecoder& decoder, ComPtr<IDispatch> engine,
                                 ConnectionSocket& socket, const PageLinks& links);

}  // namespace pellam::web
