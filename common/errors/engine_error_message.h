// The texts of the engine's error codes in English, Japanese and Spanish,
// composed from a report's arguments when the reporter gives no summary, and
// the pieces they are built from. Texts are narrow, in the ANSI code page.
//
// Texts are built to any length; an argument's text is inserted as it is
// ("%" in it is no directive). Stateless; any thread (an argument object is
// called on the calling thread).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace pellam {

using ErrorArguments = std::array<const VARIANT*, 4>;

// The text of `code` filled from `arguments` (null entries read as VT_EMPTY).
// Code 199 takes the text an error-text source object (error_text_source.idl)
// in the first argument gives in Japanese, when it is one and answers.
// Throws HresultException when a user-dictionary details object fails.
std::string EngineErrorMessage(long code, const ErrorArguments& arguments);
// The same in the UI language `ui_language` (0 English, 1 Japanese, any
// other value Spanish). A code without a text of its own gives the default
// text naming the four arguments and `summary` ("(null)" when absent).
std::string EngineErrorMessage(long code, const ErrorArguments& arguments, int ui_language,
                               const std::optional<std::u16string_view>& summary);

// The symbolic name of a well-known HRESULT, else "0x" and its hexadecimal value.
std::string HResultName(HRESULT hr);
// VT_I4 and VT_ERROR as "0x" and hexadecimal digits; anything else as its
// text, or empty when it has none.
std::string VariantToText(const VARIANT& value);
// VT_I4 and VT_ERROR by HResultName; anything else as VariantToText.
std::string HResultArgumentText(const VARIANT& value);
// The name of a user-dictionary field code in the UI language; empty for an
// unknown code.
std::string UDFieldCodeDescription(long field_code, int ui_language = 0);
// Field, inflection and misc data of a user-dictionary details object; empty
// when `value` holds no such object. Throws HresultException when it fails.
std::string UDValidationErrorDescription(const VARIANT& value, int ui_language = 0);

}  // namespace pellam
