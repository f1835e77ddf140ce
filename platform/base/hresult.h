// HRESULT: the 32-bit result of every COM member, with the codes the suite
// uses. Values are the system's own so that codes shown to users, written to
// logs or returned to peers keep their meaning. Header-only.
#pragma once

#include "platform/base/win_types.h"

using HRESULT = LONG;

// Tests the sign, which is the top bit of the 32-bit value. S_FALSE and STG_S_CONVERTED are
// non-zero and still count as success, so comparing with S_OK is a narrower test.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The facility says which part of the system defined the code, so the low 16 bits mean nothing
// without it. CO_E_SERVER_EXEC_FAILURE and E_ACCESSDENIED both carry code 5, under facilities 8
// and 7.
inline constexpr ULONG FACILITY_NULL = 0;
inline constexpr ULONG FACILITY_RPC = 1;
inline constexpr ULONG FACILITY_DISPATCH = 2;
inline constexpr ULONG FACILITY_STORAGE = 3;
inline constexpr ULONG FACILITY_ITF = 4;
inline constexpr ULONG FACILITY_WIN32 = 7;
inline constexpr ULONG SEVERITY_SUCCESS = 0;
inline constexpr ULONG SEVERITY_ERROR = 1;

// Packs severity into bit 31, facility into bits 16 to 28 and code into bits 0 to 15. Facility and
// code are masked so that an oversized value cannot spill into its neighbour. For example,
// severity 1, facility 4 and code 0x200 give 0x80040200, which is SELFREG_E_TYPELIB.
constexpr HRESULT MAKE_HRESULT(ULONG severity, ULONG facility, ULONG code) {
  return static_cast<HRESULT>((severity << 31) | ((facility & 0x1fff) << 16) | (code & 0xffff));
}
constexpr ULONG HRESULT_CODE(HRESULT hr) { return static_cast<ULONG>(hr) & 0xffff; }
// The cast to unsigned keeps the sign bit from being copied down by the shift, and the mask drops
// severity and the two bits below it. For 0x80070057 the shift leaves 0x8007 and the mask leaves
// 7.
constexpr ULONG HRESULT_FACILITY(HRESULT hr) { return (static_cast<ULONG>(hr) >> 16) & 0x1fff; }
// Unsigned again, so a failure yields 1; shifting the signed value would yield -1.
constexpr ULONG HRESULT_SEVERITY(HRESULT hr) { return static_cast<ULONG>(hr) >> 31; }
// A Win32 error code as an HRESULT (0 stays S_OK; values already negative pass).
constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
  // Error 5 becomes 0x80070005, the same value as E_ACCESSDENIED. Because negative input passes
  // through, applying this to a failure HRESULT leaves it unchanged. Only the low 16 bits of a
  // positive code survive.
  return error <= 0 ? static_cast<HRESULT>(error)
                    : static_cast<HRESULT>((static_cast<ULONG>(error) & 0xffff) |
                                           (FACILITY_WIN32 << 16) | 0x80000000u);
}

namespace pellam::detail {
// The failure literals lie above the largest LONG, so the explicit cast keeps their bit pattern
// and makes them negative: 0x80004005 becomes -2147467259. FAILED depends on that sign.
constexpr HRESULT Hr(ULONG v) { return static_cast<HRESULT>(v); }
}  // namespace pellam::detail

inline constexpr HRESULT S_OK = 0;
// A success that differs from S_OK, so code that treats any non-zero result as failure would
// misread it.
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_UNEXPECTED = pellam::detail::Hr(0x8000FFFF);
inline constexpr HRESULT E_NOTIMPL = pellam::detail::Hr(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = pellam::detail::Hr(0x80004002);
inline constexpr HRESULT E_POINTER = pellam::detail::Hr(0x80004003);
inline constexpr HRESULT E_ABORT = pellam::detail::Hr(0x80004004);
inline constexpr HRESULT E_FAIL = pellam::detail::Hr(0x80004005);
// This and the next three are Win32 errors under facility 7, so HRESULT_FROM_WIN32 produces them
// directly: 14 gives E_OUTOFMEMORY and 87 gives E_INVALIDARG.
inline constexpr HRESULT E_ACCESSDENIED = pellam::detail::Hr(0x80070005);
inline constexpr HRESULT E_HANDLE = pellam::detail::Hr(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = pellam::detail::Hr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = pellam::detail::Hr(0x80070057);
inline constexpr HRESULT E_BOUNDS = pellam::detail::Hr(0x8000000B);

// From here to CO_E_OBJISREG the codes belong to FACILITY_ITF, despite their different prefixes.
// COM lets each interface define its own codes in that facility, so an equal number from another
// component can mean something else.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = pellam::detail::Hr(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = pellam::detail::Hr(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = pellam::detail::Hr(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = pellam::detail::Hr(0x80040151);
inline constexpr HRESULT REGDB_E_KEYMISSING = pellam::detail::Hr(0x80040152);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = pellam::detail::Hr(0x80040154);
inline constexpr HRESULT REGDB_E_IIDNOTREG = pellam::detail::Hr(0x80040155);
inline constexpr HRESULT SELFREG_E_TYPELIB = pellam::detail::Hr(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = pellam::detail::Hr(0x80040201);

inline constexpr HRESULT MK_E_UNAVAILABLE = pellam::detail::Hr(0x800401E3);
inline constexpr HRESULT MK_E_SYNTAX = pellam::detail::Hr(0x800401E4);
inline constexpr HRESULT CO_E_NOTINITIALIZED = pellam::detail::Hr(0x800401F0);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = pellam::detail::Hr(0x800401F1);
inline constexpr HRESULT CO_E_CLASSSTRING = pellam::detail::Hr(0x800401F3);
inline constexpr HRESULT CO_E_APPNOTFOUND = pellam::detail::Hr(0x800401F5);
inline constexpr HRESULT CO_E_DLLNOTFOUND = pellam::detail::Hr(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = pellam::detail::Hr(0x800401F9);
inline constexpr HRESULT CO_E_OBJNOTREG = pellam::detail::Hr(0x800401FB);
inline constexpr HRESULT CO_E_OBJISREG = pellam::detail::Hr(0x800401FC);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = pellam::detail::Hr(0x80080005);
inline constexpr HRESULT CO_E_SERVER_STOPPING = pellam::detail::Hr(0x80080008);
// Grouped with the CO_E codes, but its facility is RPC: HRESULT_FACILITY gives 1, not the 8 of the
// two lines above.
inline constexpr HRESULT RPC_E_CHANGED_MODE = pellam::detail::Hr(0x80010106);

// These report on the call or its connection, not on what the called member decided, so a caller
// can receive them from a member that does not return them itself.
inline constexpr HRESULT RPC_E_CALL_REJECTED = pellam::detail::Hr(0x80010001);
inline constexpr HRESULT RPC_E_CALL_CANCELED = pellam::detail::Hr(0x80010002);
inline constexpr HRESULT RPC_E_SERVER_DIED = pellam::detail::Hr(0x80010007);
inline constexpr HRESULT RPC_E_SERVER_DIED_DNE = pellam::detail::Hr(0x80010012);
inline constexpr HRESULT RPC_E_SERVERFAULT = pellam::detail::Hr(0x80010105);
inline constexpr HRESULT RPC_E_DISCONNECTED = pellam::detail::Hr(0x80010108);
inline constexpr HRESULT RPC_E_WRONG_THREAD = pellam::detail::Hr(0x8001010E);
inline constexpr HRESULT RPC_E_TIMEOUT = pellam::detail::Hr(0x8001011F);
inline constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = pellam::detail::Hr(0x8001010A);
inline constexpr HRESULT RPC_E_INVALID_DATA = pellam::detail::Hr(0x8001000F);
inline constexpr HRESULT RPC_E_UNEXPECTED = pellam::detail::Hr(0x8001FFFF);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = pellam::detail::Hr(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = pellam::detail::Hr(0x80020003);
// Also has a use as data: Automation marks an omitted optional argument with a VT_ERROR variant
// that holds this code.
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = pellam::detail::Hr(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = pellam::detail::Hr(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = pellam::detail::Hr(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = pellam::detail::Hr(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = pellam::detail::Hr(0x80020008);
// Says only that the called member raised an error; IDispatch::Invoke passes the details
// separately, in its EXCEPINFO argument.
inline constexpr HRESULT DISP_E_EXCEPTION = pellam::detail::Hr(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = pellam::detail::Hr(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = pellam::detail::Hr(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = pellam::detail::Hr(0x8002000C);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = pellam::detail::Hr(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = pellam::detail::Hr(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = pellam::detail::Hr(0x8002000F);
inline constexpr HRESULT DISP_E_BADCALLEE = pellam::detail::Hr(0x80020010);
inline constexpr HRESULT DISP_E_NOTACOLLECTION = pellam::detail::Hr(0x80020011);
inline constexpr HRESULT DISP_E_DIVBYZERO = pellam::detail::Hr(0x80020012);
// The type library codes share facility 2 with the DISP_E codes above and are told apart by their
// larger low words, such as 0x802B.
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = pellam::detail::Hr(0x8002802B);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = pellam::detail::Hr(0x8002801D);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = pellam::detail::Hr(0x80029C4A);

// Many low words here equal Win32 error numbers, but the facility is 3, so the values differ.
// HRESULT_FROM_WIN32(2) is 0x80070002 and does not compare equal to STG_E_FILENOTFOUND,
// 0x80030002.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = pellam::detail::Hr(0x80030001);
inline constexpr HRESULT STG_E_FILENOTFOUND = pellam::detail::Hr(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = pellam::detail::Hr(0x80030003);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = pellam::detail::Hr(0x80030004);
inline constexpr HRESULT STG_E_ACCESSDENIED = pellam::detail::Hr(0x80030005);
inline constexpr HRESULT STG_E_INVALIDHANDLE = pellam::detail::Hr(0x80030006);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = pellam::detail::Hr(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = pellam::detail::Hr(0x80030009);
inline constexpr HRESULT STG_E_NOMOREFILES = pellam::detail::Hr(0x80030012);
inline constexpr HRESULT STG_E_DISKISWRITEPROTECTED = pellam::detail::Hr(0x80030013);
inline constexpr HRESULT STG_E_SEEKERROR = pellam::detail::Hr(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = pellam::detail::Hr(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = pellam::detail::Hr(0x8003001E);
inline constexpr HRESULT STG_E_SHAREVIOLATION = pellam::detail::Hr(0x80030020);
inline constexpr HRESULT STG_E_LOCKVIOLATION = pellam::detail::Hr(0x80030021);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = pellam::detail::Hr(0x80030050);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = pellam::detail::Hr(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = pellam::detail::Hr(0x80030070);
inline constexpr HRESULT STG_E_PROPSETMISMATCHED = pellam::detail::Hr(0x800300F0);
inline constexpr HRESULT STG_E_ABNORMALAPIEXIT = pellam::detail::Hr(0x800300FA);
inline constexpr HRESULT STG_E_INVALIDHEADER = pellam::detail::Hr(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDNAME = pellam::detail::Hr(0x800300FC);
inline constexpr HRESULT STG_E_UNKNOWN = pellam::detail::Hr(0x800300FD);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = pellam::detail::Hr(0x800300FE);
inline constexpr HRESULT STG_E_INVALIDFLAG = pellam::detail::Hr(0x800300FF);
// Codes pass 0xff from here on, so the low byte alone does not identify them: for this one it is
// 0.
inline constexpr HRESULT STG_E_INUSE = pellam::detail::Hr(0x80030100);
inline constexpr HRESULT STG_E_NOTCURRENT = pellam::detail::Hr(0x80030101);
inline constexpr HRESULT STG_E_REVERTED = pellam::detail::Hr(0x80030102);
inline constexpr HRESULT STG_E_CANTSAVE = pellam::detail::Hr(0x80030103);
inline constexpr HRESULT STG_E_OLDFORMAT = pellam::detail::Hr(0x80030104);
inline constexpr HRESULT STG_E_OLDDLL = pellam::detail::Hr(0x80030105);
inline constexpr HRESULT STG_E_SHAREREQUIRED = pellam::detail::Hr(0x80030106);
inline constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = pellam::detail::Hr(0x80030107);
inline constexpr HRESULT STG_E_EXTANTMARSHALLINGS = pellam::detail::Hr(0x80030108);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = pellam::detail::Hr(0x80030109);
inline constexpr HRESULT STG_E_DOCFILETOOLARGE = pellam::detail::Hr(0x80030111);
// The one storage code here with the severity bit clear, so SUCCEEDED accepts it although its
// facility is 3 like the errors above.
inline constexpr HRESULT STG_S_CONVERTED = pellam::detail::Hr(0x00030200);
