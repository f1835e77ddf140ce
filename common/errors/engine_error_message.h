// The English texts of the engine's error codes, composed from a report's
// arguments when the reporter gives no summary, and the pieces they are
// built from. Texts are narrow, in the ANSI code page.
//
// Texts are built to any length; an argument's text is inserted as it is
// ("%" in it is no directive). Stateless; any thread (an argument object is
// called on the calling thread).
#pragma once

#include <array>
#include <string>

#include "platform/com/variant.h"

namespace pellam {

using ErrorArguments = std::array<const VARIANT*, 4>;

// The text of `code` filled from `arguments` (null entries read as VT_EMPTY).
// Code 199 takes the text an error-text source object (error_text_source.idl)
// in the first argument gives in Japanese, when it is one and answers.
// Throws HresultException when a user-dictionary details object fails.
std::string EngineErrorMessage(long code, const ErrorArguments& arguments);

// The symbolic name of a well-known HRESULT, else "0x" and its hexadecimal value.
std::string HResultName(HRESULT hr);
// VT_I4 and VT_ERROR as "0x" and hexadecimal digits; anything else as its
// text, or empty when it has none.
std::string VariantToText(const VARIANT& value);
// VT_I4 and VT_ERROR by HResultName; anything else as VariantToText.
std::string HResultArgumentText(const VARIANT& value);
// The name of a user-dictionary field code; empty for an unknown code.
std::string UDFieldCodeDescription(long field_code);
// Field, inflection and misc data of a user-dictionary details object; empty
// when `value` holds no such object. Throws HresultException when it fails.
std::string UDValidationErrorDescription(const VARIANT& value);

}  // namespace pellam
