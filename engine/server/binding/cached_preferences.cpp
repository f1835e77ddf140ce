/*
 * Answers reads of a translation style from two maps and asks the client's object on a miss. The
 * lock is released during each outside call, so a write can come in between; generation_, noted
 * before the call and compared after it, shows whether the answer may be kept. Writes go through
 * ForwardWrite, which moves the count and empties both maps. The remaining calls pass through
 * Forward and leave no trace here.
 */
#include "engine/server/binding/cached_preferences.h"

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::engine {

// One interface is enough. An object that answers both fills both pointers: the common calls then
// use old_, the newer dictionary questions new_. A null pointer ends in the same exception as an
// object that answers neither.
CachedPreferences::CachedPreferences(IDispatch* preferences) {
  if (preferences) {
    ComPtr<IDispatch> object(preferences);
    (void)object.As(&old_);
    (void)object.As(&new_);
  }
  if (!old_ && !new_) throw HresultException(E_NOINTERFACE);
}

ComPtr<IDispatch> CachedStyle(IDispatch* preferences) {
  ComPtr<IDispatch> given(preferences);
  ComPtr<ITranslationPreferences> old_face;
  ComPtr<ITranslationPreferences2> new_face;
  // Probing first keeps the constructor below from raising E_NOINTERFACE; null comes back as null.
  if (!given || (FAILED(given.As(&old_face)) && FAILED(given.As(&new_face)))) return given;
  return ComPtr<IDispatch>(MakeComObject<CachedPreferences>(preferences));
}

// `call` is a generic lambda, compiled once for each interface type. new_ needs no check, because
// the constructor refuses an object with neither.
template <typename Call>
HRESULT CachedPreferences::Forward(Call&& call) {
  return old_ ? call(old_.Get()) : call(new_.Get());
}

// Forgets after the write has returned, and also when it failed. Forgetting before it would let a
// read made during the write store the old value under the new count. As it is, a read that noted
// generation 3 finds 4 afterwards and keeps nothing, though its caller still gets the answer.
template <typename Call>
HRESULT CachedPreferences::ForwardWrite(Call&& call) {
  const HRESULT hr = Forward(call);
  const std::lock_guard lock(mu_);
  ++generation_;
  values_.clear();
  kinds_.clear();
  return hr;
}

unsigned CachedPreferences::Generation() {
  const std::lock_guard lock(mu_);
  return generation_;
}

HRESULT CachedPreferences::get_Preference(BSTR name, BSTR* value) {
  if (!value) return E_POINTER;
  std::u16string key(BstrView(name));
  unsigned generation = 0;
  {
    // The lock covers only the lookup, so a slow client object does not hold up other readers. Two
    // threads may then ask for the same name; emplace keeps the first answer.
    const std::lock_guard lock(mu_);
    if (const auto found = values_.find(key); found != values_.end()) {
      // The one failure ever stored is E_INVALIDARG; it is repeated without touching `value`.
      if (FAILED(found->second.hr)) return found->second.hr;
      return AnswerBstr(found->second.value, value);
    }
    generation = generation_;
  }
  // Received into a local first, so the text can be copied into the memory before ownership passes
  // to the caller.
  Bstr answer;
  const HRESULT hr = Forward([&](auto* p) { return p->get_Preference(name, answer.Receive()); });
  // A name the object does not hold is an answer too; other failures
  // (the bus, the object's own trouble) are asked again next time.
  if (SUCCEEDED(hr) || hr == E_INVALIDARG) {
    const std::lock_guard lock(mu_);
    if (generation == generation_) {
      values_.emplace(std::move(key), Answer{hr, std::u16string(answer.view())});
    }
  }
  if (SUCCEEDED(hr)) *value = answer.Detach();
  return hr;
}

template <typename Call>
HRESULT CachedPreferences::AskKind(Kind kind, BSTR name, LONG* valid, Call&& call) {
  if (!valid) return E_POINTER;
  // The kind is part of the key, as one name has a separate answer for each question.
  std::pair<Kind, std::u16string> key(kind, BstrView(name));
  unsigned generation = 0;
  {
    const std::lock_guard lock(mu_);
    if (const auto found = kinds_.find(key); found != kinds_.end()) {
      *valid = found->second;
      return S_OK;
    }
    generation = generation_;
  }
  LONG answer = 0;
  const HRESULT hr = call(answer);
  // Failures are not kept and leave `valid` as it was; the next call asks again.
  if (FAILED(hr)) return hr;
  *valid = answer;
  const std::lock_guard lock(mu_);
  if (generation == generation_) kinds_.emplace(std::move(key), answer);
  return hr;
}

HRESULT CachedPreferences::put_Preference(BSTR name, BSTR value) {
  return ForwardWrite([&](auto* p) { return p->put_Preference(name, value); });
}

HRESULT CachedPreferences::ClearPreference(BSTR name) {
  return ForwardWrite([&](auto* p) { return p->ClearPreference(name); });
}

HRESULT CachedPreferences::ClearAllPreferences() {
  return ForwardWrite([&](auto* p) { return p->ClearAllPreferences(); });
}

HRESULT CachedPreferences::MergeInPreferences(IDispatch* from) {
  return ForwardWrite([&](auto* p) { return p->MergeInPreferences(from); });
}

// Uses Forward, not ForwardWrite: the answers read so far stay and Generation does not move.
HRESULT CachedPreferences::IncrementChangeCount() {
  return Forward([&](auto* p) { return p->IncrementChangeCount(); });
}

HRESULT CachedPreferences::get_PreferenceTags(VARIANT* tags) {
  return Forward([&](auto* p) { return p->get_PreferenceTags(tags); });
}

HRESULT CachedPreferences::get_ChangeCount(UINT* count) {
  return Forward([&](auto* p) { return p->get_ChangeCount(count); });
}

// The copy comes straight from the client's object, with no memory in front of it.
HRESULT CachedPreferences::Clone(IDispatch** copy) {
  return Forward([&](auto* p) { return p->Clone(copy); });
}

HRESULT CachedPreferences::Validate(IDispatch* error_interface) {
  return Forward([&](auto* p) { return p->Validate(error_interface); });
}

HRESULT CachedPreferences::ValidateDictionary(BSTR name, IDispatch* error_interface) {
  return Forward([&](auto* p) { return p->ValidateDictionary(name, error_interface); });
}

HRESULT CachedPreferences::get_DictionarySuffixes(VARIANT* suffixes) {
  return Forward([&](auto* p) { return p->get_DictionarySuffixes(suffixes); });
}

HRESULT CachedPreferences::IsSystemDictionaryName(BSTR name, LONG* valid) {
  return AskKind(Kind::kSystem, name, valid, [&](LONG& answer) {
    return Forward([&](auto* p) { return p->IsSystemDictionaryName(name, &answer); });
  });
}

HRESULT CachedPreferences::IsTechnicalDictionaryName(BSTR name, LONG* valid) {
  return AskKind(Kind::kTechnical, name, valid, [&](LONG& answer) {
    return Forward([&](auto* p) { return p->IsTechnicalDictionaryName(name, &answer); });
  });
}

HRESULT CachedPreferences::IsUserDictionaryName(BSTR name, LONG* valid) {
  return AskKind(Kind::kUser, name, valid, [&](LONG& answer) {
    return Forward([&](auto* p) { return p->IsUserDictionaryName(name, &answer); });
  });
}

// The newer interface's own questions: not there on an object that answers
// only the older one.
HRESULT CachedPreferences::IsTMADictionaryName(BSTR name, LONG* valid) {
  // E_NOTIMPL is a failure to AskKind, so the missing interface is never remembered as a "no".
  return AskKind(Kind::kTMA, name, valid, [&](LONG& answer) {
    return new_ ? new_->IsTMADictionaryName(name, &answer) : E_NOTIMPL;
  });
}

HRESULT CachedPreferences::IsSEFDictionaryName(BSTR name, LONG* valid) {
  return AskKind(Kind::kSEF, name, valid, [&](LONG& answer) {
    return new_ ? new_->IsSEFDictionaryName(name, &answer) : E_NOTIMPL;
  });
}

HRESULT CachedPreferences::IsPreEditDictionaryName(BSTR name, LONG* valid) {
  return AskKind(Kind::kPreEdit, name, valid, [&](LONG& answer) {
    return new_ ? new_->IsPreEditDictionaryName(name, &answer) : E_NOTIMPL;
  });
}

HRESULT CachedPreferences::IsPostEditDictionaryName(BSTR name, LONG* valid) {
  return AskKind(Kind::kPostEdit, name, valid, [&](LONG& answer) {
    return new_ ? new_->IsPostEditDictionaryName(name, &answer) : E_NOTIMPL;
  });
}

}  // namespace pellam::engine
