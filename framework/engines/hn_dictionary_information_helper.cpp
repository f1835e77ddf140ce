/*
 * Wraps an engine's dictionary interface so that its failures become plain return values. The
 * constructor queries the interface once, and the methods test it before use. Calls that answer a
 * number go through CodeOf, which merges a missing interface and a failed call into -1; calls that
 * answer a text or list make the same two checks themselves and return an empty value.
 */
#include "framework/engines/hn_dictionary_information_helper.h"

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::framework {
namespace {

constexpr int kFailed = -1;

// The error code of a call answering one, or kFailed.
template <typename Call>
int CodeOf(const ComPtr<IHNDictionaryInformation>& info, Call&& call) {
  if (!info) return kFailed;
  int code = 0;
  // Two results are in play: the HRESULT says whether the call went through, and `code` is what
  // the engine answered. A failed HRESULT discards `code`; a successful one passes it on, even
  // when it is a non-zero engine error.
  return SUCCEEDED(call(info.Get(), &code)) ? code : kFailed;
}

}  // namespace

HNDictionaryInformationHelper::HNDictionaryInformationHelper(IDispatch* engine) {
  if (engine) {
    // The result needs no check, since a failed query leaves `info_` null, which is what
    // available() and the methods test.
    engine->QueryInterface(IID_IHNDictionaryInformation,
                           reinterpret_cast<void**>(info_.GetAddressOf()));
  }
}

std::u16string HNDictionaryInformationHelper::GetErrorMessage(
    int error_code, std::u16string_view ui_language) const {
  if (!info_) return {};
  Bstr language(ui_language);
  Bstr message;
  if (FAILED(info_->GetErrorMessage(error_code, language.Get(), message.Receive()))) return {};
  return std::u16string(message.view());
}

std::vector<std::u16string> HNDictionaryInformationHelper::GetAvailableDictionaries(
    LONG kind) const {
  if (!info_) return {};
  Variant list;
  int code = 0;
  // The list is used only when the call succeeded and the engine's own code is 0; a successful
  // call with a non-zero code still gives an empty list.
  if (FAILED(info_->GetAvailableDictionaries(kind, list.Receive(), &code)) || code != 0) return {};
  try {
    // Reading the variant can raise, for instance when it does not hold a list of texts. The catch
    // turns that into an empty list, because callers of this class expect no exceptions.
    return VariantToWStringVector(*list);
  } catch (...) {
    return {};
  }
}

int HNDictionaryInformationHelper::CreateDictionary(LONG kind,
                                                    std::u16string_view reference) const {
  // The lambda captures `name` by reference. That is sound because CodeOf runs it before
  // returning, while `name` is still in scope.
  Bstr name(reference);
  return CodeOf(
      info_, [&](auto* info, int* code) { return info->CreateDictionary(kind, name.Get(), code); });
}

int HNDictionaryInformationHelper::DeleteDictionary(LONG kind,
                                                    std::u16string_view reference) const {
  Bstr name(reference);
  return CodeOf(
      info_, [&](auto* info, int* code) { return info->DeleteDictionary(kind, name.Get(), code); });
}

int HNDictionaryInformationHelper::RenameDictionary(LONG kind, std::u16string_view new_reference,
                                                    std::u16string_view old_reference) const {
  Bstr new_name(new_reference);
  Bstr old_name(old_reference);
  return CodeOf(info_, [&](auto* info, int* code) {
    // The interface takes the new name before the old one. Both are BSTRs, so swapping them would
    // compile and rename in the wrong direction.
    return info->RenameDictionary(kind, new_name.Get(), old_name.Get(), code);
  });
}

std::u16string HNDictionaryInformationHelper::GetDictionaryFilePath(
    LONG kind, std::u16string_view reference) const {
  if (!info_) return {};
  Bstr name(reference);
  Bstr path;
  if (FAILED(info_->GetDictionaryFilePath(kind, name.Get(), path.Receive()))) return {};
  return std::u16string(path.view());
}

// Goes from a file name to the engine's reference, where GetDictionaryFilePath goes from a
// reference to a path.
std::u16string HNDictionaryInformationHelper::GetDictionaryMangledName(
    LONG kind, std::u16string_view file_name) const {
  if (!info_) return {};
  Bstr name(file_name);
  Bstr reference;
  if (FAILED(info_->GetDictionaryMangledName(kind, name.Get(), reference.Receive()))) return {};
  return std::u16string(reference.view());
}

int HNDictionaryInformationHelper::LimitNewFileName(LONG kind) const {
  // CodeOf's number is a length here, not an error code, so 0 does not mean success; only -1 marks
  // a failure.
  return CodeOf(info_, [&](auto* info, int* limit) { return info->LimitNewFileName(kind, limit); });
}

int HNDictionaryInformationHelper::IsValidNewFileName(LONG kind,
                                                      std::u16string_view file_name) const {
  Bstr name(file_name);
  return CodeOf(info_, [&](auto* info, int* code) {
    return info->IsValidNewFileName(kind, name.Get(), code);
  });
}

}  // namespace pellam::framework
