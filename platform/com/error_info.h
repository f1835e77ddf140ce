// Error information: the description a failing member leaves for its caller.
//
// Each thread holds at most one error object. SetErrorInfo replaces it,
// GetErrorInfo takes it and leaves the thread without one (S_FALSE when there
// is none). A member that reports errors this way answers S_OK from
// ISupportErrorInfo::InterfaceSupportsErrorInfo for its interface. Error
// objects themselves are immutable once handed out by convention; they are
// safe to read from any thread.
#pragma once

#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/unknown.h"

struct IErrorInfo : IUnknown {
  static constexpr IID kIid = pellam::MakeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
  using BaseInterface = IUnknown;

  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* help_file) = 0;
  virtual HRESULT GetHelpContext(DWORD* help_context) = 0;

 protected:
  ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
  static constexpr IID kIid = pellam::MakeGuid("22F03340-547D-101B-8E65-08002B2BD119");
  using BaseInterface = IUnknown;

  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR help_file) = 0;
  virtual HRESULT SetHelpContext(DWORD help_context) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

struct ISupportErrorInfo : IUnknown {
  static constexpr IID kIid = pellam::MakeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
  using BaseInterface = IUnknown;

  // S_OK when members of `iid` set error information, S_FALSE otherwise.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

inline constexpr IID IID_IErrorInfo = IErrorInfo::kIid;
inline constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::kIid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;

// A new, empty error object (it also answers IErrorInfo).
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Replaces this thread's error object (null clears it). `reserved` must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Takes this thread's error object; S_FALSE and null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

namespace pellam {

// Sets this thread's error object to one describing `hr` (interface `iid`,
// source and description as given) and returns `hr`, so that a member can
// `return ReportError(E_INVALIDARG, u"...");`.
HRESULT ReportError(HRESULT hr, std::u16string_view description, REFIID iid = GUID_NULL,
                    std::u16string_view source = {});

// ISupportErrorInfo answering S_OK for the interfaces listed, S_FALSE for
// others; list it among a ComObject's entries:
//   ComObject<Engine, IEngine, SupportErrorInfoFor<IEngine>>
template <ComInterface... Supported>
class SupportErrorInfoFor : public ISupportErrorInfo {
 public:
  using Interface = ISupportErrorInfo;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    return ((iid == Supported::kIid) || ...) ? S_OK : S_FALSE;
  }
};

}  // namespace pellam
