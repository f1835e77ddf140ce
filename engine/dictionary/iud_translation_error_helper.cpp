#include "engine/dictionary/iud_translation_error_helper.h"

#include "engine/dictionary/ud_validation_error_details.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant.h"

namespace pellam::engine::dictionary {

namespace {

constexpr long kSeverityError = 3;
// Validation names the failing field by its error code, not by a field code.
constexpr LONG kNoFieldCode = -1;

}  // namespace

void IUDTranslationErrorHelper::LogUDValidationError(long code, IDispatch* entry,
                                                     const char16_t* summary) {
  if (!reports()) return;
  auto details = MakeComObject<UDValidationErrorDetails>();
  ThrowIfFailed(details->put_FieldCode(kNoFieldCode));
  ThrowIfFailed(details->put_WhichEntry(entry));
  const Variant argument(static_cast<IDispatch*>(details.Get()));
  LogError(kSeverityError, code, argument.get(), nullptr, nullptr, nullptr, summary);
}

}  // namespace pellam::engine::dictionary
