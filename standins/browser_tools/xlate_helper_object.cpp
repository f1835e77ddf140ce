#include "standins/browser_tools/xlate_helper_object.h"

#include "interfaces/engine_locator.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/memory_stream.h"
#include "standins/locator/locator_client.h"

namespace pellam::standins {
namespace {

// Where the suite keeps the user's style records, one key per engine.
constexpr std::u16string_view kStylesKey =
    u"Software\\Halvorn_Corp\\PellamV21\\CommonPreferences\\Translation Engine\\";

template <typename I>
ComPtr<I> Ask(IUnknown* object, REFIID iid) {
  if (!object) throw HresultException(E_POINTER);
  ComPtr<I> face;
  ThrowIfFailed(object->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf())));
  return face;
}

}  // namespace

XlateHelperObject::XlateHelperObject() {
  CoAddRefServerProcess();
}

XlateHelperObject::~XlateHelperObject() {
  CoReleaseServerProcess();
}

HRESULT XlateHelperObject::SetEnginePairAndPrefs(BSTR pair, BSTR style) {
  return GuardComCall({}, [&] {
    pair_ = BstrView(pair);
    style_ = BstrView(style);
    engine_.reset();
    return S_OK;
  });
}

HRESULT XlateHelperObject::SyncTranslate(BSTR source, BSTR* translation) {
  if (!translation) return E_POINTER;
  *translation = nullptr;
  return GuardComCall({}, [&] {
    if (pair_.empty()) return S_OK;
    if (!engine_) StartEngine();
    return engine_->Translate(source, translation);
  });
}

void XlateHelperObject::StartEngine() {
  ComPtr<ITranslationEngineLocator> locator = CreateEngineLocator();
  Variant names;
  ThrowIfFailed(locator->GetEngineNames(Bstr(pair_).Get(), 1, names.Receive()));
  const std::vector<std::u16string> engines = VariantToWStringVector(*names);
  if (engines.empty()) throw HresultException(REGDB_E_CLASSNOTREG);
  ComPtr<IDispatch> found;
  ThrowIfFailed(locator->GetEngineSpecification(Bstr(engines.front()).Get(), found.GetAddressOf()));
  auto specification =
      Ask<ITranslationEngineSpecification>(found.Get(), IID_ITranslationEngineSpecification);
  ComPtr<IDispatch> started;
  ThrowIfFailed(specification->GetRemoteTranslationEngine(started.GetAddressOf()));
  auto engine = Ask<ITranslationEngine3>(started.Get(), IID_ITranslationEngine3);
  if (!style_.empty()) {
    Bstr full_name;
    ThrowIfFailed(specification->get_FullName(full_name.Receive()));
    const std::optional<RegKey> key = RegKey::Open(
        HKEY_CURRENT_USER, std::u16string(kStylesKey) + std::u16string(full_name.view()));
    const std::optional<std::vector<BYTE>> record = key ? key->ReadBinary(style_) : std::nullopt;
    // A style that is not stored translates with the engine's own defaults.
    if (record) {
      ComPtr<IDispatch> preferences;
      ThrowIfFailed(engine->GetDefaultPreferences(preferences.GetAddressOf()));
      ComPtr<IStream> stream;
      ThrowIfFailed(CreateMemoryStream(*record, stream.GetAddressOf()));
      ThrowIfFailed(Ask<IPersistStream>(preferences.Get(), IID_IPersistStream)->Load(stream.Get()));
      ThrowIfFailed(engine->put_Preferences(preferences.Get()));
    }
  }
  engine_ = std::move(engine);
}

}  // namespace pellam::standins
