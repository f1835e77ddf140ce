// The file analyzer and the translation context of the engine server
// program, called from a client process over this process's own source
// objects, so that the server reads the client's text back across the bus.
#include <gtest/gtest.h>

#include <thread>

#include "common/client/memory_translation_source.h"
#include "engine/testing/engine_client.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/bstr.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;
using namespace engine_client;

// Two contexts are built in a row from one text cut in two, then a file is analyzed, and at the
// end all references but the document's are dropped to see what holds the server.
TEST(MarkupContextProcessTest, DocumentTypesAndContextsReadTheClientsText) {
  ComPtr<IDispatch> engine = RegisterAndCreateEngine();
  ASSERT_TRUE(engine);
  // The object made here loses its first owner when the return ends, so the returned pointer is
  // the only reference on this side. It lives to the end of the calling statement; after that only
  // what the server holds keeps the source alive.
  auto source = [](std::u16string_view text) {
    return ComPtr<IDispatch>(
        static_cast<ITranslationSource*>(MakeComObject<MemoryTranslationSource>(text).Get()));
  };

  ComPtr<ITranslationEngine3> typed;
  ASSERT_EQ(engine.As(&typed), S_OK);
  ComPtr<IDispatch> preferences_object;
  ASSERT_EQ(typed->get_Preferences(preferences_object.GetAddressOf()), S_OK);
  ComPtr<ITranslationPreferences2> preferences;
  ASSERT_EQ(preferences_object.As(&preferences), S_OK);
  // The style has to be set before the first BuildContext, because the engine starts out plain. It
  // is set on the preferences object handed out by the engine itself.
  ASSERT_EQ(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
  ComPtr<ITranslationContextProducer> contexts;
  ASSERT_EQ(engine.As(&contexts), S_OK);
  // Valid indexes run from 0 to count - 1, so asking for index count must fail. EXPECT is used
  // throughout because ASSERT needs a function that returns void.
  auto strings = [](IDispatch* context) {
    ComPtr<IStringArrayTranslationContext> typed_context;
    EXPECT_EQ(ComPtr(context).As(&typed_context), S_OK);
    UINT count = 0;
    EXPECT_EQ(typed_context->GetStringCount(&count), S_OK);
    std::vector<std::u16string> texts;
    for (UINT i = 0; i < count; ++i) {
      Bstr text;
      EXPECT_EQ(typed_context->GetString(i, text.Receive()), S_OK);
      texts.push_back(text.str());
    }
    Bstr past;
    EXPECT_EQ(typed_context->GetString(count, past.Receive()), E_INVALIDARG);
    return texts;
  };
  ComPtr<IDispatch> first;
  ASSERT_EQ(contexts->BuildContext(nullptr, source(u"<html>\r\n<body><p class=intro>Some te").Get(),
                                   first.GetAddressOf()),
            S_OK);
  EXPECT_EQ(strings(first.Get()),
            (std::vector<std::u16string>{u"<html>\n", u"<body>", u"<p class=intro>", u""}))
      << "a start tag keeps its line break, CR LF read as LF";
  // The context of one piece starts the next.
  ComPtr<IDispatch> second;
  // The "</p>" closes the paragraph carried over from the first piece, and "<p>" opens another.
  // The missing class=intro in the last tag shows that the old paragraph was replaced, while
  // "<html>\n" is passed on unchanged.
  ASSERT_EQ(
      contexts->BuildContext(first.Get(), source(u"xt.</p>\n<p>More").Get(), second.GetAddressOf()),
      S_OK);
  EXPECT_EQ(strings(second.Get()),
            (std::vector<std::u16string>{u"<html>\n", u"<body>", u"<p>", u""}));

  ComPtr<IHalvornFileAnalyzer> analyzer;
  ASSERT_EQ(engine.As(&analyzer), S_OK);
  ComPtr<IDispatch> document;
  ASSERT_EQ(analyzer->AnalyzeFile(Bstr(u"c:\\docs\\book.SGML").Get(),
                                  source(u"<!-- draft -->\n<!DOCTYPE book PUBLIC "
                                         u"\"-//Pellam//DTD Book V1//EN\">\n<book>")
                                      .Get(),
                                  document.GetAddressOf()),
            S_OK);
  ASSERT_TRUE(document);

  // The document alone keeps the server alive.
  typed.reset();
  // The contexts and the preferences go too: with any other object of the server still held, the
  // check below would not show that the document is enough.
  preferences_object.reset();
  preferences.reset();
  contexts.reset();
  analyzer.reset();
  first.reset();
  second.reset();
  engine.reset();
  // A server about to end would still be seen running right after the releases, so it gets time to
  // do so.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(ServerRunning());
  ComPtr<IHalvornSGMLDocument> typed_document;
  ASSERT_EQ(document.As(&typed_document), S_OK);
  Bstr id;
  // This is the first call that needs the text, made after the engine was released: the document
  // must have kept its own reference to the client's source.
  EXPECT_EQ(typed_document->GetDocType(id.Receive()), S_OK);
  EXPECT_EQ(id.view(), u"-//Pellam//DTD Book V1//EN");
  // Both pointers refer to the document, so both must go before the server can end.
  typed_document.reset();
  document.reset();
  EXPECT_TRUE(ServerEnds(30s));
}

// Without a source the analyzer still hands out a document, which cannot
// read; a context cannot be built, not even under a plain style.
TEST(MarkupContextProcessTest, WithoutASourceTheDocumentComesAndTheContextFails) {
  ComPtr<IDispatch> engine = RegisterAndCreateEngine();
  ASSERT_TRUE(engine);
  ComPtr<IHalvornFileAnalyzer> analyzer;
  ASSERT_EQ(engine.As(&analyzer), S_OK);
  ComPtr<IDispatch> document;
  ASSERT_EQ(analyzer->AnalyzeFile(Bstr(u"book.sgm").Get(), nullptr, document.GetAddressOf()), S_OK);
  ASSERT_TRUE(document);
  ComPtr<IHalvornSGMLDocument> typed_document;
  ASSERT_EQ(document.As(&typed_document), S_OK);
  Bstr id;
  EXPECT_EQ(typed_document->GetDocType(id.Receive()), E_INVALIDARG);

  ComPtr<ITranslationContextProducer> contexts;
  ASSERT_EQ(engine.As(&contexts), S_OK);
  // Starting from -1 tells a real answer of 0 from a call that succeeds without writing anything.
  LONG has_context = -1;
  ASSERT_EQ(contexts->HasContext(&has_context), S_OK);
  ASSERT_EQ(has_context, 0) << "the default style is plain";
  ComPtr<IDispatch> context;
  EXPECT_EQ(contexts->BuildContext(nullptr, nullptr, context.GetAddressOf()), E_FAIL);
  EXPECT_FALSE(context);
}

}  // namespace
}  // namespace pellam
