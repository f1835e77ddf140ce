// The proxy's toolbar page: a small HTML page of buttons, meant for a window
// of its own opened by the browser window that shows a page, which loads
// the page again in the chosen mode into that opener window (untranslated,
// whole, interlinear, headings and anchors), opens the proxy's options, or
// goes to the home host. The button of the current mode shows its
// "Disabled" image and has no link. Captions follow the UI language (0 and
// 1 English, any other Spanish). The button images are the program's
// resources, asked for from the proxy as "prxy|<name>.gif/".
//
// Every URL the page writes is the proxy's web-server form
// ("http://127.0.0.1:PORT/TranslatePage|host/path"), since a browser
// refuses "|" in a host; the target and prefix are escaped for a
// JavaScript string inside an attribute, or for an attribute. The options
// link carries the per-process token that alone lets "ShowOptionsDlg|"
// open the options.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace pellam::web {

struct ToolbarInfo {
  bool new_window = false;  // each command opens a new window (old browsers)
  std::string target;       // host[:port]path of the page
  std::string prefix;       // the request's command prefix, "hncmd|" included
  std::string proxy;        // "127.0.0.1:PORT"
  std::string options_token;
  std::string home_host;
  int language = 0;
};

// The page in UTF-8.
std::string BuildToolbarPage(const ToolbarInfo& info);

// This process's options token: 32 random hexadecimal digits, made once.
const std::string& OptionsToken();

// The names of the button images, without ".gif".
inline constexpr std::string_view kToolbarImages[] = {
    "kShowOriginal",   "kShowOriginalDisabled",   "kTranslatePage", "kTranslatePageDisabled",
    "kTranslateEandJPage", "kTranslateEandJPageDisabled", "kTranslateHNA", "kTranslateHNADisabled",
    "kOptions",        "kHalvorn"};

}  // namespace pellam::web
