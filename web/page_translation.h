// The two roads of a translated page's body, from what the engine or the
// origin gives to the bytes the browser gets in UTF-8. Both read the page
// as markup with the built-in scheme "HTMLMarkup" (the variant without copy
// rules), give it a BASE element with the page's own URL so that its
// relative links still reach the origin, point its in-page anchors at the
// command URL, lead its frames back through the proxy in the same mode, and
// name UTF-8 in its META elements.
//
//   whole page:  TranslationRun (or the page translated at once) →
//                TextProducer → SGMLTokenizer →
//                HTMLStartOfBodyFilter → MetaCharsetFilter → Utf8SocketConsumer
//   interlinear: as the whole page, with ShowBothFormatter (which reads
//                the page again: from the source, or as it went to the
//                engine at once) after the SGMLTokenizer
//   headings and anchors:  PageDecoder → TextProducer → SGMLTokenizer →
//                HandADontCopyFilter → HeadingsAndAnchorsFilter →
//                InlineTranslationFilter → HTMLTagTranslator →
//                HTMLStartOfBodyFilter → MetaCharsetFilter → Utf8SocketConsumer
//
// Threading: the connection's thread. Failures (the browser gone, the
// engine gone, the fetch failing) pass out as they are.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"

struct IDispatch;

namespace pellam::web {

class ConnectionSocket;
class PageDecoder;
class ProxyTranslationSource;
class TranslationRun;

struct PageLinks {
  std::u16string page_url;     // the origin's URL of the page ("http://host/path")
  std::u16string command_url;  // the URL the browser asked for, escaped, before in-page anchors
  // What frame sources get after "http://" and before their host
  // ("127.0.0.1:8080/f|TranslatePage|"); empty: frames stay as they are.
  std::u16string frame_prefix;
};

// Writes what the run translates, then, when the engine logged errors,
// closing tags and the errors' text.
void WriteTranslatedPage(TranslationRun& run, ConnectionSocket& socket, const PageLinks& links);
// Writes `translation`, the whole page translated by one call.
void WriteTranslatedText(std::u16string translation, ConnectionSocket& socket,
                         const PageLinks& links);

// Writes the page interlinear: each block of the page as the engine read it
// from `source` (which keeps a copy), then the block's translation. The
// page's side is read with "HTMLMarkupJ" when the target language is
// Japanese.
void WriteInterlinearPage(TranslationRun& run, ProxyTranslationSource& source,
                          std::u16string_view target_language, ConnectionSocket& socket,
                          const PageLinks& links);
// Writes `page` interlinear with `translation`, the page translated by one
// call, as WriteInterlinearPage does.
void WriteInterlinearText(std::u16string page, std::u16string translation,
                          std::u16string_view target_language, ConnectionSocket& socket,
                          const PageLinks& links);

// Writes the page with its headings, titles, DT terms and anchors
// translated one by one by `engine`.
void WriteHeadingsAndAnchorsPage(PageDecoder& decoder, ComPtr<IDispatch> engine,
                                 ConnectionSocket& socket, const PageLinks& links);

}  // namespace pellam::web
