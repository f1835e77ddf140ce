#include "web/page_translation.h"

#include <functional>
#include <optional>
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
#include "web/proxy_translation_source.h"
#include "web/show_both_formatter.h"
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
void LoadScheme(chain::SGMLMarkupTags& tags, chain::TokenTextStore& store,
                const char* name = "builtin://HTMLMarkup") {
  static const bool selected = [] {
    chain::SelectHtmlMarkupVariant(chain::HtmlMarkupVariant::kWithoutCopyRules);
    return true;
  }();
  (void)selected;
  chain::MarkupSchemeLoader().Load(tags, name, &store, nullptr);
}

// The stages after the page's own: links, then the META charset.
struct OutputStages {
  OutputStages(chain::Producer* upstream, const chain::MarkupTags* tags,
               chain::TokenAllocator* allocator, chain::TokenTextStore* store,
               const PageLinks& links)
      : body(upstream, tags, allocator, store), meta(&body, tags, allocator, store) {
    body.SetBaseURL(links.page_url);
    body.SetPageURL(links.command_url);
    body.SetLinkPrefix(links.frame_prefix, {});
  }
  chain::HTMLStartOfBodyFilter body;
  MetaCharsetFilter meta;
};

// What a translated page's chain reads: the translation piece by piece
// (empty at the end; handed the consumer, to flush before it waits), for
// an interlinear page the page itself in the same way (none for a whole
// page), and once the page is written the errors the engine logged.
struct PageSides {
  std::function<std::u16string(Utf8SocketConsumer&)> translated;
  std::function<std::u16string(Utf8SocketConsumer&)> untranslated;
  std::function<std::u16string()> logged_errors;
};

// The whole page, or with an untranslated side the page interlinear, whose
// side is read with "HTMLMarkupJ" when the target language is Japanese.
void RunPageChain(const PageSides& sides, std::u16string_view target_language,
                  ConnectionSocket& socket, const PageLinks& links) {
  chain::TokenAllocator allocator;
  chain::TokenTextStore store;
  chain::SGMLMarkupTags tags;
  LoadScheme(tags, store);
  Utf8SocketConsumer* out = nullptr;
  TextProducer producer([&] { return sides.translated(*out); }, &allocator, &store);
  chain::SGMLTokenizer tokenizer(&producer, &tags, &allocator, &store);
  chain::Producer* translated = &tokenizer;
  chain::SGMLMarkupTags page_tags;
  std::optional<ShowBothFormatter> both;
  const bool interlinear = static_cast<bool>(sides.untranslated);
  if (interlinear) {
    LoadScheme(page_tags, store,
               target_language == u"Japanese" ? "builtin://HTMLMarkupJ" : "builtin://HTMLMarkup");
    translated = &both.emplace(
        &tokenizer, [&] { return sides.untranslated(*out); }, &page_tags, &allocator, &store);
  }
  OutputStages stages(translated, interlinear ? &page_tags : &tags, &allocator, &store, links);
  Utf8SocketConsumer consumer(&stages.meta, &store, socket);
  out = &consumer;
  while (consumer.Step()) {
  }
  const std::u16string errors = sides.logged_errors();
  if (!errors.empty()) {
    consumer.Write(kClosingTags);
    consumer.Write(EscapeHtml(ToUtf8(errors)));
  }
  consumer.Flush();
}

// The translation as the run gives it; before each wait for the engine,
// what is buffered goes to the browser.
PageSides RunSides(TranslationRun& run) {
  return {[&run](Utf8SocketConsumer& out) { return run.NextText([&] { out.Flush(); }); }, {},
          [&run] { return run.LoggedErrors(); }};
}

// A text given whole, as the one piece of its side.
std::function<std::u16string(Utf8SocketConsumer&)> GivenWhole(std::u16string& text) {
  return [&text](Utf8SocketConsumer&) { return std::exchange(text, {}); };
}

}  // namespace

void WriteTranslatedPage(TranslationRun& run, ConnectionSocket& socket, const PageLinks& links) {
  RunPageChain(RunSides(run), {}, socket, links);
}

void WriteInterlinearPage(TranslationRun& run, ProxyTranslationSource& source,
                          std::u16string_view target_language, ConnectionSocket& socket,
                          const PageLinks& links) {
  PageSides sides = RunSides(run);
  // The page as the engine read it; what it did not read once it is done.
  sides.untranslated = [&](Utf8SocketConsumer& out) -> std::u16string {
    for (;;) {
      std::u16string text;
      if (source.TakeRead(text) || !text.empty()) return text;
      if (run.EngineDone()) return source.ReadRest();
      out.Flush();
      run.WaitForEngine();
    }
  };
  RunPageChain(sides, target_language, socket, links);
}

void WriteTranslatedText(std::u16string translation, ConnectionSocket& socket,
                         const PageLinks& links) {
  RunPageChain({GivenWhole(translation), {}, [] { return std::u16string(); }}, {}, socket, links);
}

void WriteInterlinearText(std::u16string page, std::u16string translation,
                          std::u16string_view target_language, ConnectionSocket& socket,
                          const PageLinks& links) {
  RunPageChain({GivenWhole(translation), GivenWhole(page), [] { return std::u16string(); }},
               target_language, socket, links);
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
