/*
 * Keeps two lists that the constructor fills: direct engine entries, and live objects of the other
 * locators that wild-card entries name. The public methods search the direct entries first and
 * reach the other locators through WildCardEngines, which asks them anew. The listing methods do
 * so when the flag is nonzero, the lookups by engine name when no direct entry matches. Helpers
 * report failure by raising HresultException inside GuardComCall. Out arguments are cleared before
 * that, so a failed call leaves no stale value there.
 */
#include "standins/locator/engine_locator_object.h"

#include <algorithm>
#include <iterator>

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "standins/locator/engine_specification_object.h"

namespace pellam::standins {
namespace {

void AppendOnce(std::vector<std::u16string>& list, std::u16string text) {
  // The first occurrence keeps its place, so a text offered by both a direct entry and a wild-card
  // locator stays among the direct ones.
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

// A VARIANT holding the texts as an array of BSTR.
void PutTexts(const std::vector<std::u16string>& texts, VARIANT* out) {
  SafeArray array = SafeArray::Vector(VT_BSTR, static_cast<ULONG>(texts.size()));
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    Bstr text(texts[static_cast<std::size_t>(i)]);
    // SafeArrayPutElement copies the string, so the local Bstr still owns and frees its own.
    ThrowIfFailed(SafeArrayPutElement(array.Get(), &i, text.Get()));
  }
  // Set only after every element is stored: a failure in the loop leaves the caller's VARIANT
  // empty, and the array stays with its local owner.
  out->vt = VT_ARRAY | VT_BSTR;
  out->parray = array.Detach();
}

ComPtr<IDispatch> MakeSpecification(const EngineEntry& entry) {
  return ComPtr<IDispatch>(MakeComObject<EngineSpecificationObject>(entry));
}

// A VARIANT holding the objects as an array of IDispatch.
void PutObjects(const std::vector<ComPtr<IDispatch>>& objects, VARIANT* out) {
  SafeArray array = SafeArray::Vector(VT_DISPATCH, static_cast<ULONG>(objects.size()));
  for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i) {
    // For VT_DISPATCH the array takes a reference of its own, so the vector can release its
    // references as usual.
    ThrowIfFailed(SafeArrayPutElement(array.Get(), &i, objects[static_cast<std::size_t>(i)].Get()));
  }
  out->vt = VT_ARRAY | VT_DISPATCH;
  out->parray = array.Detach();
}

// Taking the getter as a member pointer lets one helper read any BSTR property of a specification;
// a failed getter raises.
std::u16string Text(ITranslationEngineSpecification& specification,
                    HRESULT (ITranslationEngineSpecification::*get)(BSTR*)) {
  Bstr text;
  ThrowIfFailed((specification.*get)(text.Receive()));
  return std::u16string(text.view());
}

// The specification objects of a wild-card locator's answer: an empty
// VARIANT or a one-dimensional array of IDispatch.
std::vector<ComPtr<IDispatch>> SpecificationObjects(IWildCardTranslationEngineLocator& locator) {
  Variant list;
  ThrowIfFailed(locator.get_AllTranslationEngineSpecs(list.Receive()));
  std::vector<ComPtr<IDispatch>> objects;
  if (list->vt == VT_EMPTY) return objects;
  if (list->vt != (VT_ARRAY | VT_DISPATCH) || !list->parray || SafeArrayGetDim(list->parray) != 1) {
    throw HresultException(DISP_E_BADVARTYPE);
  }
  // Declared after list and so destroyed before it: the array still exists when the lock ends.
  SafeArrayDataLock lock(list->parray);
  ThrowIfFailed(lock.hr());
  for (IDispatch* object : lock.Elements<IDispatch*>()) {
    if (!object) throw HresultException(E_POINTER);
    objects.emplace_back(object);
  }
  return objects;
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
    ComPtr<IWildCardTranslationEngineLocator> other;
    // Both steps must succeed for the locator to be kept. A failure drops this entry alone, and
    // construction goes on.
    if (SUCCEEDED(CLSIDFromProgID(entry.engine_progid.c_str(), &clsid)) &&
        SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC | CLSCTX_LOCAL_SERVER,
                                   IID_IWildCardTranslationEngineLocator,
                                   reinterpret_cast<void**>(other.GetAddressOf())))) {
      wild_cards_.push_back(std::move(other));
    }
  }
}

EngineLocatorObject::~EngineLocatorObject() {
  CoReleaseServerProcess();
}

std::vector<EngineLocatorObject::WildCardEngine> EngineLocatorObject::WildCardEngines() const {
  std::vector<WildCardEngine> engines;
  for (const auto& locator : wild_cards_) {
    try {
      // Collected apart first, so a locator that fails halfway contributes none of its engines,
      // and the ones gathered from earlier locators stay.
      std::vector<WildCardEngine> offered;
      for (ComPtr<IDispatch>& object : SpecificationObjects(*locator)) {
        ComPtr<ITranslationEngineSpecification> specification;
        ThrowIfFailed(object.As(&specification));
        // Braced values are evaluated in order, and both texts are read through specification, so
        // object can be moved away last.
        offered.push_back(
            {Text(*specification, &ITranslationEngineSpecification::get_VersionIndependentFullName),
             Text(*specification, &ITranslationEngineSpecification::get_LanguagePair),
             std::move(object)});
      }
      std::move(offered.begin(), offered.end(), std::back_inserter(engines));
    } catch (const HresultException&) {
      // A locator whose answer cannot be read offers nothing.
    }
  }
  return engines;
}

HRESULT EngineLocatorObject::GetLanguagePairs(BYTE flag, VARIANT* pairs) {
  if (pairs == nullptr) return E_POINTER;
  VariantInit(pairs);
  return GuardComCall({}, [&] {
    std::vector<std::u16string> list;
    for (const EngineEntry& entry : direct_) AppendOnce(list, entry.pair());
    if (flag != 0) {
      for (WildCardEngine& engine : WildCardEngines()) AppendOnce(list, std::move(engine.pair));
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
      // Several versions of an engine share its name: "Engine A 9.0" and "Engine A 10.5" list
      // "Engine A" once.
      if (entry.pair() == BstrView(pair)) AppendOnce(list, entry.name);
    }
    if (flag != 0) {
      for (WildCardEngine& engine : WildCardEngines()) {
        if (engine.pair == BstrView(pair)) AppendOnce(list, std::move(engine.name));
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
    // Pointers into direct_ stay valid here because only the constructor changes that list.
    std::vector<const EngineEntry*> versions;
    for (const EngineEntry& entry : direct_) {
      if (entry.name == BstrView(name)) versions.push_back(&entry);
    }
    // Newest first.
    std::stable_sort(versions.begin(), versions.end(), [](const auto* a, const auto* b) {
      // The swapped arguments turn older-first into newest-first, so 10.5 comes before 9.0; the
      // stable sort keeps equal versions in registry order.
      return VersionLess(b->version, a->version);
    });
    std::vector<ComPtr<IDispatch>> objects;
    for (const EngineEntry* entry : versions) objects.push_back(MakeSpecification(*entry));
    if (objects.empty()) {
      // An engine the direct entries lack may be a wild-card locator's.
      for (WildCardEngine& engine : WildCardEngines()) {
        if (engine.name == BstrView(name)) objects.push_back(std::move(engine.specification));
      }
    }
    // With no match the VARIANT stays VT_EMPTY rather than holding an empty array, and the call
    // still succeeds.
    if (!objects.empty()) PutObjects(objects, specifications);
    return S_OK;
  });
}

HRESULT EngineLocatorObject::GetEngineSpecification(BSTR name, IDispatch** specification) {
  if (specification == nullptr) return E_POINTER;
  *specification = nullptr;
  return GuardComCall({}, [&] {
    const EngineEntry* latest = nullptr;
    for (const EngineEntry& entry : direct_) {
      // Only a strictly newer version replaces the current choice, so the first of two equal
      // versions stays.
      if (entry.name == BstrView(name) &&
          (!latest || VersionLess(latest->version, entry.version))) {
        latest = &entry;
      }
    }
    // Detach hands the new object's reference to the caller, who has to release it.
    if (latest) {
      *specification = MakeSpecification(*latest).Detach();
      return S_OK;
    }
    for (WildCardEngine& engine : WildCardEngines()) {
      // The first match wins, in the order the locators were created and list their engines;
      // versions are not compared here.
      if (engine.name == BstrView(name)) {
        *specification = engine.specification.Detach();
        return S_OK;
      }
    }
    return S_OK;  // an unknown engine: no specification
  });
}

}  // namespace pellam::standins
