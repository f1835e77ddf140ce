// TmxWriter: the text of a translation memory in TMX 1.1 for one job: the
// header (before the first request), the translation units of each request
// (one per translated sentence: the source and its translation, trimmed)
// and the closing lines. The job's languages are taken once, when the
// writer is made, so every unit of a file names the same pair.
//
// The text is always well-formed XML: texts are escaped as XmlWriter does
// (a reader gets them back unchanged); characters XML 1.0 cannot carry are
// left out (controls other than TAB, LF and CR; U+FFFE, U+FFFF) and a lone
// surrogate becomes U+FFFD.
//
// A value; any thread. Not guaranteed: a file stays well-formed when the
// caller writes the pieces out of order or leaves the closing lines out.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "batch/documents/translated_sentence.h"

namespace pellam::batch {

// The TMX language code of a language name ("Japanese" → "JA"); "en" for a
// name the table does not hold, the empty one included.
std::u16string_view TmxLanguageCode(std::u16string_view language);
// "YYYYMMDDThhmmssZ" of `time` in UTC.
std::u16string FormatTmxDate(std::time_t time);
// `text` as XML character data (attribute value when `attribute`), see above.
std::u16string EscapeXmlText(std::u16string_view text, bool attribute = false);

class TmxWriter {
 public:
  // The job's source and target language names.
  TmxWriter(std::u16string_view source_language, std::u16string_view target_language);

  std::u16string Header(std::time_t now) const;
  // One unit per sentence, each followed by an empty line.
  std::u16string Units(const std::vector<TranslatedSentence>& sentences) const;
  static constexpr std::u16string_view kClosing = u"</body>\r\n</tmx>\r\n";

 private:
  std::u16string source_code_;
  std::u16string target_code_;
};

}  // namespace pellam::batch
