// Text conversions between the suite's UTF-16 and UTF-8 strings and Qt's,
// and the choice of a text by the UI language (0 English, any other
// Japanese), for the style manager's dialogs.
//
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace pellam::styles {

inline QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString Q8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

inline QString Texts(int ui_index, const char* english, const char* japanese) {
  return QString::fromUtf8(ui_index == 0 ? english : japanese);
}

}  // namespace pellam::styles
