// TranslateThrough: what a text becomes through the engine servers named by
// ProgID, one after the other, each made on the session bus (a null ProgID
// ends the list): the expected output of a chain of engines. Failures are
// gtest failures and give "". Any thread of the multithreaded apartment.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pellam::testing {

std::u16string TranslateThrough(std::u16string_view text,
                                std::initializer_list<const char16_t*> progids);

}  // namespace pellam::testing
