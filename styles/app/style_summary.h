// The summary of one translation style as the main window shows it: the
// style's translation options with their values, then the user
// dictionaries, technical dictionaries and example-sentence files it uses,
// in sections whose headings depend on the language pair (leg) shown.
//
// The summary is built as text first, lines ending in "\r\n", where the
// first character of a heading line is a marker choosing the row's image
// (o, u, t, m, n, v, x); SummaryRows turns that text into rows.
//
// Threading: the caller's thread, which calls the style's preferences
// object. Not guaranteed: a complete summary when the object fails midway
// (what was built so far is kept).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::styles {

// Images of the summary's rows.
enum SummaryImage : int {
  kItemImage = 0,
  kEditableOptionsImage = 1,    // "o"
  kEditableUserDictsImage = 2,  // "u"
  kTechnicalDictsImage = 3,     // "t"
  kEditableExamplesImage = 4,   // "m"
  kOtherOptionsImage = 5,       // "n"
  kOtherUserDictsImage = 6,     // "v"
  kOtherExamplesImage = 8,      // "x"
};

struct SummaryRow {
  int image = kItemImage;
  std::u16string text;
  bool operator==(const SummaryRow&) const = default;
};

// The preferences of the leg `leg` of a composite style (the input leg when
// `leg` is its input pair, else the output leg); the style itself when it
// is not composite; null when the leg cannot be read.
ComPtr<IDispatch> LegPreferences(IDispatch* style, std::string_view leg);

// The summary text of `preferences` (one engine's) for the pair `leg`;
// empty without the preferences interfaces and the engine's names.
std::u16string BuildStyleSummary(std::string_view leg, IDispatch* preferences, int ui_index);

// One row per non-empty line, the marker taken off and turned into the image.
std::vector<SummaryRow> SummaryRows(std::u16string_view text);

}  // namespace pellam::styles
