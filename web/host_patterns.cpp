/*
 * A list is split afresh for each look-up and its patterns are tried in order until one matches.
 * Both sides are lowered first, so the comparisons below, Glob included, are plain byte
 * comparisons.
 */
#include "web/host_patterns.h"

#include "platform/text/char_class.h"

namespace pellam::web {
namespace {

constexpr std::string_view kSeparators = " ;,\t\r\n";

// A glob over the whole text, with backtracking to the last "*" only,
// which is enough for "*" being the one special character.
bool Glob(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_t = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. For
      // "*ab" on "aab", the second "a" fails against "b", so p returns to 1 and t to 1, and "ab"
      // then fits.
      p = star + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::vector<std::string> SplitHostPatterns(std::string_view list) {
  std::vector<std::string> patterns;
  std::size_t at = 0;
  while ((at = list.find_first_not_of(kSeparators, at)) != std::string_view::npos) {
    const std::size_t end = list.find_first_of(kSeparators, at);
    patterns.emplace_back(list.substr(at, end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return patterns;
}

bool MatchHostPattern(std::string_view pattern_text, std::string_view host_text) {
  const std::string pattern = AsciiToLower(pattern_text);
  const std::string host = AsciiToLower(host_text);
  // Without this check "*" would match an empty host.
  if (pattern.empty() || host.empty()) return false;
  if (pattern.find('*') != std::string::npos) return Glob(pattern, host);
  if (pattern[0] == '.') return host.size() > pattern.size() && host.ends_with(pattern);
  return host == pattern || (host.size() > pattern.size() && host.ends_with(pattern) &&
                             host[host.size() - pattern.size() - 1] == '.');
}

bool HostMatchesPatternList(std::string_view list, std::string_view host) {
  for (const std::string& pattern : SplitHostPatterns(list)) {
    if (MatchHostPattern(pattern, host)) return true;
  }
  return false;
}

}  // namespace pellam::web
