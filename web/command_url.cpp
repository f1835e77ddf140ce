#include "web/command_url.h"

#include <cstdlib>

#include "platform/text/char_class.h"

namespace pellam::web {
namespace {

struct Named {
  std::string_view name;
  Command command;
};

constexpr Named kCommands[] = {
    {"UnTranslated|", Command::kUntranslated},
    {"TranslatePage|", Command::kTranslatePage},
    {"TranslatePageInterlinear|", Command::kTranslateInterlinear},
    {"TranslatePageHAndA|", Command::kTranslateHeadingsAndAnchors},
    {"ShowOptionsDlg|", Command::kShowOptions},
};

std::string_view AfterFrameMarker(std::string_view host_field) {
  return StartsWithIgnoreAsciiCase(host_field, "f|") ? host_field.substr(2) : host_field;
}

}  // namespace

Command CommandOf(std::string_view host_field) {
  const std::string_view rest = AfterFrameMarker(host_field);
  for (const Named& c : kCommands) {
    if (StartsWithIgnoreAsciiCase(rest, c.name)) return c.command;
  }
  return Command::kNone;
}

std::string_view CommandName(Command command) {
  for (const Named& c : kCommands) {
    if (c.command == command) return c.name;
  }
  return {};
}

std::string FollowableCommandUrl(std::uint16_t proxy_port, Command command,
                                 std::string_view target) {
  return "http://127.0.0.1:" + std::to_string(proxy_port) + "/" +
         std::string(CommandName(command)) + std::string(target);
}

std::string EscapePageUrl(std::string_view url) {
  static constexpr std::string_view kSchemes[] = {"ftp:",    "gopher:", "http:",   "mailto:",
                                                  "news:",   "telnet:", "rlogin:", "tn3270:",
                                                  "wais:",   "file:"};
  std::string out;
  for (const std::string_view scheme : kSchemes) {
    if (StartsWithIgnoreAsciiCase(url, scheme)) {
      out = url.substr(0, scheme.size());
      url.remove_prefix(scheme.size());
      break;
    }
  }
  // The port's ":" and a host's "-" stay, so that the URL still names the
  // same server.
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += '/';
    } else if ((byte < 0x80 && IsAlnum(byte)) || c == ' ' || c == '%' || c == '.' || c == '/' || c == '_' ||
               c == ':' || c == '-') {
      out += c;
    } else {
      AppendHexEscape(out, "%", byte);
    }
  }
  return out;
}

void AppendHexEscape(std::string& out, std::string_view mark, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += mark;
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

DirectionSegment ParseDirection(std::string_view host_field) {
  const std::string_view rest = AfterFrameMarker(host_field);
  DirectionSegment out;
  if (rest.starts_with("prxy|") || rest.starts_with("hncmd|") ||
      CommandOf(rest) != Command::kNone) {
    return out;
  }
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return out;
  out.segment = std::string(rest.substr(0, bar + 1));
  const std::string_view text = rest.substr(0, bar);
  const auto dash = text.find('-');
  out.direction = std::string(text.substr(0, dash));
  for (char& c : out.direction) {
    if (c == '_') c = ' ';
  }
  if (dash != std::string_view::npos) {
    out.style_cookie = std::strtol(std::string(text.substr(dash + 1)).c_str(), nullptr, 10);
  }
  return out;
}

}  // namespace pellam::web
