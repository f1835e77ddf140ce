/*
 * Builds an error page as one string out of constant texts in three languages. ErrorPageText picks
 * a title, a headline and an explanation for the kind of error, then sets them line by line into a
 * fixed frame of tables. The timeout explanation has its own builder because it carries a list of
 * causes; the others are an opening sentence followed by a detail. Only the engine's message
 * passes through EscapeHtml, since the constant texts are HTML already.
 */
#include "web/error_pages.h"

namespace pellam::web {
namespace {

// One text in each interface language. For() gives Spanish for whatever is neither 0 nor 1, so 2,
// 7 and -1 all get a text and no caller has to check the range. The texts enter the page
// unescaped, so a new one must spell out its own entities.
struct ByLanguage {
  const char* english;
  const char* japanese;
  const char* spanish;
  const char* For(int language) const {
    return language == 0 ? english : language == 1 ? japanese : spanish;
  }
};

constexpr ByLanguage kHeading{"Halvorn Web Translator Error:", "Halvorn Web Translator エラー：",
                              "Error de Halvorn Web Translator:"};
constexpr ByLanguage kTimedOutTitle{"Connection Timed Out", "接続タイムアウト",
                                    "Agotado el tiempo de conexión"};
constexpr ByLanguage kTimedOutHeadline{"Connection timed out", "接続タイムアウト",
                                       "Agotado el tiempo de conexión"};
constexpr ByLanguage kUnknownTitle{"Unknown Error", "詳細不明エラー", "Error desconocido"};
constexpr ByLanguage kUnknownHeadline{"Unknown error trying to complete that request",
                                      "リクエスト処理中に詳細不明エラーが発生しました。",
                                      "Error desconocido tratando de terminar esa solicitud"};
// Serves twice on the same page, as the headline and as the opening sentence of the explanation.
constexpr ByLanguage kStartFailed{"Failed to start the Translation Engine",
                                  "翻訳エンジンを起動できませんでした。",
                                  "No se pudo iniciar la Máquina de traducción"};
constexpr ByLanguage kLead{"Halvorn Web Translator was unable to respond to your request.",
                           "Halvorn Web Translator はリクエストに対処できませんでした。",
                           "Halvorn Web Translator no pudo responder a su solicitud."};
// Named so that it can fill both the English and the Spanish slot below: with language 2 the page
// has a Spanish opening followed by this English detail.
constexpr const char* kCachedDetailEnglish =
    "The page specified by the CLSID is no longer in the cache. Perhaps you've stopped and "
    "restarted 'Halvorn Web Translator'? Try retranslating the original page.";
constexpr ByLanguage kCachedDetail{
    kCachedDetailEnglish,
    "CLSID で指定されたページがすでにキャッシュから削除されています。Halvorn Web Translator "
    "を中断して、再開したような場合に起こりやすいエラーです。原文ページを翻訳しなおしてみてくだ"
    "さい。",
    kCachedDetailEnglish};
constexpr ByLanguage kEngineDetail{
    "The translation engine produced an error:", "翻訳エンジンに詳細不明エラーが発生しました：",
    "La máquina de traducción generó un error:"};
constexpr ByLanguage kGeneralDetail{
    "If this problem persists, please consult the online documentation, or contact Halvorn.",
    "この問題が発生し続ける場合は、オンラインヘルプを参照するか、または Halvorn "
    "までお問い合わせください。",
    "Si este problema persiste, consulte la documentación en línea o contacte a Halvorn."};
// The English equals that of kGeneralDetail, but the Japanese and Spanish differ slightly, so
// merging the two would change what those readers see.
constexpr ByLanguage kStartDetail{
    "If this problem persists, please consult the online documentation, or contact Halvorn.",
    "この問題が発生し続ける場合は、オンラインヘルプで調べるか、あるいは Halvorn "
    "までお問い合わせください。",
    "Si este problema persiste, consulte su documentación en línea o contacte a Halvorn."};

// Each of the three openings leaves one list element open, which the return closes after the
// items.
std::string TimedOutExplanation(int language) {
  std::string lines;
  const char* items[3][4] = {
      {"Bad / misspelled URL", "Following an invalid link",
       "Your network connection and/or transient conditions on the Internet",
       "Load conditions on the web server."},
      {"正しくないＵＲＬを指定", "有効でないリンクをたどった",
       "ネットワーク接続、あるいはインターネット通信上の問題", "ウェブサーバーのロード・エラー"},
      {"Una URL equivocada / mal escrita", "Seguir un enlace inválido",
       "Su conexión a la red y/o condiciones transitorias en Internet",
       "Condiciones de carga en el servidor web."}};
  // Keeps the index inside the three rows of items: 5 or -1 becomes 2.
  const int row = language == 0 ? 0 : language == 1 ? 1 : 2;
  if (row == 0) {
    lines =
        "<em>The web server specified in your URL could not be contacted.&nbsp; Please check\r\n"
        "    your URL or try your request again.</em><p><em>This error could have been "
        "caused by:</em><ul>";
  } else if (row == 1) {
    lines =
        "<em>ＵＲＬ指定されたアドレスに接続できません。ＵＲＬをもう一度確認してください。</em>"
        "<p><em>このエラーの原因として、以下のような理由が考えられます：</em><ul>";
  } else {
    lines =
        "<em>El servidor web especificado en su URL no se pudo contactar.&nbsp; Verifique\r\n"
        "    su URL o intente su solicitud de nuevo.</em><p><em>Este error pudo haber sido "
        "causado por:</em><ul>";
  }
  // Walks all four slots of the row. A row given fewer texts would hold a null pointer there,
  // which must not be added to a std::string.
  for (const char* item : items[row])
    lines += std::string("\r\n      <li><em>") + item + "</em></li>";
  return lines + "\r\n    </ul>";
}

}  // namespace

// Goes over the input once, so the ampersand of an entity just written is not escaped again, while
// text that arrives already escaped is escaped a second time. Working byte by byte leaves UTF-8
// intact: the bytes of a multibyte character are 0x80 or above and match none of the cases.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ErrorPageText(ErrorPage page, int language, std::string_view message) {
  // Defaults for the switch. The timeout replaces both, the start failure only the headline, so
  // its title still says the error is unknown; the other pages keep both.
  const char* title = kUnknownTitle.For(language);
  const char* headline = kUnknownHeadline.For(language);
  std::string explanation;
  switch (page) {
    case ErrorPage::kConnectionTimedOut:
      title = kTimedOutTitle.For(language);
      headline = kTimedOutHeadline.For(language);
      explanation = TimedOutExplanation(language);
      break;
    case ErrorPage::kPageNoLongerCached:
      explanation =
          std::string("<em>") + kLead.For(language) + "</em><p>\t\t" + kCachedDetail.For(language);
      break;
    case ErrorPage::kEngineError:
      explanation = std::string("<em>") + kLead.For(language) + "</em><p>\t\t" +
                    kEngineDetail.For(language) +
                    "\r\n\t\t\t<table border=\"0\" width=\"80%\"><tr><td>" + EscapeHtml(message) +
                    "</td></tr></table>";
      break;
    case ErrorPage::kGeneralError:
      explanation =
          std::string("<em>") + kLead.For(language) + "</em><p>\t\t" + kGeneralDetail.For(language);
      break;
    case ErrorPage::kEngineStartFailed:
      headline = kStartFailed.For(language);
      explanation = std::string("<em>") + kStartFailed.For(language) + "</em><p>\t\t" +
                    kStartDetail.For(language);
      break;
  }
  std::string out;
  auto line = [&](std::string_view text) { (out += text) += "\r\n"; };
  line("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">");
  line("<html>");
  line("");
  line("<head>");
  // The literals are copied as bytes, so they must be compiled as UTF-8 for this declaration to
  // hold.
  line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
  line(std::string("<title>") + title + "</title>");
  line("</head>");
  line("");
  line("<body bgcolor=\"#BEBEBE\">");
  line("");
  line(std::string("<h2>") + kHeading.For(language) + "</h2>");
  line("<div align=\"center\"><center>");
  line("");
  line("<table border=\"1\" width=\"90%\">");
  line(" <tr>");
  line(std::string("    <td bgcolor=\"#FFFFFF\"><font color=\"#FF0000\"><strong>") + headline +
       "</strong></font></td>");
  line(" </tr>");
  line("</table>");
  line("</center></div>");
  line("");
  line("<hr size=\"6\" width=\"90%\">");
  line("<div align=\"center\"><center>");
  line("");
  line("<table border=\"0\" width=\"90%\">");
  line("  <tr>");
  line("    <td>" + explanation);
  line("    </td>");
  line("  </tr>");
  line("</table>");
  line("</center></div>");
  line("</body>");
  line("</html>");
  return out;
}

}  // namespace pellam::web
