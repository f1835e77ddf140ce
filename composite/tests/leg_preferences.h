// The preferences object of one leg of a composite style, for the tests: a
// table of named strings behind ITranslationPreferences2, saved as the style
// record through IPersistStream. It records the calls that reach it, and
// can be told to fail Validate or to answer a given tag list. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common/style/preference_table.h"
#include "common/style/style_record.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/storage/storage.h"

namespace pellam::composite::testing {

// Keeps the settings of one engine in memory: values go straight into a PreferenceTable, and puts,
// clears, clones and validations each leave an entry in calls_ in the order they arrive. One mutex
// guards both the table and that list. It is not recursive, so a method that works through another
// locking method must not hold it. The constructor fills the table directly and records nothing,
// so calls() starts out empty. A test sets the two public members to steer the answers, then
// inspects the outcome through Get and calls().
class LegPreferences final
    : public ComObject<LegPreferences, DispatchImpl<ITranslationPreferences2>, IPersistStream> {
 public:
  explicit LegPreferences(std::vector<std::pair<std::u16string, std::u16string>> values = {}) {
    for (const auto& [name, value] : values) table_.Put(name, value);
  }

  HRESULT validate_answer = S_OK;
  // When not VT_EMPTY, get_PreferenceTags answers a copy of it.
  Variant tags_override;

  std::optional<std::u16string> Get(std::u16string_view name) {
    std::lock_guard lock(mu_);
    return table_.Get(name);
  }
  std::vector<std::u16string> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

  HRESULT get_Preference(BSTR name, BSTR* value) override {
    auto found = Get(BstrView(name));
    if (!found) return E_INVALIDARG;
    *value = AllocBstr(*found);
    return S_OK;
  }
  HRESULT put_Preference(BSTR name, BSTR value) override {
    std::lock_guard lock(mu_);
    table_.Put(BstrView(name), BstrView(value));
    // Recorded even when the new value equals the old one, so the list shows requests and not
    // changes.
    calls_.push_back(u"put " + std::u16string(BstrView(name)));
    return S_OK;
  }
  HRESULT ClearPreference(BSTR name) override {
    std::lock_guard lock(mu_);
    // Recorded before the table is asked, so clearing an absent name still shows up here although
    // the answer is E_INVALIDARG.
    calls_.push_back(u"clear " + std::u16string(BstrView(name)));
    return table_.Clear(BstrView(name)) ? S_OK : E_INVALIDARG;
  }
  HRESULT ClearAllPreferences() override {
    std::lock_guard lock(mu_);
    calls_.push_back(u"clear all");
    table_.ClearAll();
    return S_OK;
  }
  HRESULT get_PreferenceTags(VARIANT* names) override {
    if (tags_override->vt != VT_EMPTY) return VariantCopy(names, tags_override.get());
    std::lock_guard lock(mu_);
    const std::vector<std::u16string> list = table_.Names();
    SafeArray array = SafeArray::Vector(VT_BSTR, static_cast<ULONG>(list.size()));
    {
      // The lock sits in a block of its own so that the array is unlocked before Detach hands it
      // over. From then on the caller's VARIANT owns the array and the strings in it.
      SafeArrayDataLock data(array.Get());
      auto elements = data.Elements<BSTR>();
      for (std::size_t i = 0; i < list.size(); ++i) elements[i] = AllocBstr(list[i]);
    }
    VariantInit(names);
    names->vt = VT_ARRAY | VT_BSTR;
    names->parray = array.Detach();
    return S_OK;
  }
  HRESULT get_ChangeCount(UINT* count) override {
    std::lock_guard lock(mu_);
    *count = table_.change_count();
    return S_OK;
  }
  HRESULT IncrementChangeCount() override {
    std::lock_guard lock(mu_);
    table_.IncrementChangeCount();
    return S_OK;
  }
  HRESULT Clone(IDispatch** copy) override {
    auto clone = MakeComObject<LegPreferences>();
    {
      std::lock_guard lock(mu_);
      // No other thread knows the new object yet, so its own mutex is not needed. Only the strings
      // are carried over: the clone starts with no recorded calls, and validate_answer and
      // tags_override keep their defaults.
      clone->table_.Replace(table_.entries());
      calls_.push_back(u"clone");
    }
    *copy = static_cast<ITranslationPreferences2*>(clone.Get());
    (*copy)->AddRef();
    return S_OK;
  }
  // Asks the source for its names, then copies value by value through put_Preference. That method
  // takes mu_ for each name, so it must not be held here, and another thread can see a merge half
  // done. Names found only in this table stay, and each copied name adds a "put" entry.
  HRESULT MergeInPreferences(IDispatch* source) override {
    ComPtr<ITranslationPreferences2> from;
    if (!source || FAILED(ComPtr<IDispatch>(source).As(&from))) return E_INVALIDARG;
    Variant tags;
    if (HRESULT hr = from->get_PreferenceTags(tags.Receive()); FAILED(hr)) return hr;
    SafeArrayDataLock data(tags->parray);
    for (BSTR name : data.Elements<BSTR>()) {
      Bstr value;
      from->get_Preference(name, value.Receive());
      put_Preference(name, value.Get());
    }
    return S_OK;
  }
  HRESULT Validate(IDispatch*) override {
    std::lock_guard lock(mu_);
    calls_.push_back(u"validate");
    return validate_answer;
  }
  HRESULT ValidateDictionary(BSTR, IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_DictionarySuffixes(VARIANT*) override { return E_NOTIMPL; }
  HRESULT IsSystemDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsTechnicalDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsUserDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsTMADictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsSEFDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsPreEditDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT IsPostEditDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }

  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT IsDirty() override { return E_NOTIMPL; }
  HRESULT Load(IStream* stream) override {
    return GuardComCall(STG_E_READFAULT, [&] {
      // The whole record is read before the table is touched, so a read that throws leaves the old
      // values in place.
      auto entries = StyleRecord::Read(stream);
      std::lock_guard lock(mu_);
      table_.Replace(std::move(entries));
      return S_OK;
    });
  }
  HRESULT Save(IStream* stream, BOOL) override {
    return GuardComCall(STG_E_WRITEFAULT, [&] {
      PreferenceTable::Entries entries;
      {
        std::lock_guard lock(mu_);
        // Writing works from a copy, so mu_ is not held during stream calls and other threads can
        // go on using the table.
        entries = table_.entries();
      }
      StyleRecord::Write(entries, stream);
      return S_OK;
    });
  }
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    std::lock_guard lock(mu_);
    // Computed from the entries held at this moment, so a value put afterwards can make a later
    // Save need more room.
    size->QuadPart = StyleRecord::EncodedSize(table_.entries());
    return S_OK;
  }

 private:
  std::mutex mu_;
  PreferenceTable table_;
  std::vector<std::u16string> calls_;
};

}  // namespace pellam::composite::testing
