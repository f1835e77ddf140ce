#include "common/errors/engine_error_message.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "interfaces/error_text_source.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_ptr.h"
#include "platform/text/utf.h"

namespace pellam {

namespace {

enum class Fill {
  kNone,       // the text as it stands
  kText,       // VariantToText of the first argument
  kHresult,    // HResultArgumentText of the first argument
  kDetails,    // UDValidationErrorDescription of the first argument
  kFieldName,  // the details object's field name
  kFieldEnd,   // the details object's field name, then its misc data
};

struct MessageRow {
  long code;
  std::string_view text;
  Fill fill;
};

constexpr MessageRow kMessages[] = {
    {1, "Cannot find the dictionary '%s'", Fill::kText},
    {2, "Cannot open the dictionary '%s'", Fill::kText},
    {3, "Cannot open the dictionary '%s' for write", Fill::kText},
    {4, "The dictionary '%s' is too old a format (not supported).", Fill::kText},
    {5, "The dictionary '%s' is too new a format (not supported).", Fill::kText},
    {6, "The dictionary '%s' is in an unrecognized format (wrong type?).", Fill::kText},
    {7, "Translation canceled (by user).", Fill::kNone},
    {9, "Unable to get a read lock on dictionary '%s'. Perhaps it is being updated?", Fill::kText},
    {10, "Unable to get a write lock on dictionary '%s'. Perhaps it is being updated?",
     Fill::kText},
    {11, "No System Dictionary specified.", Fill::kNone},
    {12, "More than one System Dictionary specified.", Fill::kNone},
    {13, "Unknown error message (HRESULT = %s).", Fill::kHresult},
    {15, "Out of memory (or some similar non-specific error).", Fill::kNone},
    {16,
     "The defined Learning directory doesn't exist, or isn't accessible. Learning will be "
     "disabled.",
     Fill::kNone},
    {17, "The defined Learning directory doesn't exist, or isn't accessible.", Fill::kNone},
    {18, "More than one Technical Dictionary for a particular field specified (duplicate ID).",
     Fill::kNone},
    {19, "HTML feature not supported with alternate translation.", Fill::kNone},
    {20, "SGML feature not supported with alternate translation.", Fill::kNone},
    {21, "Cannot find a required system dictionary.", Fill::kNone},
    {22, "Cannot find a required DLL.", Fill::kNone},
    {23, "Internal Translation Engine error - [%s].", Fill::kText},
    {26, "The Learning Directory '%s' must be a full path name.", Fill::kText},
    {27, "Cannot find the markup scheme file '%s'", Fill::kText},
    {28, "Ignoring unrecognized input in markup scheme file: '%s'", Fill::kText},
    {29, "Could not read all of markup scheme file '%s'", Fill::kText},
    {30, "Ignoring unrecognized attribute in markup scheme file: '%s'", Fill::kText},
    {31, "Ignoring EMPTY attribute because '%s' is also marked as atomic (TREATASEMPTY).",
     Fill::kText},
    {32, "Preference has been modified to use a newer dictionary.", Fill::kNone},
    {33, "Missing required code page: '%s'", Fill::kText},
    {34, "More than one User Dictionary specified.", Fill::kNone},
    {35, "Initialization of internal translation engine is failed. Try re-installing it.",
     Fill::kNone},
    {36, "Internal Translation Engine error - [%s].", Fill::kText},
    {9999, "Unknown translation engine error.", Fill::kNone},
    // User-dictionary validation.
    {101, "This adjective type requires a preposition", Fill::kDetails},
    {102, "Particle or preposition does not match that of base form", Fill::kDetails},
    {103, "Particle and/or preposition required for this type of verb.", Fill::kDetails},
    {104, "More semantic atoms than translation engine can use.", Fill::kDetails},
    {105, "Invalid characters in field. %s", Fill::kDetails},
    {106, "Word too long in source inflection.", Fill::kDetails},
    {107, "Too many words in source inflection.", Fill::kDetails},
    {108, "At least one source inflection field must be non-empty.", Fill::kDetails},
    {109, "Translation field cannot be empty.", Fill::kDetails},
    {110, "String too long. %s", Fill::kDetails},
    {111, "Bad ending for translation and POS.", Fill::kDetails},
    {112, "Value for field out of range. %s", Fill::kDetails},
    {113, "This part of speech requires a postposition.", Fill::kDetails},
    {114, "Postposition invalid.", Fill::kDetails},
    {115, "Postposition unexpected for this POS.", Fill::kDetails},
    {116, "Verb subtype invalid for non-verb.", Fill::kDetails},
    {117, "Preposition subtype invalid for non-preposition.", Fill::kDetails},
    {118, "Adjective subtype invalid for non-adjective.", Fill::kDetails},
    {119, "Inflection not valid for this part of speech. %s", Fill::kDetails},
    {120, "Semantics not expected in this slot for this part of speech. %s", Fill::kDetails},
    {121, "One or more semantic strings in this slot is invalid. %s", Fill::kDetails},
    {122, "There should not be an inflected translation for this part of speech. %s",
     Fill::kDetails},
    {123, "The inflected translation is invalid.", Fill::kDetails},
    {124, "Invalid verb subtype.", Fill::kDetails},
    {125, "Gender must be specified for this POS.", Fill::kDetails},
    {126, "Single byte characters cannot be used in %s", Fill::kDetails},
    {127, "Double byte characters cannot be used in %s", Fill::kDetails},
    {128, "Missing required field. %s", Fill::kDetails},
    {129, "The end of %s must be '%s'", Fill::kFieldEnd},
    {130, "Source field cannot be empty.", Fill::kNone},
    {131, "Inflection Pattern is not selected.", Fill::kNone},
    {132, "Compound is not allowed in user dictionaries.", Fill::kNone},
    {133, "Compound is not allowed in user dictionaries.", Fill::kNone},
    {151,
     "This part of speech requires a postposition that was not specified. A valid postposition "
     "has been set.",
     Fill::kNone},
    {152, "Entry already exists within the dictionary.", Fill::kNone},
    {153, "Unknown error while attempting to save entry.", Fill::kNone},
    {154, "This part of speech is not allowed in user dictionaries.", Fill::kNone},
    {162, "The entry cannot be saved when the %s is empty.", Fill::kFieldName},
    {174, "Kana field cannot be empty.", Fill::kNone},
    {175, "Kanji field cannot be empty.", Fill::kNone},
    {176, "Japanese field cannot be empty.", Fill::kNone},
    {177, "Simplified Chinese field cannot be empty.", Fill::kNone},
    {178, "Traditional Chinese field cannot be empty.", Fill::kNone},
    {179, "English field cannot be empty.", Fill::kNone},
    {180, "Kana String too long.", Fill::kNone},
    {181, "Kanji String too long.", Fill::kNone},
    {182, "Japanese String too long.", Fill::kNone},
    {183, "Simplified Chinese String too long.", Fill::kNone},
    {184, "Traditional Chinese String too long.", Fill::kNone},
    {185, "English String too long.", Fill::kNone},
    {186, "Invalid characters in Kana field.", Fill::kNone},
    {187, "Invalid characters in Kanji field.", Fill::kNone},
    {188, "Invalid characters in Japanese field.", Fill::kNone},
    {189, "Invalid characters in Simplified Chinese field.", Fill::kNone},
    {190, "Invalid characters in Traditional Chinese field.", Fill::kNone},
    {191, "Invalid characters in English.", Fill::kNone},
};

struct HresultNameRow {
  std::uint32_t hr;
  std::string_view name;
};

constexpr HresultNameRow kHresultNames[] = {
    {0x8000000A, "E_PENDING"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x80004005, "E_FAIL"},
    {0x80004018, "CO_E_CREATEPROCESS_FAILURE"},
    {0x80010001, "RPC_E_CALL_REJECTED"},
    {0x80010007, "RPC_E_SERVER_DIED"},
    {0x80010008, "RPC_E_CLIENT_DIED"},
    {0x80010101, "RPC_E_OUT_OF_RESOURCES"},
    {0x80010102, "RPC_E_ATTEMPTED_MULTITHREAD"},
    {0x80010103, "RPC_E_NOT_REGISTERED"},
    {0x80010104,
     "RPC_E_FAULT - RPC could not call the server or could not return the results of calling the "
     "server"},
    {0x80010105, "RPC_E_SERVERFAULT - The server threw an exception"},
    {0x80010107, "RPC_E_INVALIDMETHOD"},
    {0x80010108, "RPC_E_DISCONNECTED - The object invoked has disconnected from its clients"},
    {0x80010109,
     "RPC_E_RETRY - The object invoked chose not to process the call now; Try again later"},
    {0x8001010A,
     "RPC_E_SERVERCALL_RETRYLATER - The message filter indicated that the application is busy"},
    {0x8001010B, "RPC_E_SERVERCALL_REJECTED - The message filter rejected the call"},
    {0x8001010D,
     "RPC_E_CANTCALLOUT_ININPUTSYNCCALL - An outgoing call cannot be made since the application "
     "is dispatching an input-synchronous call"},
    {0x8001010E, "RPC_E_WRONG_THREAD"},
    {0x8002000B, "DISP_E_BADINDEX"},
    {0x80030002, "STG_E_FILENOTFOUND"},
    {0x80030021, "STG_E_LOCKVIOLATION - A lock violation has occurred"},
    {0x80030050, "STG_E_FILEALREADYEXISTS"},
    {0x800401C4, "CONVERT10_E_STG_FMT"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x80070006, "E_HANDLE"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
};

constexpr std::string_view kFieldNames[] = {
    "",
    "Gross POS. ",
    "Verb subtype. ",
    "Preposition subtype. ",
    "Adjective subtype. ",
    "Always-use. ",
    "Learning counts. ",
    "Flags",
    "Inflections",
    "Semantics",
    "Translation",
    "Inflected Translation",
    "Postposition",
    "Source",
};
constexpr long kJapaneseFieldCode = 21;
// The code whose text the first argument gives itself.
constexpr long kSourceTextCode = 199;

// The longest inflection name a description quotes.
constexpr std::size_t kMaxInflectionName = 255;

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// `pattern` with its "%s" directives replaced, in order, by `values`.
std::string Substitute(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' &&
        value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

const VARIANT& ArgumentOrEmpty(const VARIANT* argument) {
  static const VARIANT kEmpty{};
  return argument ? *argument : kEmpty;
}

std::uint32_t Bits(const VARIANT& value) {
  return static_cast<std::uint32_t>(value.vt == VT_ERROR ? value.scode : value.lVal);
}

// What a user-dictionary details object says about the failing field.
struct Details {
  long field_code = 0;
  std::u16string inflection;
  std::u16string misc_data;
};

std::optional<Details> ReadDetails(const VARIANT& value) {
  if ((value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) || !value.punkVal) return std::nullopt;
  ComPtr<IUDValidationErrorDetails> details;
  if (FAILED(value.punkVal->QueryInterface(IID_IUDValidationErrorDetails,
                                           reinterpret_cast<void**>(details.GetAddressOf())))) {
    return std::nullopt;
  }
  LONG field_code = 0;
  Bstr inflection, misc_data;
  ThrowIfFailed(details->get_FieldCode(&field_code));
  ThrowIfFailed(details->get_WhichInflection(inflection.Receive()));
  ThrowIfFailed(details->get_MiscData(misc_data.Receive()));
  return Details{field_code, inflection.str(), misc_data.str()};
}

std::string Describe(const Details& details) {
  std::string out = UDFieldCodeDescription(details.field_code);
  if (!details.inflection.empty() && details.inflection.size() <= kMaxInflectionName) {
    out += Substitute("Inflection = '%s'. ", {ToUtf8(details.inflection)});
  }
  return out + ToUtf8(details.misc_data);
}

// The text an error-text source gives in Japanese, or nothing when the
// argument is no such source or cannot answer.
std::optional<std::string> SourceErrorText(const VARIANT& value) {
  if (value.vt != VT_DISPATCH || !value.pdispVal) return std::nullopt;
  ComPtr<IErrorTextSource> source;
  if (FAILED(value.pdispVal->QueryInterface(IID_IErrorTextSource,
                                            reinterpret_cast<void**>(source.GetAddressOf())))) {
    return std::nullopt;
  }
  Bstr text;
  if (FAILED(source->ErrorText(Bstr(u"Japanese").Get(), text.Receive()))) return std::nullopt;
  return ToUtf8(text.view());
}

std::string DefaultMessage(long code, const ErrorArguments& arguments) {
  std::string out = "Unknown error message (#" + std::to_string(code);
  for (const VARIANT* argument : arguments) out += "," + VariantToText(ArgumentOrEmpty(argument));
  return out + ")- []";
}

}  // namespace

std::string HResultName(HRESULT hr) {
  const auto bits = static_cast<std::uint32_t>(hr);
  for (const auto& row : kHresultNames) {
    if (row.hr == bits) return std::string(row.name);
  }
  return Hex(bits);
}

std::string VariantToText(const VARIANT& value) {
  if (value.vt == VT_I4 || value.vt == VT_ERROR) return Hex(Bits(value));
  Variant text;
  if (FAILED(VariantChangeType(text.get(), &value, 0, VT_BSTR))) return {};
  return ToUtf8(BstrView(text->bstrVal));
}

std::string HResultArgumentText(const VARIANT& value) {
  if (value.vt == VT_I4 || value.vt == VT_ERROR)
    return HResultName(static_cast<HRESULT>(Bits(value)));
  return VariantToText(value);
}

std::string UDFieldCodeDescription(long field_code) {
  if (field_code == kJapaneseFieldCode) return "Japanese";
  if (field_code > 0 && field_code < static_cast<long>(std::size(kFieldNames))) {
    return std::string(kFieldNames[field_code]);
  }
  return {};
}

std::string UDValidationErrorDescription(const VARIANT& value) {
  const std::optional<Details> details = ReadDetails(value);
  return details ? Describe(*details) : std::string();
}

std::string EngineErrorMessage(long code, const ErrorArguments& arguments) {
  const VARIANT& first = ArgumentOrEmpty(arguments[0]);
  if (code == kSourceTextCode) {
    if (std::optional<std::string> text = SourceErrorText(first)) return *text;
  }
  for (const auto& row : kMessages) {
    if (row.code != code) continue;
    switch (row.fill) {
      case Fill::kNone:
        return std::string(row.text);
      case Fill::kText:
        return Substitute(row.text, {VariantToText(first)});
      case Fill::kHresult:
        return Substitute(row.text, {HResultArgumentText(first)});
      case Fill::kDetails:
        return Substitute(row.text, {UDValidationErrorDescription(first)});
      case Fill::kFieldName:
      case Fill::kFieldEnd: {
        const Details details = ReadDetails(first).value_or(Details{});
        return Substitute(row.text,
                          {UDFieldCodeDescription(details.field_code), ToUtf8(details.misc_data)});
      }
    }
  }
  return DefaultMessage(code, arguments);
}

}  // namespace pellam
