// The proxy's command URLs: a host field read as "|"-terminated segments,
// an optional "f|" (frame marker, any case), an optional direction segment
// ("Japanese_to_English-2|": the direction with blanks for "_" and a style
// cookie), then a command ("TranslatePage|"..., any case) or one of the
// private prefixes ("prxy|", "hncmd|", exact case), then the target host.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellam::web {

enum class Command {
  kNone = 0,
  kTranslatePage = 4001,
  kTranslateHeadingsAndAnchors = 4004,
  kUntranslated = 4006,
  kTranslateInterlinear = 4009,
  kShowOptions = 5002,
};

struct DirectionSegment {
  std::string segment;    // as it stands in the host field, with its "|"
  std::string direction;  // "Japanese to English"
  long style_cookie = 0;
};

// The direction segment of `host_field`, or an empty segment when there is
// none.
DirectionSegment ParseDirection(std::string_view host_field);
// The command at the start of `host_field` (after an optional "f|").
Command CommandOf(std::string_view host_field);
// The command's name ("TranslatePage|"); empty for kNone.
std::string_view CommandName(Command command);
// The command URL a browser follows for `target` (host[:port]path): the
// proxy's web-server form "http://127.0.0.1:PORT/TranslatePage|host/path",
// whose host is valid (a browser refuses "|" in a host). The proxy reads
// it, and the host-field form "http://TranslatePage|host/path", alike.
std::string FollowableCommandUrl(std::uint16_t proxy_port, Command command,
                                 std::string_view target);
// A page's command URL made safe to stand before an in-page anchor ("#top"):
// a leading scheme ("http:", "ftp:", ...) is kept; after it "\\" becomes
// "/", letters, digits, " ", "%", ".", "/", "_", ":" and "-" stay, and every
// other byte becomes "%XX" ("|" %7C, "?" %3F, "=" %3D, "#" %23).
std::string EscapePageUrl(std::string_view url);
// Appends `mark` and the byte in two upper-case hexadecimal digits ("%3F").
void AppendHexEscape(std::string& out, std::string_view mark, unsigned char byte);

}  // namespace pellam::web
