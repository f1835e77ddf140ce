/*
 * Answers the sample interfaces with small results computed from the arguments. Numbers become
 * text through TextOf and Text, which leave the format to VariantChangeType. Read, Write, Seek and
 * Stat work on one byte vector and one position, like a stream in memory. Strings and objects
 * handed out are new allocations or added references that the caller must free or release.
 */
#include "platform/testing/sample_object.h"

#include <algorithm>
#include <cstring>

#include "platform/com/co_task_mem.h"
#include "platform/com/safearray.h"
#include "platform/testing/test_objects.h"

namespace pellam::testing {

namespace {

std::u16string Text(const VARIANT& v) {
  Variant text;
  // A value that does not convert shows up as "?" in the text instead of failing the call.
  if (FAILED(VariantChangeType(text.get(), &v, 0, VT_BSTR))) return u"?";
  return std::u16string(BstrView(text->bstrVal));
}

template <typename Set>
std::u16string TextOf(VARTYPE vt, Set set) {
  Variant v;
  set(*v);
  // The type is set after the value because a DECIMAL covers the whole VARIANT, vt included, and
  // storing it later would overwrite the type.
  v->vt = vt;
  return Text(*v);
}

}  // namespace

SampleObject::SampleObject(std::u16string_view name) : name_(name) {
  ++live_objects;
}

SampleObject::~SampleObject() {
  --live_objects;
}

HRESULT SampleObject::get_Name(BSTR* value) {
  if (!value) return E_POINTER;
  ++calls_;
  *value = name_.Copy();
  return S_OK;
}

HRESULT SampleObject::put_Name(BSTR value) {
  ++calls_;
  // An in parameter stays the caller's, so the object keeps a Bstr of its own made from the text.
  name_ = Bstr(BstrView(value));
  return S_OK;
}

HRESULT SampleObject::Echo(BSTR text, LONG count, ULONG flags, VARIANT_BOOL upper, DOUBLE scale,
                           BSTR* result) {
  if (!result) return E_POINTER;
  ++calls_;
  std::u16string out;
  // A count of zero or less leaves the text part empty.
  for (LONG k = 0; k < count; ++k) out += BstrView(text);
  if (upper) {
    for (char16_t& c : out) {
      // Only ASCII letters change; 32 is the distance between the two cases.
      if (c >= u'a' && c <= u'z') c -= 32;
    }
  }
  out += u"|" + TextOf(VT_UI4, [&](VARIANT& v) { v.ulVal = flags; });
  out += u"|" + TextOf(VT_R8, [&](VARIANT& v) { v.dblVal = scale; });
  *result = AllocBstr(out);
  return S_OK;
}

HRESULT SampleObject::Swap(BSTR* text, VARIANT* value, LONG* length) {
  if (!text || !value || !length) return E_POINTER;
  ++calls_;
  // Copied out before the caller's BSTR is freed below. The reversal goes by UTF-16 unit.
  std::u16string reversed(BstrView(*text));
  std::reverse(reversed.begin(), reversed.end());
  *length = static_cast<LONG>(reversed.size());
  SysFreeString(*text);
  *text = AllocBstr(reversed);
  // Converts in place, so both 21 and "21" end up as 42. The text and length have already been
  // replaced when this fails.
  HRESULT hr = VariantChangeType(value, value, 0, VT_I4);
  if (FAILED(hr)) return hr;
  value->lVal *= 2;
  return S_OK;
}

HRESULT SampleObject::Numbers(LONGLONG big, ULONGLONG ubig, CY money, DATE when, DECIMAL exact,
                              SHORT small, BYTE octet, FLOAT single, VARIANT* text) {
  if (!text) return E_POINTER;
  ++calls_;
  // The parts follow the order of the parameters, with one space between them.
  std::u16string out = TextOf(VT_I8, [&](VARIANT& v) { v.llVal = big; });
  out += u" " + TextOf(VT_UI8, [&](VARIANT& v) { v.ullVal = ubig; });
  out += u" " + TextOf(VT_CY, [&](VARIANT& v) { v.cyVal = money; });
  out += u" " + TextOf(VT_DATE, [&](VARIANT& v) { v.date = when; });
  out += u" " + TextOf(VT_DECIMAL, [&](VARIANT& v) { v.decVal = exact; });
  out += u" " + TextOf(VT_I2, [&](VARIANT& v) { v.iVal = small; });
  out += u" " + TextOf(VT_UI1, [&](VARIANT& v) { v.bVal = octet; });
  out += u" " + TextOf(VT_R4, [&](VARIANT& v) { v.fltVal = single; });
  Variant(out).Detach(text);
  return S_OK;
}

HRESULT SampleObject::Objects(IDispatch* dispatch, IUnknown* unknown, ISample* typed,
                              IDispatch** dispatch_out, ISample** typed_out) {
  if (!typed_out) return E_POINTER;
  ++calls_;
  saw_dispatch = dispatch != nullptr;
  saw_unknown = unknown != nullptr;
  // Cleared first, so that a call without a typed object does not keep the name from an earlier
  // one.
  typed_name.clear();
  if (typed) {
    Bstr name;
    // Calls into an object the caller supplied. If that fails, neither out pointer has been
    // written.
    HRESULT hr = typed->get_Name(name.Receive());
    if (FAILED(hr)) return hr;
    typed_name = name.str();
  }
  if (dispatch_out) {
    *dispatch_out = dispatch;
    // The out pointer is a second reference to the caller's own object, which the caller releases
    // separately.
    if (dispatch) dispatch->AddRef();
  }
  // The new object's one reference moves to the caller through Detach, so no AddRef is needed.
  ComPtr<SampleObject> child = MakeComObject<SampleObject>(u"child");
  *typed_out = static_cast<ISampleMore*>(child.Detach());
  return S_OK;
}

HRESULT SampleObject::Arrays(SAFEARRAY* words, VARIANT list, SAFEARRAY** lengths) {
  if (!lengths) return E_POINTER;
  ++calls_;
  SafeArrayDataLock lock(words);
  if (FAILED(lock.hr())) return lock.hr();
  auto strings = lock.Elements<BSTR>();
  // Used as 0 or 1 in the size below: a list holding an array of VARIANTs adds one element for its
  // count.
  bool with_list = list.vt == (VT_ARRAY | VT_VARIANT);
  SafeArray out = SafeArray::Vector(VT_I4, static_cast<ULONG>(strings.size() + with_list));
  {
    // The inner scope ends this lock before the array is handed out, since a locked SAFEARRAY
    // cannot be destroyed by its receiver.
    SafeArrayDataLock out_lock(out.Get());
    auto values = out_lock.Elements<LONG>();
    // SysStringLen gives 0 for a null BSTR, so null elements need no test.
    for (std::size_t k = 0; k < strings.size(); ++k) values[k] = SysStringLen(strings[k]);
    if (with_list) values[strings.size()] = static_cast<LONG>(list.parray->rgsabound[0].cElements);
  }
  *lengths = out.Detach();
  return S_OK;
}

HRESULT SampleObject::Fail(LONG code) {
  ++calls_;
  return ReportError(code, u"failure requested", IID_ISample, u"Sample");
}

HRESULT SampleObject::get_Count(LONG* value) {
  if (!value) return E_POINTER;
  *value = calls_;
  return S_OK;
}

HRESULT SampleObject::Optional(LONG first, VARIANT second, LONG* seen) {
  if (!seen) return E_POINTER;
  ++calls_;
  // This pair is how Automation marks an omitted optional argument; the answer is then the first
  // number alone. Any other value is converted and added: 2 and "5" give 7.
  if (second.vt == VT_ERROR && second.scode == DISP_E_PARAMNOTFOUND) {
    *seen = first;
    return S_OK;
  }
  Variant number;
  HRESULT hr = VariantChangeType(number.get(), &second, 0, VT_I4);
  if (FAILED(hr)) return hr;
  *seen = first + number->lVal;
  return S_OK;
}

HRESULT SampleObject::More(LONG* value) {
  if (!value) return E_POINTER;
  *value = 42;
  return S_OK;
}

HRESULT SampleObject::Read(void* buffer, ULONG cb, ULONG* read) {
  // With 14 bytes held and the position at 7, a request for 64 copies 7 and still returns S_OK.
  ULONG n = static_cast<ULONG>(std::min<std::size_t>(cb, data_.size() - position_));
  if (n) std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  if (read) *read = n;
  return S_OK;
}

HRESULT SampleObject::Write(const void* buffer, ULONG cb, ULONG* written) {
  // Grows the data only when the write passes its end. A write in the middle keeps the bytes after
  // it, and a gap left by an earlier Seek is filled with zeros.
  if (position_ + cb > data_.size()) data_.resize(position_ + cb);
  if (cb) std::memcpy(data_.data() + position_, buffer, cb);
  position_ += cb;
  if (written) *written = cb;
  return S_OK;
}

HRESULT SampleObject::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  // Origin 0 counts from the start, 1 from the position and 2 from the end. Larger values also get
  // a base here but are refused below, before the position changes.
  LONGLONG base = origin == 0   ? 0
                  : origin == 1 ? static_cast<LONGLONG>(position_)
                                : static_cast<LONGLONG>(data_.size());
  if (origin > 2 || base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
  position_ = static_cast<std::size_t>(base + move.QuadPart);
  if (position) position->QuadPart = position_;
  return S_OK;
}

HRESULT SampleObject::Stat(SampleStat* stat, DWORD flags) {
  if (!stat) return E_POINTER;
  *stat = SampleStat{};
  // The record was emptied above, so flag value 1 leaves the name null.
  if (flags != 1) stat->name = TaskStringCopy(u"sample", 6);
  stat->type = 2;
  stat->size.QuadPart = data_.size();
  stat->modified = FILETIME{1, 2};
  stat->clsid = CLSID_Sample;
  // The note is a BSTR while the name is task memory, so the two are freed by different functions.
  stat->note = SysAllocString(u"note");
  stat->span = SampleSpan{3, 4};
  return S_OK;
}

// Without another GUID the iid itself is copied. The result code depends on the iid alone.
HRESULT SampleObject::Ids(REFIID iid, const GUID* other, GUID* copy) {
  if (!copy) return E_POINTER;
  *copy = other ? *other : iid;
  return iid == IID_ISample ? S_OK : S_FALSE;
}

HRESULT SampleObject::Create(REFIID riid, void** object) {
  // The temporary pointer drops its reference at the end of the statement. The one taken by
  // QueryInterface keeps the object alive; if the interface is not supported, the object is
  // destroyed here.
  return MakeComObject<SampleObject>(u"created")->QueryInterface(riid, object);
}

HRESULT SampleObject::Modes(SampleMode mode, SampleMode* next, BOOL flag, HRESULT status,
                            LPOLESTR label, LPOLESTR* label_out) {
  if (!next || !label_out) return E_POINTER;
  *next = mode == kSampleModeFirst ? kSampleModeSecond : kSampleModeFirst;
  std::u16string text = label ? std::u16string(label) : u"(null)";
  if (flag) text += u"!";
  *label_out = TaskStringCopy(text.data(), text.size());
  // Returned after both out values are set, so even a failing status comes with an allocated
  // label.
  return status;
}

HRESULT SampleObject::Sum(LONG* values, ULONG count, LONG* total) {
  if (!total) return E_POINTER;
  *total = 0;
  // With a count of 0 the array is not touched and may be null.
  for (ULONG k = 0; k < count; ++k) *total += values[k];
  return S_OK;
}

HRESULT SampleObject::Open(const OLECHAR* name, void* reserved1, DWORD mode, void* reserved2,
                           LONG* length) {
  if (!name || !length) return E_POINTER;
  // Both reserved pointers must be null. The length is that of the name plus the mode: "abc" with
  // mode 2 gives 5.
  if (reserved1 || reserved2) return E_INVALIDARG;
  *length = static_cast<LONG>(std::u16string_view(name).size() + mode);
  return S_OK;
}

}  // namespace pellam::testing
