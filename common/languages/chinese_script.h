// Which script a text is written in, judged by the code pages that hold it:
// 932 when it holds kana, 936 (Simplified) or 950 (Traditional) when only one
// of the two Chinese code pages' character ranges holds it, 0 when both or
// neither do. Pure functions; any thread.
#pragma once

#include <string_view>

#include "platform/base/win_types.h"

namespace pellam {

inline constexpr UINT kTraditionalChinese = 950;
inline constexpr UINT kSimplifiedChinese = 936;
inline constexpr UINT kJapanese = 932;

bool ContainsKana(std::u16string_view text);
bool FitsCodePage950(std::u16string_view text);
bool FitsCodePage936(std::u16string_view text);
UINT ClassifyChineseScript(std::u16string_view text);

}  // namespace pellam
