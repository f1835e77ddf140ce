// The file analyzer's SGML document and the translation context, through the
// engine object with the server's own services: document types read from a
// client's source, and the open elements at the end of a text under HTML,
// SGML (scheme chosen by the user's SGML catalog) and plain styles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/testing/fake_preferences.h"
#include "common/testing/recording_error_sink.h"
#include "engine/server/markup/halvorn_sgml_document.h"
#include "engine/server/markup/markup_context_builder.h"
#include "engine/server/markup/translation_context.h"
#include "engine/server/translation_engine.h"
#include "engine/testing/fake_sources.h"
#include "platform/com/com_guard.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

using chain::testing::ChunkSource;
using chain::testing::NotASource;
using testing::FakePreferences;
using testing::RecordingErrorSink;
using Strings = std::vector<std::u16string>;

// The key lies under Halvorn_Corp, which TearDown deletes whole, so no catalog entry reaches the
// next test.
constexpr char16_t kCatalog[] = u"Software\\Halvorn_Corp\\PellamV21\\SGMLCatalog";

// The result carries no reference of its own; the caller's ComPtr must outlive its use.
IDispatch* AsSource(const ComPtr<ChunkSource>& source) {
  return static_cast<ITranslationSource*>(source.Get());
}

// The text is returned after a failed call as well, so callers can check that a failure leaves it
// empty.
std::u16string DocType(IDispatch* document, HRESULT expected = S_OK) {
  ComPtr<IHalvornSGMLDocument> typed;
  EXPECT_EQ(ComPtr(document).As(&typed), S_OK);
  Bstr id;
  EXPECT_EQ(typed->GetDocType(id.Receive()), expected);
  return id.str();
}

TEST(HalvornSGMLDocumentTest, TheSourceIsReadOnceOnTheFirstCall) {
  auto source = ChunkSource::Split(
      u"<!-- a -->\r\n<!DOCTYPE doc PUBLIC \"-//X//DTD Doc//EN\">\r\n<doc>text</doc>", 7);
  ComPtr<IDispatch> document = HalvornSGMLDocument::Create(AsSource(source));
  EXPECT_EQ(source->reads, 0) << "nothing is read before GetDocType";
  EXPECT_EQ(DocType(document.Get()), u"-//X//DTD Doc//EN");
  // The number of reads depends on how the source is cut up, so it is not fixed here; that it
  // stays the same over the second call shows that the answer was kept.
  const int reads = source->reads;
  EXPECT_GT(reads, 0);
  EXPECT_EQ(DocType(document.Get()), u"-//X//DTD Doc//EN");
  EXPECT_EQ(source->reads, reads);

  // A text without a declaration is no failure: the call succeeds with an empty identifier.
  auto plain = ChunkSource::Split(u"<doc>no declaration</doc>", 4);
  EXPECT_EQ(DocType(HalvornSGMLDocument::Create(AsSource(plain)).Get()), u"");
}

// A failure is kept just as an answer is: the second call gives the same HRESULT, and the read
// count does not move.
TEST(HalvornSGMLDocumentTest, AFailedReadIsAnsweredAgainWithoutReading) {
  auto source = MakeComObject<ChunkSource>(Strings{u"<doc>"}, E_ACCESSDENIED);
  ComPtr<IDispatch> document = HalvornSGMLDocument::Create(AsSource(source));
  EXPECT_EQ(DocType(document.Get(), E_ACCESSDENIED), u"");
  const int reads = source->reads;
  EXPECT_EQ(DocType(document.Get(), E_ACCESSDENIED), u"");
  EXPECT_EQ(source->reads, reads);
}

TEST(HalvornSGMLDocumentTest, ConcurrentFirstCallsShareOneRead) {
  // With no PUBLIC identifier in the declaration, the SYSTEM one, d.dtd, is the answer.
  auto source =
      ChunkSource::Split(u"<!DOCTYPE d SYSTEM \"d.dtd\"><d>" + std::u16string(5000, u'x'), 3);
  ComPtr<IDispatch> document = HalvornSGMLDocument::Create(AsSource(source));
  std::u16string answers[4];
  std::vector<std::thread> threads;
  // Each thread writes an array element of its own, so the answers need no lock. They are read
  // only after the joins, which also keep the document alive for as long as the threads use it.
  for (std::u16string& answer : answers)
    threads.emplace_back([&] { answer = DocType(document.Get()); });
  for (std::thread& t : threads) t.join();
  for (const std::u16string& answer : answers) EXPECT_EQ(answer, u"d.dtd");
  const int reads = source->reads;
  EXPECT_EQ(DocType(document.Get()), u"d.dtd");
  EXPECT_EQ(source->reads, reads);
}

// Without a source there is still a document; its first read tells.
TEST(HalvornSGMLDocumentTest, ADocumentWithoutASourceFailsItsReadsAndHoldsTheServer) {
  // Detach leaves the second object's reference with the table, and the loop gives it back at the
  // end of that case.
  const struct {
    IDispatch* source;
    HRESULT hr;
  } cases[] = {
      {nullptr, E_INVALIDARG},
      {static_cast<ITranslationSink*>(MakeComObject<NotASource>().Detach()), E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    // The count is compared with its value before, as other objects may hold the process too. Each
    // document adds one for its lifetime, whether or not it has a usable source.
    const ULONG before = ServerProcessLockCount();
    ComPtr<IDispatch> document = HalvornSGMLDocument::Create(c.source);
    ASSERT_TRUE(document);
    EXPECT_EQ(ServerProcessLockCount(), before + 1);
    EXPECT_EQ(DocType(document.Get(), c.hr), u"");
    EXPECT_EQ(DocType(document.Get(), c.hr), u"");
    document.reset();
    EXPECT_EQ(ServerProcessLockCount(), before);
    if (c.source) c.source->Release();
  }
}

// The engine under test runs on fake preferences and a recording error sink, but with the server's
// real document and context functions, so the tests can switch styles directly and see each
// reported error.
class MarkupContextTest : public ::testing::Test {
 protected:
  MarkupContextTest() {
    // The fake is kept as well as handed out, so that a test can change its values later. The
    // tests write to preferences_ before they build a context, so the engine must have called this
    // by the end of the constructor.
    services_.make_preferences = [this] {
      auto made = MakeComObject<FakePreferences>();
      preferences_ = made;
      return ComPtr<IDispatch>(static_cast<ITranslationPreferences2*>(made.Get()));
    };
    services_.make_sgml_document = HalvornSGMLDocument::Create;
    services_.build_markup_context = BuildMarkupContext;
    engine_ = MakeComObject<TranslationEngine>(JCtEngineProfile(), services_);
    engine_->put_ErrorInterface(static_cast<ITranslationError*>(errors_.Get()));
  }
  // The check stands here and not in the constructor because a fatal failure in SetUp keeps the
  // test body from running.
  void SetUp() override { ASSERT_TRUE(RegKey::Create(HKEY_CURRENT_USER, u"Software")); }
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp"); }

  // A scheme file in the test's temporary folder, named in the catalog for
  // `public_id` as a plain path.
  static void CatalogScheme(std::u16string_view public_id, const std::string& path,
                            const std::string& text) {
    // An empty text writes no file, which leaves the catalog naming a path that may not exist.
    // Otherwise the temporary stream closes at the end of the statement, so the file is complete
    // before the engine looks for it.
    if (!text.empty()) std::ofstream(path) << text;
    auto catalog = RegKey::Create(HKEY_CURRENT_USER, kCatalog);
    ASSERT_TRUE(catalog);
    // The two values belong together by their number. It is 0 in every call, so a second call
    // replaces the entry instead of adding one.
    ASSERT_EQ(catalog->WriteString(u"DocTypes0", public_id), ERROR_SUCCESS);
    ASSERT_EQ(catalog->WriteString(u"FilePath0", ToUtf16(path)), ERROR_SUCCESS);
  }

  // The context strings BuildContext gives, or the HRESULT's failure.
  Strings Context(IDispatch* source, const Strings& initial, HRESULT expected = S_OK) {
    // With no initial strings the engine gets a null context, not an empty one.
    ComPtr<IDispatch> given;
    if (!initial.empty()) {
      given = ComPtr<IDispatch>(static_cast<IStringArrayTranslationContext*>(
          MakeComObject<TranslationContext>(initial).Get()));
    }
    ComPtr<IDispatch> result;
    EXPECT_EQ(engine_->BuildContext(given.Get(), source, result.GetAddressOf()), expected);
    Strings strings;
    ComPtr<IStringArrayTranslationContext> context;
    // An empty result therefore stands both for no context object and for one without strings; the
    // HRESULT is checked separately above.
    if (!result || FAILED(result.As(&context))) return strings;
    UINT count = 0;
    EXPECT_EQ(context->GetStringCount(&count), S_OK);
    for (UINT i = 0; i < count; ++i) {
      Bstr text;
      EXPECT_EQ(context->GetString(i, text.Receive()), S_OK);
      strings.push_back(text.str());
    }
    Bstr past;
    EXPECT_EQ(context->GetString(count, past.Receive()), E_INVALIDARG);
    // The largest UINT would pass as -1 if the bound were compared as signed numbers.
    EXPECT_EQ(context->GetString(~0u, past.Receive()), E_INVALIDARG);
    return strings;
  }

  // Members are destroyed from the last to the first, so the engine goes before the preferences
  // and the services it was made from. errors_ is set before the constructor's body runs, which
  // already hands it to the engine.
  EngineServices services_;
  ComPtr<FakePreferences> preferences_;
  ComPtr<TranslationEngine> engine_;
  ComPtr<RecordingErrorSink> errors_ = MakeComObject<RecordingErrorSink>();
};

TEST_F(MarkupContextTest, TheContextFollowsTheStyle) {
  const std::string scheme = std::string(std::getenv("TMPDIR")) + "/listing.scheme";
  CatalogScheme(u"-//X//DTD Listing//EN", scheme,
                "<TAG name=SECT breaking>\n<TAG name=LISTING treatasempty breaking>\n");
  const Strings html_body_p = {u"<html>", u"<body>", u"<p>", u""};
  // Under the scheme LISTING counts as one closed piece, so the SECT inside it opens nothing and
  // only the outer "<sect>" is left at the end.
  const std::u16string listing = u"<sect><listing>a <sect> b</listing>c";
  // The style replaces all preferences, initial is the context passed in, and reads tells whether
  // the source may be touched at all.
  struct Case {
    const char* what;
    std::map<std::u16string, std::u16string> style;
    Strings chunks;
    Strings initial;
    Strings expected;
    bool reads;
  };
  // In the line break case the CR ending the first chunk and the LF starting the next make one LF,
  // and the lone CR before ">" makes another: "<div\nclass=a\n>". In the earlier context case
  // "</p>" takes the last tag off html_body_p, and the rest stays.
  const Case cases[] = {
      {"plain style", {{u"HTML", u"0"}}, {u"<p>text"}, html_body_p, {}, false},
      {"HTML", {{u"HTML", u"1"}}, {u"<html><bo", u"dy><p>Hel", u"lo"}, {}, html_body_p, true},
      {"HTML from an earlier context",
       {{u"HTML", u"1"}},
       {u"end.</p> more"},
       html_body_p,
       {u"<html>", u"<body>", u""},
       true},
      {"line breaks arrive as LF",
       {{u"HTML", u"1"}},
       {u"<div\r", u"\nclass=a\r>x"},
       {},
       {u"<div\nclass=a\n>", u""},
       true},
      {"a chunk of only the LF of a CR LF ends nothing",
       {{u"HTML", u"1"}},
       {u"<div>a\r", u"\n", u"<p>b"},
       {},
       {u"<div>", u"<p>", u""},
       true},
      {"SGML with the catalog's scheme",
       {{u"SGML", u"1"}, {u"SGMLPublicDocTypeID", u"-//X//DTD Listing//EN"}},
       {listing},
       {},
       {u"<sect>", u""},
       true},
      // Without the scheme LISTING is not atomic: the SECT inside it opens.
      {"SGML of a type the catalog lacks: no scheme",
       {{u"SGML", u"1"}, {u"SGMLPublicDocTypeID", u"-//X//DTD Other//EN"}},
       {u"<sect><listing>a <sect> b"},
       {},
       {u"<sect>", u"<listing>", u"<sect>", u""},
       true},
      {"HTML before SGML",
       {{u"HTML", u"1"}, {u"SGML", u"1"}},
       {u"<p><listing>x"},
       {},
       {u"<p>", u"<listing>", u""},
       true},
  };
  for (const Case& c : cases) {
    // All cases share one engine and nothing tells it of the change, so BuildContext has to look
    // the style up in each call.
    preferences_->values = c.style;
    auto source = MakeComObject<ChunkSource>(c.chunks);
    EXPECT_EQ(Context(AsSource(source), c.initial), c.expected) << c.what;
    EXPECT_EQ(source->reads > 0, c.reads) << c.what;
  }
  // A document type that the catalog lacks is not an error either: it is read without a scheme and
  // without a report.
  EXPECT_TRUE(errors_->reports().empty());
}

TEST_F(MarkupContextTest, FailuresAreReportedAndEndTheCall) {
  // The empty text means that only the catalog entry is made, so the scheme is found in the
  // catalog but cannot be opened.
  CatalogScheme(u"-//X//DTD Gone//EN", "/no/such/folder/gone.scheme", "");
  preferences_->values = {{u"SGML", u"1"}, {u"SGMLPublicDocTypeID", u"-//X//DTD Gone//EN"}};
  auto source = MakeComObject<ChunkSource>(Strings{u"<a>text"});
  EXPECT_EQ(Context(AsSource(source), {}), (Strings{u"<a>", u""}))
      << "a missing scheme is reported and the text read without one";
  ASSERT_EQ(errors_->reports().size(), 1u);
  EXPECT_EQ(errors_->reports()[0].code, 27);
  EXPECT_EQ(BstrView(errors_->reports()[0].arguments[0]->bstrVal), u"/no/such/folder/gone.scheme");

  preferences_->values = {{u"HTML", u"1"}};
  // The text that comes before the failed read yields no partial context.
  auto failing = MakeComObject<ChunkSource>(Strings{u"<p>te", u"xt"}, E_ACCESSDENIED);
  EXPECT_EQ(Context(AsSource(failing), {}, E_FAIL), Strings{});
  EXPECT_EQ(Context(nullptr, {}, E_FAIL), Strings{});
  // A plain style reads nothing, but still needs a source to read from.
  preferences_->values = {{u"HTML", u"0"}};
  EXPECT_EQ(Context(nullptr, {}, E_FAIL), Strings{});
  auto not_a_source = MakeComObject<NotASource>();
  EXPECT_EQ(Context(static_cast<ITranslationSink*>(not_a_source.Get()), {}, E_FAIL), Strings{});
  // The reports pile up over the whole test: index 0 is the missing scheme, and 1 to 4 are the
  // four failed calls in order, one report each.
  const auto reports = errors_->reports();
  ASSERT_EQ(reports.size(), 5u);
  // The caller sees just E_FAIL for all four; the cause is found only in the report's first
  // argument, such as E_NOINTERFACE for the object that is not a source.
  for (const auto& [index, hr] : {std::pair{1, E_ACCESSDENIED}, std::pair{2, E_INVALIDARG},
                                  std::pair{3, E_INVALIDARG}, std::pair{4, E_NOINTERFACE}}) {
    EXPECT_EQ(reports[index].severity, 3);
    EXPECT_EQ(reports[index].code, 13);
    EXPECT_EQ(reports[index].arguments[0]->scode, hr);
  }
}

TEST_F(MarkupContextTest, TheAnalyzerHandsOutADocumentForSgmlFilesOnly) {
  auto source = MakeComObject<ChunkSource>(Strings{u"<!DOCTYPE a PUBLIC \"-//A//EN\">"});
  ComPtr<IDispatch> document;
  // A file of another kind is no error: the call succeeds and hands out nothing. For SGML files
  // the ending decides, in either case of letters and with or without a folder.
  EXPECT_EQ(
      engine_->AnalyzeFile(Bstr(u"notes.txt").Get(), AsSource(source), document.GetAddressOf()),
      S_OK);
  EXPECT_FALSE(document);
  EXPECT_EQ(engine_->AnalyzeFile(Bstr(u"/docs/Guide.SGML").Get(), AsSource(source),
                                 document.GetAddressOf()),
            S_OK);
  ASSERT_TRUE(document);
  EXPECT_EQ(DocType(document.Get()), u"-//A//EN");
  // The pointer still holds the Guide's document, so it is released first; the check below can
  // then only be met by a new one.
  EXPECT_EQ(engine_->AnalyzeFile(Bstr(u"a.sgm").Get(), nullptr, document.ReleaseAndGetAddressOf()),
            S_OK);
  ASSERT_TRUE(document) << "a document even without a source";
  EXPECT_EQ(DocType(document.Get(), E_INVALIDARG), u"");
}

}  // namespace
}  // namespace pellam::engine
