/*
 * Assembles the toolbar's HTML by appending to one string in page order: script, mode buttons from
 * a table, options link, home link. The request's prefix decides which mode button, if any, is
 * drawn as current; the others link to the proxy's address, a command and the target. The target,
 * prefix and captions pass through one of two escapers, depending on whether they land in a script
 * string or a plain attribute. The options token is made separately and arrives through the
 * caller's info.
 */
#include "web/toolbar_page.h"

#include <sys/random.h>

#include <array>
#include <stdexcept>

#include "platform/text/char_class.h"
#include "web/command_url.h"
#include "web/error_pages.h"

namespace pellam::web {
namespace {

// A command keeps its closing "|", so it can be compared with a request's prefix and joined to a
// target as it stands.
struct Button {
  std::string_view command;
  std::string_view image;  // without ".gif"
  std::string_view current_image;
  std::string_view english;
  std::string_view spanish;
};

// The buttons appear in this order, and the first entry also counts as current when the request
// has no prefix.
constexpr Button kModeButtons[] = {
    {"UnTranslated|", "kShowOriginal", "kShowOriginalDisabled", "Show Untranslated",
     "Mostrar sin traducción"},
    {"TranslatePage|", "kTranslatePage", "kTranslatePageDisabled", "Translate Page",
     "Traducir Página"},
    {"TranslatePageInterlinear|", "kTranslateEandJPage", "kTranslateEandJPageDisabled",
     "Translate Interlinear", "Traducir Interlineal"},
    {"TranslatePageHAndA|", "kTranslateHNA", "kTranslateHNADisabled",
     "Translate Headers and Anchors", "Traducir Cabeceras y Anclajes"},
};

std::string_view Caption(std::string_view english, std::string_view spanish, int language) {
  return language == 0 || language == 1 ? english : spanish;
}

// A URL piece inside a JavaScript string inside a double-quoted attribute:
// what could end either, or start an escape, becomes "\xNN"; bytes beyond
// ASCII are percent-escaped (it is a URL).
std::string JsUrlInAttribute(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      AppendHexEscape(out, "%", byte);
    } else if (IsAlnum(byte) || std::string_view("/:._~?=%-+,;@!*()[]|$").find(c) !=
                                    std::string_view::npos) {
      out += c;
    } else {
      // An apostrophe becomes \x27 and "&" becomes \x26: the HTML parser sees no quote or entity,
      // and JavaScript restores the character afterwards.
      AppendHexEscape(out, "\\x", byte);
    }
  }
  return out;
}

}  // namespace

const std::string& OptionsToken() {
  // Made on the first call while other callers wait; if that throws, the next call tries again.
  static const std::string token = [] {
    std::array<unsigned char, 16> bytes{};
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so the loop goes on from
    // what it has: after 10 bytes it asks for 6.
    while (got < bytes.size()) {
      const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("no random bytes for the options token");
      got += static_cast<std::size_t>(n);
    }
    std::string text;
    for (const unsigned char b : bytes) AppendHexEscape(text, "", b);
    return text;
  }();
  return token;
}

std::string BuildToolbarPage(const ToolbarInfo& info) {
  std::string_view current = info.prefix;
  // Only the comparison below drops these six characters; the options link still sends info.prefix
  // whole.
  if (current.starts_with("hncmd|")) current.remove_prefix(6);
  const std::string base = "http://" + info.proxy + "/";
  const std::string images = base + "prxy|";
  // A host field of the web-server form ends at a "/".
  constexpr std::string_view kGif = ".gif/";
  const std::string home =
      info.home_host.find('/') == std::string::npos ? info.home_host + "/" : info.home_host;
  std::string page =
      "<HTML>\n<HEAD>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
      "<TITLE> Pellam Web Translator </TITLE>\n</HEAD>\n\n<BODY>\n"
      "<SCRIPT LANGUAGE=\"JavaScript\">\n<!-- hide script from old browsers\n\n";
  page += info.new_window
              ? "function OpenURLInOpenerWindow(newURL) {\nwindow.open(newURL)\n}\n\n"
              : "function OpenURLInOpenerWindow(newURL) {\n\ttop.opener.location.href = newURL;\n}\n\n";
  page +=
      "// end hiding of script -->\n</SCRIPT>\n<NOSCRIPT>\n"
      "Pellam2020 requires JavaScript to support these commands.\n"
      "Please make sure you are using a browser that supports JavaScript and that\n"
      "JavaScript is enabled.\n</NOSCRIPT>\n\n<A name=\"top\">\n";
  for (const Button& button : kModeButtons) {
    // The whole command must match, so "hncmd|translatepage|" marks TranslatePage| but not the
    // interlinear button. An unknown prefix marks none, and every button stays a link.
    const bool is_current =
        EqualsIgnoreAsciiCase(current, button.command) ||
        (current.empty() && button.command == kModeButtons[0].command);
    const std::string caption(Caption(button.english, button.spanish, info.language));
    if (is_current) {
      page += "<IMG src=\"" + images + std::string(button.current_image) + std::string(kGif) +
              "\" alt=\"" +
              EscapeHtml(caption) + "\">";
      continue;
    }
    // The href only jumps to the page's own anchor, so the toolbar stays while the script loads
    // the URL elsewhere.
    page += "<A href=\"#top\" onClick=\"OpenURLInOpenerWindow('" +
            JsUrlInAttribute(base + std::string(button.command) + info.target) + "')\">" +
            "<IMG src=\"" + images + std::string(button.image) + std::string(kGif) + "\" alt=\"" +
            EscapeHtml(caption) + "\"></A>\n";
  }
  // A plain link followed in the toolbar's own window, so its URL takes HTML escaping and not the
  // script form.
  page += "<A href=\"" +
          EscapeHtml(base + "ShowOptionsDlg|" + info.options_token + "|" + info.prefix +
                     info.target) +
          "\"><IMG src=\"" + images + "kOptions" + std::string(kGif) + "\" alt=\"" +
          EscapeHtml(std::string(Caption("Options", "Opciones", info.language))) + "\"></A>\n";
  page += "<A href=\"#top\" onClick=\"OpenURLInOpenerWindow('" +
          JsUrlInAttribute(base + "UnTranslated|" + home) + "')\"><IMG align=\"top\" src=\"" +
          images + "kHalvorn" + std::string(kGif) + "\" alt=\"" +
          EscapeHtml(info.home_host) + "\"></A>\n";
  page += "</BODY>\n</HTML>\n";
  return page;
}

}  // namespace pellam::web
