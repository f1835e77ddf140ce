// Host pattern lists: the proxy's exclusion lists ("example.com *.intra
// host?") split into patterns and matched against a host name. Patterns are
// separated by runs of blanks, tabs, line ends, ";" and ",". A pattern with
// "*" is a glob over the whole host ("*" any run, the empty one included);
// a plain entry matches the host itself and every host below it at a dot
// boundary ("example.com" matches "www.example.com", not "badexample.com";
// ".example.com" only the hosts below). Letters match ignoring ASCII case.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellam::web {

std::vector<std::string> SplitHostPatterns(std::string_view list);
bool MatchHostPattern(std::string_view pattern, std::string_view host);
bool HostMatchesPatternList(std::string_view list, std::string_view host);

}  // namespace pellam::web
