/*
 * Builds XML by appending to one string, with no record of open tags: the caller pairs each
 * StartTag with an EndTag of the same depth and name. MakeName maps equal names equally, so such a
 * pair matches even when characters were replaced. Values and texts go through Escape, which
 * refuses what XML cannot hold, so the tag methods taking them can raise E_INVALIDARG.
 * AppendEscaped is the one place that escapes, and the only one offering replacement instead.
 */
#include "platform/xml/xml_writer.h"

#include "platform/base/hresult.h"
#include "platform/base/hresult_exception.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

bool AllowedControl(char16_t unit) {
  return unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// How many units at `i` make one character XML 1.0 allows: 1, 2 for a
// surrogate pair, 0 for none.
size_t CarriedAt(std::u16string_view text, size_t i) {
  const char16_t unit = text[i];
  if (IsHighSurrogate(unit)) return i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 0;
  // Callers step over a whole pair, so a low surrogate met here has no high one before it.
  if (IsLowSurrogate(unit)) return 0;
  return (unit >= 0x20 || AllowedControl(unit)) && unit != 0xFFFE && unit != 0xFFFF ? 1 : 0;
}

// A unit written as it is: no markup character, control, surrogate or
// noncharacter.
bool IsPlainUnit(char16_t unit) {
  // The five markup characters and the C0 controls all lie below 0x40, so letters above it need
  // only the range test.
  if (unit >= 0x40) return unit < 0xD800 || (unit >= 0xE000 && unit < 0xFFFE);
  return unit >= 0x20 && unit != u'&' && unit != u'<' && unit != u'>' && unit != u'\'' &&
         unit != u'"';
}

}  // namespace

// "/1st item" becomes "/Xst-item". Different names can become equal: "a b" and "a-b" both give
// "a-b". An empty name or a lone "/" comes back unchanged.
std::u16string XmlWriter::MakeName(std::u16string_view name) {
  std::u16string made(name);
  size_t first = made.starts_with(u'/') ? 1 : 0;
  for (size_t i = first; i < made.size(); ++i) {
    const char16_t unit = made[i];
    if (i == first) {
      if (!IsAlpha(unit)) made[i] = u'X';
    } else if (!IsAlpha(unit) && !IsDigit(unit)) {
      made[i] = u'-';
    }
  }
  return made;
}

std::u16string XmlWriter::Escape(std::u16string_view text, bool attribute) {
  std::u16string escaped;
  AppendEscaped(escaped, text, attribute, Uncarried::kRefuse);
  return escaped;
}

void XmlWriter::AppendEscaped(std::u16string& out, std::u16string_view text, bool attribute,
                              Uncarried uncarried) {
  out.reserve(out.size() + text.size());
  for (size_t i = 0; i < text.size();) {
    // Units written as they are go in runs.
    size_t run = i;
    while (run < text.size() && IsPlainUnit(text[run])) ++run;
    out.append(text.data() + i, run - i);
    // Past this point text[i] exists and is not plain, which the switch relies on.
    if (run == text.size()) return;
    i = run;
    switch (text[i]) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'\'':
        out += u"&apos;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      // A reader turns a raw CR into LF, and in attribute values TAB and
      // LF into spaces.
      case u'\r':
        out += u"&#13;";
        break;
      case u'\t':
        out += attribute ? u"&#9;" : u"\t";
        break;
      case u'\n':
        out += attribute ? u"&#10;" : u"\n";
        break;
      default:
        // Only surrogates, forbidden controls, U+FFFE and U+FFFF get here, so the result is 2 or
        // 0. With kReplace, a U+0001 between "a" and "b" leaves "ab".
        if (CarriedAt(text, i) == 2) {
          out.append(text.data() + i, 2);
          // Skips the high half; the common step below skips the low one.
          ++i;
        } else if (uncarried == Uncarried::kRefuse) {
          throw HresultException(E_INVALIDARG);
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
          out += u'\uFFFD';
        }
    }
    ++i;
  }
}

// Uses the same CarriedAt test as AppendEscaped, so the two must keep agreeing. An empty text
// passes.
bool XmlWriter::Carries(std::u16string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t carried = CarriedAt(text, i);
    if (carried == 0) return false;
    i += carried;
  }
  return true;
}

void XmlWriter::Declaration() {
  text_ += u"<?xml version=\"1.0\"?>";
  text_ += kLineEnd;
}

void XmlWriter::StartTag(size_t depth, std::u16string_view name) {
  Indent(depth);
  text_ += u'<' + MakeName(name) + u'>';
  text_ += kLineEnd;
}

void XmlWriter::StartTag(size_t depth, std::u16string_view name, std::u16string_view attribute,
                         std::u16string_view value) {
  Indent(depth);
  text_ +=
      u'<' + MakeName(name) + u' ' + MakeName(attribute) + u"=\"" + Escape(value, true) + u"\">";
  text_ += kLineEnd;
}

void XmlWriter::EndTag(size_t depth, std::u16string_view name) {
  Indent(depth);
  text_ += u"</" + MakeName(name) + u'>';
  text_ += kLineEnd;
}

void XmlWriter::TextElement(size_t depth, std::u16string_view name, std::u16string_view text) {
  // Made once, so both tags carry the same name.
  const std::u16string made = MakeName(name);
  Indent(depth);
  // No layout goes between the tags, as it would become part of the text. TAB and LF stay raw
  // here, so a text holding LF spans several lines.
  text_ += u'<' + made + u'>' + Escape(text) + u"</" + made + u'>';
  text_ += kLineEnd;
}

void XmlWriter::Indent(size_t depth) {
  text_.append(depth, u'\t');
}

}  // namespace pellam
