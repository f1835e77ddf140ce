/*
 * Wraps an OpenCC converter, which works on UTF-8, for UTF-16 callers and turns load failures into
 * SdkError.
 */
#include "standins/script/script_converter.h"

#include <SimpleConverter.hpp>

#include "platform/text/utf.h"
#include "standins/common/sdk_result.h"

namespace pellam::standins {

ScriptConverter::ScriptConverter(const std::string& config) {
  try {
    converter_ = std::make_unique<opencc::SimpleConverter>(config);
  } catch (const std::exception& error) {
    throw SdkError(kFileError, "cannot load " + config + ": " + error.what());
  }
}

// Defined here because unique_ptr needs the complete SimpleConverter to delete it, and the header
// only declares that class.
ScriptConverter::~ScriptConverter() = default;

std::u16string ScriptConverter::Convert(std::u16string_view text) const {
  std::string utf8 = ToUtf8(text);
  return ToUtf16(converter_->Convert(utf8.data(), utf8.size()));
}

}  // namespace pellam::standins
