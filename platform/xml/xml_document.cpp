/*
 * Holds XML as UTF-8 inside pugixml and speaks UTF-16 outside, converting names, keys and values
 * on every query and caching none of them. The XmlDocument constructor does all the work that can
 * reject a text: strict conversion, parse in place, the check for a single top-level element, and
 * the line and column of a failure. After that, XmlElement wraps a raw node pointer in a
 * pugi::xml_node for each query, so elements cost nothing to copy and own nothing.
 */
#include "platform/xml/xml_document.h"

#include <algorithm>

#include <pugixml.hpp>

#include "platform/text/utf.h"

namespace pellam {

namespace {

std::u16string Utf16(const char* text) {
  return ToUtf16(text);
}

// Walks in document order, so `<a>x<b>y</b>z</a>` gives "xyz". The recursion goes as deep as the
// elements are nested.
void AppendText(const pugi::xml_node& parent, std::string& text) {
  for (const pugi::xml_node& node : parent.children()) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      text += node.value();
    } else if (node.type() == pugi::node_element) {
      AppendText(node, text);
    }
  }
}

// Counts UTF-16 units of what pugixml writes, without keeping the text.
class LengthWriter final : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override {
    // Adds up, because one print may arrive in several calls. A character outside the BMP is four
    // bytes here but counts as 2.
    length += Utf8ToUtf16({static_cast<const char*>(data), size}, BadUnits::kReplace)->size();
  }
  size_t length = 0;
};

}  // namespace

XmlParseError::XmlParseError(size_t line, size_t column, std::u16string description)
    : HresultException(kXmlParseError), line_(line), column_(column) {
  message_ = u"line " + ToUtf16(std::to_string(line)) + u", column " +
             ToUtf16(std::to_string(column)) + u": " + description;
}

std::u16string XmlElement::Name() const {
  return Utf16(pugi::xml_node(node_).name());
}

std::optional<std::u16string> XmlElement::Attribute(std::u16string_view name) const {
  const std::string key = ToUtf8(name);
  // pugixml wants a terminated string, hence the local key. A missing attribute gives nullopt, a
  // present but empty one an empty string.
  const pugi::xml_attribute attribute = pugi::xml_node(node_).attribute(key.c_str());
  if (!attribute) return std::nullopt;
  return Utf16(attribute.value());
}

std::u16string XmlElement::Text() const {
  std::string text;
  AppendText(pugi::xml_node(node_), text);
  return ToUtf16(text);
}

std::vector<XmlElement> XmlElement::Children() const {
  std::vector<XmlElement> children;
  for (const pugi::xml_node& node : pugi::xml_node(node_).children()) {
    if (node.type() == pugi::node_element) children.push_back(XmlElement(node.internal_object()));
  }
  return children;
}

std::optional<XmlElement> XmlElement::FirstChild() const {
  // Stops at the first element, past any text before it, without building the list Children()
  // makes.
  const pugi::xml_node child = pugi::xml_node(node_).find_child(
      [](const pugi::xml_node& node) { return node.type() == pugi::node_element; });
  if (!child) return std::nullopt;
  return XmlElement(child.internal_object());
}

size_t XmlElement::WrittenLength() const {
  LengthWriter writer;
  // Raw format adds no indentation or line breaks: `<a>x</a>` counts 8.
  pugi::xml_node(node_).print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return writer.length;
}

XmlDocument::XmlDocument(std::u16string_view text)
    : document_(std::make_unique<pugi::xml_document>()) {
  std::optional<std::string> utf8 = Utf16ToUtf8(text, BadUnits::kRefuse);
  if (!utf8) throw HresultException(E_INVALIDARG);
  // Whitespace between elements is layout; an element's whole text is data.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
  // Parsed where it lies: the document's texts stay in the buffer it keeps.
  text_ = std::move(*utf8);
  const pugi::xml_parse_result result =
      document_->load_buffer_inplace(text_.data(), text_.size(), options, pugi::encoding_utf8);
  std::string_view failure;
  ptrdiff_t at = result.offset;
  if (!result) {
    failure = result.description();
  } else {
    // pugixml takes several top-level elements; XML does not.
    size_t elements = 0;
    for (const pugi::xml_node& node : document_->children()) {
      // The second element is enough to refuse the text. Its offset is that of its name, so
      // `<a/><b/>` fails at byte 5, reported as column 6.
      if (node.type() == pugi::node_element && ++elements > 1) {
        failure = "content after the document element";
        at = node.offset_debug();
        break;
      }
    }
    if (elements == 0 && failure.empty()) failure = "no document element";
  }
  if (failure.empty()) return;
  // The parse changed the buffer; the place is counted in the text given.
  utf8 = Utf16ToUtf8(text, BadUnits::kRefuse);
  const size_t offset = std::min(static_cast<size_t>(std::max<ptrdiff_t>(at, 0)), utf8->size());
  const std::string_view before(utf8->data(), offset);
  const size_t line_start = before.rfind('\n');
  const size_t line = static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::string_view in_line =
      line_start == std::string_view::npos ? before : before.substr(line_start + 1);
  // The offset is in bytes, but the column is in UTF-16 units, as in the caller's text.
  const size_t column = ToUtf16(in_line).size() + 1;
  throw XmlParseError(line, column, ToUtf16(failure));
}

XmlDocument::~XmlDocument() = default;

XmlElement XmlDocument::Root() const {
  // Not null, since the constructor raises unless there is exactly one top-level element.
  return XmlElement(document_->document_element().internal_object());
}

}  // namespace pellam
