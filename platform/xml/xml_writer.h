// XmlWriter: builds an XML text in memory, line by line: the declaration,
// start tags with at most one attribute, end tags and one-line text
// elements, each indented by one TAB per depth level and ended by CR LF.
// Names pass the name rule (MakeName); texts and attribute values escape
// "&", "<", ">", "'" and the double quote, and CR (and in attribute values
// TAB and LF) as character references, so a reader gets them back
// unchanged. One writer is used by one thread; it writes no file.
#pragma once

#include <string>
#include <string_view>

namespace pellam {

class XmlWriter {
 public:
  // The name rule: the first character (after a leading "/") becomes "X"
  // unless it is a letter; every later one becomes "-" unless it is a
  // letter or a digit. The length never changes.
  static std::u16string MakeName(std::u16string_view name);
  // What escaping does with a unit XML 1.0 does not allow (C0 controls
  // other than TAB, LF and CR, U+FFFE, U+FFFF and lone surrogates):
  // kRefuse raises E_INVALIDARG; kReplace leaves the unit out, a lone
  // surrogate becoming U+FFFD.
  enum class Uncarried { kRefuse, kReplace };
  // `text` escaped for element content or (`attribute`) an attribute value;
  // refuses what XML cannot carry.
  static std::u16string Escape(std::u16string_view text, bool attribute = false);
  // The same appended to `out`, in one pass and without a text of its own.
  // With kRefuse, `out` may hold part of the text when it raises.
  static void AppendEscaped(std::u16string& out, std::u16string_view text, bool attribute,
                            Uncarried uncarried);
  // Whether Escape takes `text`: no unit it refuses.
  static bool Carries(std::u16string_view text);

  void Declaration();
  void StartTag(size_t depth, std::u16string_view name);
  void StartTag(size_t depth, std::u16string_view name, std::u16string_view attribute,
                std::u16string_view value);
  void EndTag(size_t depth, std::u16string_view name);
  // <name>text</name> on one line; an empty text gives <name></name>.
  void TextElement(size_t depth, std::u16string_view name, std::u16string_view text);
  // Appends what another writer wrote, as it stands.
  void Append(std::u16string_view written) { text_ += written; }
  const std::u16string& text() const { return text_; }
  std::u16string Take() { return std::move(text_); }

 private:
  void Indent(size_t depth);

  std::u16string text_;
};

}  // namespace pellam
