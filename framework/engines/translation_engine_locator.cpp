/*
 * Puts typed C++ calls in front of an engine locator reached through COM. A locator object is
 * created from its ProgID or handed in, and its typed interface is looked up once and kept beside
 * it. Each query goes through Locator(), sends its text as a BSTR and turns the VARIANT or object
 * that comes back into strings or EngineSpecification values. A failing HRESULT leaves as an
 * exception, so callers get no partly filled list.
 */
#include "framework/engines/translation_engine_locator.h"

#include "framework/app/app_exceptions.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"

namespace pellam::framework {
namespace {

// The locator's flag argument: with the pairs only the composite engine
// serves.
constexpr BYTE kAllEntries = 1;

// A null pointer stays null instead of failing. QueryInterface adds a reference, so the result
// stays valid after the array it was read from is destroyed.
ComPtr<IDispatch> AsDispatch(IUnknown* object) {
  ComPtr<IDispatch> dispatch;
  if (object)
    ThrowIfFailed(
        object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf())));
  return dispatch;
}

ComPtr<IDispatch> CreateLocator() {
  CLSID clsid;
  ComPtr<IDispatch> object;
  // An unregistered ProgID and a class that will not start end in the same exception, so callers
  // cannot tell them apart.
  if (FAILED(CLSIDFromProgID(u"P21TranslationEngineLocator.Locator", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(object.GetAddressOf())))) {
    throw TranslationEngineLocatorCreationError{};
  }
  return object;
}

}  // namespace

std::vector<ComPtr<IDispatch>> VariantToObjectVector(const VARIANT& value) {
  std::vector<ComPtr<IDispatch>> out;
  if (value.vt == VT_EMPTY) return out;
  // A VT_BYREF array is refused because its VARIANT holds a pointer to the array pointer, and
  // parray would then be read from the wrong union member.
  if (!(value.vt & VT_ARRAY) || (value.vt & VT_BYREF) || !value.parray ||
      SafeArrayGetDim(value.parray) != 1) {
    throw HresultException(E_INVALIDARG);
  }
  VARTYPE element = VT_EMPTY;
  ThrowIfFailed(SafeArrayGetVartype(value.parray, &element));
  SafeArrayDataLock lock(value.parray);
  ThrowIfFailed(lock.hr());
  // Elements are read by their type and size: pointers are 8 bytes here.
  if ((element == VT_DISPATCH || element == VT_UNKNOWN) &&
      SafeArrayGetElemsize(value.parray) == sizeof(IUnknown*)) {
    // Null elements are kept as null entries, so the result has the same length and order as the
    // array.
    for (IUnknown* object : lock.Elements<IUnknown*>()) out.push_back(AsDispatch(object));
  } else if (element == VT_VARIANT) {
    for (const VARIANT& item : lock.Elements<VARIANT>()) {
      if (item.vt != VT_DISPATCH && item.vt != VT_UNKNOWN)
        throw HresultException(DISP_E_BADVARTYPE);
      // Both accepted types keep their pointer in the same union storage and IDispatch derives
      // from IUnknown, so punkVal reads either one.
      out.push_back(AsDispatch(item.punkVal));
    }
  } else {
    throw HresultException(DISP_E_BADVARTYPE);
  }
  return out;
}

TranslationEngineLocator::TranslationEngineLocator() : TranslationEngineLocator(CreateLocator()) {}

TranslationEngineLocator::TranslationEngineLocator(ComPtr<IDispatch> object)
    : object_(std::move(object)) {
  // A missing locator interface is reported by the first call.
  (void)object_.As(&locator_);
}

ITranslationEngineLocator& TranslationEngineLocator::Locator() const {
  // The constructor ignores a failed interface lookup, so this check must come before any use of
  // locator_.
  if (!locator_) throw HresultException(E_NOINTERFACE);
  return *locator_;
}

std::vector<std::u16string> TranslationEngineLocator::GetLanguagePairs(bool with_composite) const {
  Variant pairs;
  ThrowIfFailed(Locator().GetLanguagePairs(with_composite ? kAllEntries : 0, pairs.Receive()));
  return VariantToWStringVector(*pairs);
}

std::vector<std::u16string> TranslationEngineLocator::GetEngineNames(
    std::u16string_view pair) const {
  ITranslationEngineLocator& locator = Locator();
  Variant names;
  // The temporary Bstr lives until the end of the full expression, so the text stays valid for the
  // whole call.
  ThrowIfFailed(locator.GetEngineNames(Bstr(pair).Get(), kAllEntries, names.Receive()));
  return VariantToWStringVector(*names);
}

std::vector<EngineSpecification> TranslationEngineLocator::GetEngineVersions(
    std::u16string_view name) const {
  ITranslationEngineLocator& locator = Locator();
  Variant versions;
  ThrowIfFailed(locator.GetEngineVersions(Bstr(name).Get(), versions.Receive()));
  std::vector<EngineSpecification> out;
  for (ComPtr<IDispatch>& object : VariantToObjectVector(*versions)) {
    out.emplace_back(std::move(object));
  }
  return out;
}

EngineSpecification TranslationEngineLocator::GetEngineSpecification(
    std::u16string_view name) const {
  ITranslationEngineLocator& locator = Locator();
  ComPtr<IDispatch> object;
  ThrowIfFailed(locator.GetEngineSpecification(Bstr(name).Get(), object.GetAddressOf()));
  return EngineSpecification(std::move(object));
}

}  // namespace pellam::framework
