// Property sets: IPropertySetStorage (reached from an IStorage by
// QueryInterface) and IPropertyStorage, with PROPSPEC, PROPVARIANT and the
// summary-information identifiers. Header-only apart from the PROPVARIANT
// helpers in prop_variant.cpp.
#pragma once

#include "platform/com/variant.h"
#include "platform/storage/storage_interfaces.h"

using PROPID = ULONG;
using FMTID = GUID;
using REFFMTID = const FMTID&;

// StreamNameOf maps this identifier alone to a stream. For another one, Create returns
// STG_E_UNIMPLEMENTEDFUNCTION, while Open and Delete return STG_E_FILENOTFOUND.
inline constexpr FMTID FMTID_SummaryInformation =
    pellam::MakeGuid("F29F85E0-4FF9-1068-AB91-08002B27B3D9");

inline constexpr ULONG PRSPEC_LPWSTR = 0;
inline constexpr ULONG PRSPEC_PROPID = 1;

// ulKind decides which union member may be read, so it has to be checked first. PropertyStorage
// takes PRSPEC_PROPID only: given a name, ReadMultiple leaves that value empty, while
// WriteMultiple and DeleteMultiple refuse the whole call with STG_E_INVALIDPARAMETER.
struct PROPSPEC {
  ULONG ulKind;
  union {
    PROPID propid;
    LPOLESTR lpwstr;
  };
};

// A property value. Strings (pszVal: UTF-8, the ANSI code page here;
// pwszVal: UTF-16) come from CoTaskMemAlloc; PropVariantClear frees them.
// Plain data like its system namesake: start it with PropVariantInit.
struct PROPVARIANT {
  // Names the live union member; nothing else records it, so a wrong type here makes
  // PropVariantClear treat plain bits as a pointer or leak a string.
  VARTYPE vt;
  // The three reserved words bring the union to offset 8 (four 2-byte fields), where its 8-byte
  // members are aligned.
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    SHORT iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    // Shares its 16 bits with iVal and uiVal, which lets the storage code move VT_BOOL and VT_I2
    // alike through uiVal.
    VARIANT_BOOL boolVal;
    FILETIME filetime;
    char* pszVal;
    LPWSTR pwszVal;
    ULARGE_INTEGER uhVal;
  };
};

// Has to come before the first PropVariantClear, because a PROPVARIANT has no constructor and its
// vt would otherwise be indeterminate.
void PropVariantInit(PROPVARIANT* value);
HRESULT PropVariantClear(PROPVARIANT* value);
HRESULT PropVariantCopy(PROPVARIANT* to, const PROPVARIANT* from);
// ReadMultiple passes the index of the failing value as the count: if value 3 fails, values 0 to 2
// are released.
HRESULT FreePropVariantArray(ULONG count, PROPVARIANT* values);

// Summary-information property identifiers.
inline constexpr PROPID PID_DICTIONARY = 0;
// Tells how the bytes of VT_LPSTR values are encoded in the file. It never enters
// PropertySet::properties: the parser uses it up and the serialiser writes its own.
inline constexpr PROPID PID_CODEPAGE = 1;
inline constexpr PROPID PIDSI_TITLE = 2;
inline constexpr PROPID PIDSI_SUBJECT = 3;
inline constexpr PROPID PIDSI_AUTHOR = 4;
inline constexpr PROPID PIDSI_KEYWORDS = 5;
inline constexpr PROPID PIDSI_COMMENTS = 6;
inline constexpr PROPID PIDSI_TEMPLATE = 7;
inline constexpr PROPID PIDSI_LASTAUTHOR = 8;
inline constexpr PROPID PIDSI_REVNUMBER = 9;
inline constexpr PROPID PIDSI_EDITTIME = 10;
inline constexpr PROPID PIDSI_LASTPRINTED = 11;
inline constexpr PROPID PIDSI_CREATE_DTM = 12;
inline constexpr PROPID PIDSI_LASTSAVE_DTM = 13;
inline constexpr PROPID PIDSI_PAGECOUNT = 14;
inline constexpr PROPID PIDSI_WORDCOUNT = 15;
inline constexpr PROPID PIDSI_CHARCOUNT = 16;
inline constexpr PROPID PIDSI_THUMBNAIL = 17;
inline constexpr PROPID PIDSI_APPNAME = 18;
inline constexpr PROPID PIDSI_DOC_SECURITY = 19;

inline constexpr DWORD PROPSETFLAG_DEFAULT = 0;
// CreatePropertyStorage refuses this flag with STG_E_INVALIDFLAG, since a non-simple set would
// need a storage of its own rather than one stream.
inline constexpr DWORD PROPSETFLAG_NONSIMPLE = 1;
inline constexpr DWORD PROPSETFLAG_ANSI = 2;
inline constexpr DWORD PROPSETFLAG_UNBUFFERED = 4;

// Also the code page the parser assumes when a set names none.
inline constexpr WORD CP_WINUNICODE = 1200;

// lpwstrName would belong to the caller, but PropertyStorage has no names and leaves it null, so
// there is nothing to free.
struct STATPROPSTG {
  LPOLESTR lpwstrName = nullptr;
  PROPID propid = 0;
  VARTYPE vt = VT_EMPTY;
};

// For simple sets only fmtid, clsid and grfFlags are filled in; the three times stay zero because
// no times are stored.
struct STATPROPSETSTG {
  FMTID fmtid{};
  CLSID clsid{};
  DWORD grfFlags = 0;
  FILETIME mtime{};
  FILETIME ctime{};
  FILETIME atime{};
  DWORD dwOSVersion = 0;
};

struct IEnumSTATPROPSTG : IUnknown {
  static constexpr IID kIid = pellam::MakeGuid("00000139-0000-0000-C000-000000000046");
  using BaseInterface = IUnknown;

  virtual HRESULT Next(ULONG count, STATPROPSTG* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATPROPSTG** clone) = 0;

 protected:
  // Protected and non-virtual, so deleting through an interface pointer does not compile; objects
  // end through Release. The other interfaces here do the same.
  ~IEnumSTATPROPSTG() = default;
};

struct IEnumSTATPROPSETSTG : IUnknown {
  static constexpr IID kIid = pellam::MakeGuid("0000013B-0000-0000-C000-000000000046");
  using BaseInterface = IUnknown;

  virtual HRESULT Next(ULONG count, STATPROPSETSTG* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATPROPSETSTG** clone) = 0;

 protected:
  ~IEnumSTATPROPSETSTG() = default;
};

struct IPropertyStorage : IUnknown {
  static constexpr IID kIid = pellam::MakeGuid("00000138-0000-0000-C000-000000000046");
  using BaseInterface = IUnknown;

  virtual HRESULT ReadMultiple(ULONG count, const PROPSPEC* specs, PROPVARIANT* values) = 0;
  // first_name_id is where identifiers for newly named properties would start; PropertyStorage
  // ignores it because it refuses names.
  virtual HRESULT WriteMultiple(ULONG count, const PROPSPEC* specs, const PROPVARIANT* values,
                                PROPID first_name_id) = 0;
  virtual HRESULT DeleteMultiple(ULONG count, const PROPSPEC* specs) = 0;
  virtual HRESULT ReadPropertyNames(ULONG count, const PROPID* ids, LPOLESTR* names) = 0;
  virtual HRESULT WritePropertyNames(ULONG count, const PROPID* ids, const LPOLESTR* names) = 0;
  virtual HRESULT DeletePropertyNames(ULONG count, const PROPID* ids) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT Enum(IEnumSTATPROPSTG** properties) = 0;
  virtual HRESULT SetTimes(const FILETIME* created, const FILETIME* accessed,
                           const FILETIME* modified) = 0;
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  virtual HRESULT Stat(STATPROPSETSTG* stat) = 0;

 protected:
  ~IPropertyStorage() = default;
};

struct IPropertySetStorage : IUnknown {
  static constexpr IID kIid = pellam::MakeGuid("0000013A-0000-0000-C000-000000000046");
  using BaseInterface = IUnknown;

  virtual HRESULT Create(REFFMTID fmtid, const CLSID* clsid, DWORD flags, DWORD mode,
                         IPropertyStorage** storage) = 0;
  virtual HRESULT Open(REFFMTID fmtid, DWORD mode, IPropertyStorage** storage) = 0;
  virtual HRESULT Delete(REFFMTID fmtid) = 0;
  virtual HRESULT Enum(IEnumSTATPROPSETSTG** sets) = 0;

 protected:
  ~IPropertySetStorage() = default;
};

inline constexpr IID IID_IPropertyStorage = IPropertyStorage::kIid;
inline constexpr IID IID_IPropertySetStorage = IPropertySetStorage::kIid;
inline constexpr IID IID_IEnumSTATPROPSTG = IEnumSTATPROPSTG::kIid;
inline constexpr IID IID_IEnumSTATPROPSETSTG = IEnumSTATPROPSETSTG::kIid;
