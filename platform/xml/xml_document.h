// XmlDocument: a parsed XML text held in memory, read through XmlElement
// handles (name, attributes, text content, element children). Whitespace
// between elements is dropped; whitespace that is an element's whole text is
// kept. Parsing failures raise XmlParseError with the line and column.
// One document is used by one thread at a time; elements are valid while
// their document lives. Validation, namespaces and DTDs are not handled.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/base/hresult_exception.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace pellam {

// HRESULT of a text that is not well-formed XML (ERROR_INVALID_DATA).
inline constexpr HRESULT kXmlParseError = detail::Hr(0x8007000D);

class XmlParseError : public HresultException {
 public:
  XmlParseError(size_t line, size_t column, std::u16string description);
  size_t line() const { return line_; }
  size_t column() const { return column_; }
  // "line L, column C: what went wrong", for the user.
  const std::u16string& message() const { return message_; }

 private:
  size_t line_;
  size_t column_;
  std::u16string message_;
};

class XmlElement {
 public:
  std::u16string Name() const;
  std::optional<std::u16string> Attribute(std::u16string_view name) const;
  // The concatenated character data of the element and its descendants.
  std::u16string Text() const;
  std::vector<XmlElement> Children() const;
  std::optional<XmlElement> FirstChild() const;
  // The length, in UTF-16 units, of the element written back as XML.
  size_t WrittenLength() const;

 private:
  friend class XmlDocument;
  explicit XmlElement(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node_struct* node_;  // a node of the owning document
};

class XmlDocument {
 public:
  // Raises XmlParseError when `text` is not one well-formed element, and
  // E_INVALIDARG when it holds a lone surrogate.
  explicit XmlDocument(std::u16string_view text);
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  XmlElement Root() const;

 private:
  std::string text_;  // the UTF-8 the document's nodes point into, so it outlives them
  std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace pellam
