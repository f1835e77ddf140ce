#include "standins/locator/engine_locator_object.h"

#include <algorithm>

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "standins/locator/engine_specification_object.h"

namespace pellam::standins {
namespace {

void AppendOnce(std::vector<std::u16string>& list, std::u16string text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

// A VARIANT holding the texts as an array of BSTR.
void PutTexts(const std::vector<std::u16string>& texts, VARIANT* out) {
  SafeArray array = SafeArray::Vector(VT_BSTR, static_cast<ULONG>(texts.size()));
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    Bstr text(texts[static_cast<std::size_t>(i)]);
    ThrowIfFailed(SafeArrayPutElement(array.Get(), &i, text.Get()));
  }
  out->vt = VT_ARRAY | VT_BSTR;
  out->parray = array.Detach();
}

ComPtr<IDispatch> MakeSpecification(const EngineEntry& entry) {
  return ComPtr<IDispatch>(MakeComObject<EngineSpecificationObject>(entry));
}

std::vector<std::u16string> Texts(ITranslationEngineLocator& other, auto call) {
  Variant texts;
  ThrowIfFailed(call(other, texts.Receive()));
  return VariantToWStringVector(*texts);
}

}  // namespace

EngineLocatorObject::EngineLocatorObject() {
  CoAddRefServerProcess();
  for (EngineEntry& entry : ReadEngineEntries()) {
    if (!entry.wild_card) {
      direct_.push_back(std::move(entry));
      continue;
    }
    CLSID clsid;
    ComPtr<ITranslationEngineLocator> other;
    if (SUCCEEDED(CLSIDFromProgID(entry.engine_progid.c_str(), &clsid)) &&
        SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC | CLSCTX_LOCAL_SERVER,
                                   IID_ITranslationEngineLocator,
                                   reinterpret_cast<void**>(other.GetAddressOf())))) {
      others_.push_back(std::move(other));
    }
  }
}

EngineLocatorObject::~EngineLocatorObject() {
  CoReleaseServerProcess();
}

HRESULT EngineLocatorObject::GetLanguagePairs(BYTE flag, VARIANT* pairs) {
  if (pairs == nullptr) return E_POINTER;
  VariantInit(pairs);
  return GuardComCall({}, [&] {
    std::vector<std::u16string> list;
    for (const EngineEntry& entry : direct_) AppendOnce(list, entry.pair());
    for (const auto& other : others_) {
      for (std::u16string& pair : Texts(*other, [&](ITranslationEngineLocator&l, VARIANT*v) {
             return l.GetLanguagePairs(flag, v);
           })) {
        AppendOnce(list, std::move(pair));
      }
    }
    PutTexts(list, pairs);
    return S_OK;
  });
}

HRESULT EngineLocatorObject::GetEngineNames(BSTR pair, BYTE flag, VARIANT* names) {
  if (names == nullptr) return E_POINTER;
  VariantInit(names);
  return GuardComCall({}, [&] {
    std::vector<std::u16string> list;
    for (const EngineEntry& entry : direct_) {
      if (entry.pair() == BstrView(pair)) AppendOnce(list, entry.name);
    }
    for (const auto& other : others_) {
      for (std::u16string& name : Texts(*other, [&](ITranslationEngineLocator&l, VARIANT*v) {
             return l.GetEngineNames(pair, flag, v);
           })) {
        AppendOnce(list, std::move(name));
      }
    }
    PutTexts(list, names);
    return S_OK;
  });
}

HRESULT EngineLocatorObject::GetEngineVersions(BSTR name, VARIANT* specifications) {
  if (specifications == nullptr) return E_POINTER;
  VariantInit(specifications);
  return GuardComCall({}, [&] {
    std::vector<const EngineEntry*> versions;
    for (const EngineEntry& entry : direct_) {
      if (entry.name == BstrView(name)) versions.push_back(&entry);
    }
    if (versions.empty()) {
      // An engine the direct entries lack may be another locator's.
      for (const auto& other : others_) {
        Variant answer;
        if (SUCCEEDED(other->GetEngineVersions(name, answer.Receive())) && answer->vt != VT_EMPTY) {
          answer.Detach(specifications);
          return S_OK;
        }
      }
      return S_OK;
    }
    // Newest first.
    std::stable_sort(versions.begin(), versions.end(), [](const auto* a, const auto* b) {
      return VersionLess(b->version, a->version);
    });
    SafeArray array = SafeArray::Vector(VT_DISPATCH, static_cast<ULONG>(versions.size()));
    for (LONG i = 0; i < static_cast<LONG>(versions.size()); ++i) {
      ComPtr<IDispatch> specification = MakeSpecification(*versions[static_cast<std::size_t>(i)]);
      ThrowIfFailed(SafeArrayPutElement(array.Get(), &i, specification.Get()));
    }
    specifications->vt = VT_ARRAY | VT_DISPATCH;
    specifications->parray = array.Detach();
    return S_OK;
  });
}

HRESULT EngineLocatorObject::GetEngineSpecification(BSTR name, IDispatch** specification) {
  if (specification == nullptr) return E_POINTER;
  *specification = nullptr;
  return GuardComCall({}, [&] {
    const EngineEntry* latest = nullptr;
    for (const EngineEntry& entry : direct_) {
      if (entry.name == BstrView(name) &&
          (!latest || VersionLess(latest->version, entry.version))) {
        latest = &entry;
      }
    }
    if (latest) {
      *specification = MakeSpecification(*latest).Detach();
      return S_OK;
    }
    for (const auto& other : others_) {
      if (SUCCEEDED(other->GetEngineSpecification(name, specification)) && *specification) {
        return S_OK;
      }
    }
    return S_OK;  // an unknown engine: no specification
  });
}

}  // namespace pellam::standins
