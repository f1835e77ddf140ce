#include "web/page_translation.h"

#include <functional>
#include <utility>

#include "engine/chain/markup/builtin_markup_schemes.h"
#include "engine/chain/markup/html_tag_translator.h"
#include "engine/chain/markup/markup_scheme_loader.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/output/html_start_of_body_filter.h"
#include "platform/text/utf.h"
#include "web/error_pages.h"
#include "web/headings_and_anchors_filter.h"
#include "web/inline_translation_filter.h"
#include "web/meta_charset_filter.h"
#include "web/page_decoder.h"
#include "web/text_producer.h"
#include "web/translation_run.h"
#include "web/utf8_socket_consumer.h"

namespace pellam::web {
namespace {

// Ends whatever element a page left open, so that the errors after it show.
constexpr std::string_view kClosingTags =
    "\n</title></head></a></address></blockquote></center></h1></h2></h3></h4></h5></h6></dl>"
    "</ol></ul></form></dir></menu></pre></table>";

// The proxy's chains share one scheme cache entry per name.
void LoadScheme(chain::SGMLMarkupTags& tags, chain::TokenTextStore& store) {
  static const bool selected = [] {
    chain::SelectHtmlMarkupVariant(chain::HtmlMarkupVariant::kWithoutCopyRules);
    return true;
  }();
  (void)selected;
  chain::MarkupSchemeLoader().Load(tags, "builtin://HTMLMarkup", &store, nullptr);
}

// The stages after the page's own: links, then the META charset.
struct OutputStages {
  OutputStages(chain::Producer* upstream, const chain::MarkupTags* tags,
               chain::TokenAllocator* allocator, chain::TokenTextStore* store,
               const PageLinks& links)
      : body(upstream, tags, allocator, store), meta(&body, tags, allocator, store) {
    body.SetBaseURL(links.page_url);
    body.SetPageURL(links.command_url);
  }
  chain::HTMLStartOfBodyFilter body;
  MetaCharsetFilter meta;
};

// The whole page's chain over the pieces `next` gives (empty at the end;
// it is handed the consumer, to flush before it waits), then the errors
// the engine logged, if any.
void RunWholePageChain(const std::function<std::u16string(Utf8SocketConsumer&)>& next,
                       const std::function<std::u16string()>& logged_errors,
                       ConnectionSocket& socket, const PageLinks& links) {
  chain::TokenAllocator allocator;
  chain::TokenTextStore store;
  chain::SGMLMarkupTags tags;
  LoadScheme(tags, store);
  Utf8SocketConsumer* out = nullptr;
  TextProducer producer([&] { return next(*out); }, &allocator, &store);
  chain::SGMLTokenizer tokenizer(&producer, &tags, &allocator, &store);
  OutputStages stages(&tokenizer, &tags, &allocator, &store, links);
  Utf8SocketConsumer consumer(&stages.meta, &store, socket);
  out = &consumer;
  while (consumer.Step()) {
  }
  const std::u16string errors = logged_errors();
  if (!errors.empty()) {
    consumer.Write(kClosingTags);
    consumer.Write(EscapeHtml(ToUtf8(errors)));
  }
  consumer.Flush();
}

}  // namespace

void WriteTranslatedPage(TranslationRun& run, ConnectionSocket& socket, const PageLinks& links) {
  // Before each wait for the engine, what is buffered goes to the browser.
  RunWholePageChain([&](Utf8SocketConsumer& out) { return run.NextText([&] { out.Flush(); }); },
                    [&] { return run.LoggedErrors(); }, socket, links);
}

void WriteTranslatedText(std::u16string translation, ConnectionSocket& socket,
                         const PageLinks& links) {
  RunWholePageChain([&](Utf8SocketConsumer&) { return std::exchange(translation, {}); },
                    [] { return std::u16string(); }, socket, links);
}

void WriteHeadingsAndAnchorsPage(PageDecoder& decoder, ComPtr<IDispatch> engine,
                                 ConnectionSocket& socket, const PageLinks& links) {
  chain::TokenAllocator allocator;
  chain::TokenTextStore store;
  chain::SGMLMarkupTags tags;
  LoadScheme(tags, store);
  TextProducer producer([&] { return decoder.NextChunk(); }, &allocator, &store);
  chain::SGMLTokenizer tokenizer(&producer, &tags, &allocator, &store);
  HandADontCopyFilter dont_copy(&tokenizer, &tags, &allocator, &store);
  HeadingsAndAnchorsFilter bracket(&dont_copy, &tags, &allocator, &store);
  InlineTranslationFilter translate(&bracket, &tags, &allocator, &store, std::move(engine));
  chain::HTMLTagTranslator attributes(&translate, &tags, &allocator, &store);
  OutputStages stages(&attributes, &tags, &allocator, &store, links);
  Utf8SocketConsumer consumer(&stages.meta, &store, socket);
  while (consumer.Step()) {
  }
  consumer.Flush();
}

}  // namespace pellam::web
