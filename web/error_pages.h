// The proxy's error pages: one HTML frame with a heading, a headline and an
// explanation, in the user-interface language (0 English, 1 Japanese, any
// other value Spanish). Text taken from outside (an engine's message) is
// HTML-escaped before it goes into a page.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace pellam::web {

enum class ErrorPage {
  kConnectionTimedOut,
  kPageNoLongerCached,
  kEngineError,
  kGeneralError,
  kEngineStartFailed,
};

// The page in UTF-8; `message` is used by kEngineError only.
std::string ErrorPageText(ErrorPage page, int language, std::string_view message = {});

// `text` with &, <, >, " and ' replaced by entities.
std::string EscapeHtml(std::string_view text);

}  // namespace pellam::web
