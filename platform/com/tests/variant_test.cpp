/*
 * Checks how variants convert, copy and clear. Small builders make a Variant of each type, a table
 * drives the conversions, and Describe turns results into text so that different types can be
 * compared in one way. A conversion that fails must leave its target as it was. The later tests
 * follow ownership: copies duplicate strings, arrays and GUIDs and add references, moves transfer
 * them, and byref values own nothing. Reference counts and the number of live objects show whether
 * this balances.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/com/safearray.h"
#include "platform/testing/test_objects.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using testing::Counted;
using testing::RefCount;

// Builds types that have no constructor of their own. set fills the matching union field.
Variant Make(VARTYPE vt, auto set) {
  Variant v;
  set(*v);
  // Written last because a DECIMAL lies over the whole VARIANT, its reserved word on top of vt.
  // Setting the type first would leave it open to being overwritten.
  v->vt = vt;
  return v;
}
Variant I1(CHAR x) {
  return Make(VT_I1, [&](VARIANT& v) { v.cVal = x; });
}
Variant UI1(BYTE x) {
  return Make(VT_UI1, [&](VARIANT& v) { v.bVal = x; });
}
Variant I2(SHORT x) {
  return Make(VT_I2, [&](VARIANT& v) { v.iVal = x; });
}
Variant UI2(USHORT x) {
  return Make(VT_UI2, [&](VARIANT& v) { v.uiVal = x; });
}
Variant I4(LONG x) {
  return Variant(x);
}
Variant UI4(ULONG x) {
  return Make(VT_UI4, [&](VARIANT& v) { v.ulVal = x; });
}
Variant I8(LONGLONG x) {
  return Make(VT_I8, [&](VARIANT& v) { v.llVal = x; });
}
Variant UI8(ULONGLONG x) {
  return Make(VT_UI8, [&](VARIANT& v) { v.ullVal = x; });
}
Variant R4(float x) {
  return Make(VT_R4, [&](VARIANT& v) { v.fltVal = x; });
}
Variant R8(double x) {
  return Variant(x);
}
Variant Bool(bool x) {
  return Variant(x);
}
Variant Str(std::u16string_view s) {
  return Variant(s);
}
Variant Err(SCODE x) {
  return Make(VT_ERROR, [&](VARIANT& v) { v.scode = x; });
}
Variant Date(DATE x) {
  return Make(VT_DATE, [&](VARIANT& v) { v.date = x; });
}
// Takes the stored integer, which is the amount times 10000: 15000 means 1.5.
Variant Cy(LONGLONG scaled) {
  return Make(VT_CY, [&](VARIANT& v) { v.cyVal.int64 = scaled; });
}
// The value is the 96-bit integer hi:lo divided by ten to the power of scale, so Dec(12345, 3) is
// 12.345. The sign is kept apart from the digits.
Variant Dec(ULONGLONG lo, BYTE scale, bool negative = false, ULONG hi = 0) {
  return Make(VT_DECIMAL, [&](VARIANT& v) {
    v.decVal.Lo64 = lo;
    v.decVal.Hi32 = hi;
    v.decVal.scale = scale;
    v.decVal.sign = negative ? DECIMAL_NEG : 0;
  });
}
Variant Empty() {
  return Variant();
}
Variant Null() {
  return Make(VT_NULL, [](VARIANT&) {});
}

// Readable form of a value, for comparing and for failure messages.
std::string Describe(const VARIANT& v) {
  // Stays empty for types without a case below, so values of those types compare by vt alone.
  std::string value;
  switch (v.vt) {
    case VT_I1:
      value = std::to_string(v.cVal);
      break;
    case VT_UI1:
      value = std::to_string(v.bVal);
      break;
    case VT_I2:
      value = std::to_string(v.iVal);
      break;
    case VT_UI2:
      value = std::to_string(v.uiVal);
      break;
    case VT_I4:
    case VT_INT:
      value = std::to_string(v.lVal);
      break;
    case VT_UI4:
    case VT_UINT:
      value = std::to_string(v.ulVal);
      break;
    case VT_I8:
      value = std::to_string(v.llVal);
      break;
    case VT_UI8:
      value = std::to_string(v.ullVal);
      break;
    case VT_R4:
      // Prints six decimals, so smaller differences between floats do not show.
      value = std::to_string(v.fltVal);
      break;
    case VT_R8:
    // A DATE is stored as a double in the same place, so one branch reads both. 17 digits are
    // enough to tell any two doubles apart.
    case VT_DATE: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", v.dblVal);
      value = buf;
      break;
    }
    case VT_BOOL:
      // Prints the raw value, so a true stored as 1 instead of -1 would be noticed.
      value = std::to_string(v.boolVal);
      break;
    case VT_ERROR:
      value = std::to_string(v.scode);
      break;
    case VT_CY:
      value = std::to_string(v.cyVal.int64);
      break;
    case VT_DECIMAL:
      // Shows digits and scale separately, so 15e-1 and 1500e-3 differ although both are 1.5. The
      // tests thereby check the exact form of the result too.
      value = std::to_string(v.decVal.Hi32) + ":" + std::to_string(v.decVal.Lo64) + "e-" +
              std::to_string(v.decVal.scale) + (v.decVal.sign ? " neg" : "");
      break;
    case VT_BSTR:
      value = "\"" + ToUtf8(BstrView(v.bstrVal)) + "\"";
      break;
    default:
      break;
  }
  // The type is part of the text: 7 as VT_I4 and 7 as VT_INT are not equal.
  return "vt " + std::to_string(v.vt) + " " + value;
}

// One conversion. expected stays empty in rows that fail, and flags is last so that most rows can
// leave it out.
struct Case {
  const char* name;
  Variant from;
  VARTYPE to;
  HRESULT hr;
  Variant expected;  // compared when hr succeeds
  USHORT flags = 0;
};

TEST(VariantChangeTypeTest, CoercesByTheUsualRules) {
  // Currency keeps four decimals: "12.34567" is 123456.7 ten-thousandths and is stored as 123457.
  // Dates count days from 30 December 1899 with the time as the fraction. In a negative date the
  // fraction still counts forward from midnight: -1.25 is the day before, 29 December, at 6:00 AM,
  // not 6:00 PM on the 28th. A date of zero days prints only its time. A double becomes text with
  // at most 15 significant digits, which is why 0.1 prints as "0.1".
  const Case cases[] = {
      // Integers between themselves, with range checks.
      {"i4 to i2", I4(-300), VT_I2, S_OK, I2(-300)},
      {"i4 to ui1 overflow", I4(256), VT_UI1, DISP_E_OVERFLOW, {}},
      {"negative to ui4", I4(-1), VT_UI4, DISP_E_OVERFLOW, {}},
      {"ui4 max to i4", UI4(0xFFFFFFFF), VT_I4, DISP_E_OVERFLOW, {}},
      {"ui4 max to i8", UI4(0xFFFFFFFF), VT_I8, S_OK, I8(0xFFFFFFFFll)},
      {"ui8 max to i8", UI8(~0ull), VT_I8, DISP_E_OVERFLOW, {}},
      {"i1 to ui2", I1(-5), VT_UI2, DISP_E_OVERFLOW, {}},
      {"ui2 to i2", UI2(40000), VT_I2, DISP_E_OVERFLOW, {}},
      {"i4 to int", I4(7), VT_INT, S_OK, Make(VT_INT, [](VARIANT& v) { v.intVal = 7; })},
      // Reals to integers round half to even.
      {"2.5 to i4", R8(2.5), VT_I4, S_OK, I4(2)},
      {"3.5 to i4", R8(3.5), VT_I4, S_OK, I4(4)},
      {"-2.5 to i4", R8(-2.5), VT_I4, S_OK, I4(-2)},
      {"2.6 to i2", R8(2.6), VT_I2, S_OK, I2(3)},
      {"127.5 to i1", R8(127.5), VT_I1, DISP_E_OVERFLOW, {}},
      {"126.5 to i1", R8(126.5), VT_I1, S_OK, I1(126)},
      {"1e10 to i4", R8(1e10), VT_I4, DISP_E_OVERFLOW, {}},
      {"nan to i4", R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, {}},
      {"r8 to r4 overflow", R8(1e39), VT_R4, DISP_E_OVERFLOW, {}},
      {"r4 to r8", R4(0.5f), VT_R8, S_OK, R8(0.5)},
      // BOOL: true is -1; unsigned targets take its bit pattern.
      {"true to i4", Bool(true), VT_I4, S_OK, I4(-1)},
      {"true to ui1", Bool(true), VT_UI1, S_OK, UI1(255)},
      {"true to ui4", Bool(true), VT_UI4, S_OK, UI4(0xFFFFFFFF)},
      {"true to r8", Bool(true), VT_R8, S_OK, R8(-1)},
      {"0.1 to bool", R8(0.1), VT_BOOL, S_OK, Bool(true)},
      {"0 to bool", I4(0), VT_BOOL, S_OK, Bool(false)},
      // BOOL and text.
      {"true to text", Bool(true), VT_BSTR, S_OK, Str(u"-1")},
      {"false to text", Bool(false), VT_BSTR, S_OK, Str(u"0")},
      {"true to alpha text", Bool(true), VT_BSTR, S_OK, Str(u"True"), VARIANT_ALPHABOOL},
      {"false to alpha text", Bool(false), VT_BSTR, S_OK, Str(u"False"), VARIANT_ALPHABOOL},
      {"True text", Str(u" true "), VT_BOOL, S_OK, Bool(true)},
      {"FALSE text", Str(u"FALSE"), VT_BOOL, S_OK, Bool(false)},
      {"numeric text to bool", Str(u"-3"), VT_BOOL, S_OK, Bool(true)},
      {"yes to bool", Str(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
      // Numbers to text in the invariant format.
      {"i4 text", I4(-42), VT_BSTR, S_OK, Str(u"-42")},
      {"ui8 text", UI8(18446744073709551615ull), VT_BSTR, S_OK, Str(u"18446744073709551615")},
      {"r8 text", R8(1.5), VT_BSTR, S_OK, Str(u"1.5")},
      {"r8 tenth", R8(0.1), VT_BSTR, S_OK, Str(u"0.1")},
      {"r8 third", R8(1.0 / 3), VT_BSTR, S_OK, Str(u"0.333333333333333")},
      {"r8 large", R8(1e20), VT_BSTR, S_OK, Str(u"1E+20")},
      {"r8 small", R8(1.5e-5), VT_BSTR, S_OK, Str(u"1.5E-05")},
      {"r8 15 digits", R8(123456789012345.0), VT_BSTR, S_OK, Str(u"123456789012345")},
      {"r8 negative zero", R8(-0.0), VT_BSTR, S_OK, Str(u"0")},
      {"r4 text", R4(0.1f), VT_BSTR, S_OK, Str(u"0.1")},
      {"cy text", Cy(15000), VT_BSTR, S_OK, Str(u"1.5")},
      {"cy whole text", Cy(-20000), VT_BSTR, S_OK, Str(u"-2")},
      {"decimal text", Dec(12345, 3), VT_BSTR, S_OK, Str(u"12.345")},
      {"decimal small text", Dec(5, 4, true), VT_BSTR, S_OK, Str(u"-0.0005")},
      {"decimal trailing zeros", Dec(1500, 3), VT_BSTR, S_OK, Str(u"1.5")},
      {"empty to text", Empty(), VT_BSTR, S_OK, Str(u"")},
      // Text to numbers.
      {"text to i4", Str(u"  123 "), VT_I4, S_OK, I4(123)},
      {"thousands", Str(u"1,234,567"), VT_I4, S_OK, I4(1234567)},
      {"signed exponent", Str(u"-1.5e2"), VT_I2, S_OK, I2(-150)},
      {"text rounds half even", Str(u"2.5"), VT_I4, S_OK, I4(2)},
      {"text rounds up", Str(u"2.5000001"), VT_I4, S_OK, I4(3)},
      {"hex text", Str(u"&HFF"), VT_I4, S_OK, I4(255)},
      {"text overflow", Str(u"2147483648"), VT_I4, DISP_E_OVERFLOW, {}},
      {"text min i4", Str(u"-2147483648"), VT_I4, S_OK, I4(INT32_MIN)},
      {"huge text to r8", Str(u"1e400"), VT_R8, DISP_E_OVERFLOW, {}},
      {"text to r8", Str(u"0.1"), VT_R8, S_OK, R8(0.1)},
      {"text to cy", Str(u"12.34567"), VT_CY, S_OK, Cy(123457)},
      {"text to decimal", Str(u"-79228162514264337593543950335"), VT_DECIMAL, S_OK,
       Dec(~0ull, 0, true, 0xFFFFFFFF)},
      {"decimal overflow", Str(u"79228162514264337593543950336"), VT_DECIMAL, DISP_E_OVERFLOW, {}},
      {"bad text", Str(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"empty text", Str(u""), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"lone sign", Str(u"-"), VT_R8, DISP_E_TYPEMISMATCH, {}},
      {"non-ascii digits", Str(u"\uFF11"), VT_I4, DISP_E_TYPEMISMATCH, {}},
      // Currency and decimal.
      {"r8 to cy", R8(1.23456), VT_CY, S_OK, Cy(12346)},
      {"cy to i4 half even", Cy(25000), VT_I4, S_OK, I4(2)},
      {"cy to r8", Cy(15000), VT_R8, S_OK, R8(1.5)},
      {"i8 max to cy", I8(INT64_MAX), VT_CY, DISP_E_OVERFLOW, {}},
      {"r8 to decimal", R8(0.1), VT_DECIMAL, S_OK, Dec(1, 1)},
      {"decimal to i4", Dec(35, 1), VT_I4, S_OK, I4(4)},
      {"decimal to cy", Dec(123456789, 6), VT_CY, S_OK, Cy(1234568)},
      {"i4 to decimal", I4(-7), VT_DECIMAL, S_OK, Dec(7, 0, true)},
      // Dates.
      {"date text", Date(46373.0), VT_BSTR, S_OK, Str(u"12/17/2026")},
      {"date time text", Date(46373.0 + 15.0 / 24 + 4.0 / 1440 + 5.0 / 86400), VT_BSTR, S_OK,
       Str(u"12/17/2026 3:04:05 PM")},
      {"time only text", Date(0.5), VT_BSTR, S_OK, Str(u"12:00:00 PM")},
      {"zero date text", Date(0), VT_BSTR, S_OK, Str(u"12:00:00 AM")},
      {"negative date text", Date(-1.25), VT_BSTR, S_OK, Str(u"12/29/1899 6:00:00 AM")},
      {"text to date", Str(u"12/17/2026 3:04:05 PM"), VT_DATE, S_OK,
       Date(46373.0 + (15 * 3600 + 4 * 60 + 5) / 86400.0)},
      {"iso text to date", Str(u"2000-02-29"), VT_DATE, S_OK, Date(36585.0)},
      {"bad day", Str(u"2001-02-29"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"bad hour", Str(u"25:00"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"date to r8", Date(2.5), VT_R8, S_OK, R8(2.5)},
      {"r8 beyond dates", R8(3e6), VT_DATE, DISP_E_OVERFLOW, {}},
      // EMPTY, NULL and ERROR.
      {"empty to i4", Empty(), VT_I4, S_OK, I4(0)},
      {"empty to bool", Empty(), VT_BOOL, S_OK, Bool(false)},
      {"null to i4", Null(), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"null to text", Null(), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
      {"i4 to null", I4(1), VT_NULL, DISP_E_TYPEMISMATCH, {}},
      {"anything to empty", Str(u"x"), VT_EMPTY, S_OK, Empty()},
      {"error to i4", Err(E_FAIL), VT_I4, S_OK, I4(E_FAIL)},
      {"i4 to error", I4(E_FAIL), VT_ERROR, S_OK, Err(E_FAIL)},
      {"error to text", Err(E_FAIL), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
      {"text to error", Str(u"1"), VT_ERROR, DISP_E_TYPEMISMATCH, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh, empty target for each row, so the check for an unchanged target after a failure has
    // a known starting value.
    Variant out;
    HRESULT hr = VariantChangeType(out.get(), c.from.get(), c.flags, c.to);
    EXPECT_EQ(hr, c.hr) << std::hex << hr;
    // Values are compared only if success was both expected and reached; otherwise the check above
    // has already failed and a second message would not help.
    if (SUCCEEDED(c.hr) && SUCCEEDED(hr)) {
      EXPECT_EQ(Describe(*out), Describe(*c.expected));
    }
    // Looks at the actual result, so an unexpected failure is held to the same rule.
    if (FAILED(hr)) {
      EXPECT_EQ(out.vt(), VT_EMPTY) << "a failure leaves the target unchanged";
    }
  }
}

TEST(VariantChangeTypeTest, ConvertsInPlaceAndFollowsByref) {
  Variant v = Str(u"17");
  // Source and target are the same Variant. The text has to be read before it is freed and
  // replaced by the number.
  ASSERT_EQ(v.ChangeType(VT_UI1), S_OK);
  EXPECT_EQ(v.vt(), VT_UI1);
  EXPECT_EQ(v->bVal, 17);
  EXPECT_EQ(v.ChangeType(VT_DISPATCH), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(v.vt(), VT_UI1) << "unchanged after a failure";

  LONG target = 99;
  VARIANT ref;
  VariantInit(&ref);
  // The reference is followed to target, and the number found there is converted. ref owns nothing
  // and needs no clearing.
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &target;
  Variant text;
  ASSERT_EQ(VariantChangeType(text.get(), &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(text->bstrVal), u"99");
}

// The inner block ends the life of every reference before the live objects are counted.
TEST(VariantChangeTypeTest, ObjectsConvertBetweenInterfacesOnly) {
  {
    ComPtr<Counted> object = MakeComObject<Counted>();
    ComPtr<IUnknown> unknown(object->Identity());
    Variant v(unknown.Get());
    Variant as_dispatch;
    ASSERT_EQ(VariantChangeType(as_dispatch.get(), v.get(), 0, VT_DISPATCH), S_OK);
    EXPECT_NE(as_dispatch->pdispVal, nullptr);
    // object, unknown, v and as_dispatch each hold one.
    EXPECT_EQ(RefCount(object->Identity()), 4u);
    // Counted's Invoke fails, so it has no default value to convert.
    Variant number;
    // To turn an object into a number, its default property is read through Invoke. When that
    // fails the result is a type mismatch, not the error from Invoke.
    EXPECT_EQ(VariantChangeType(number.get(), as_dispatch.get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
    // With this flag the default property is not even asked for, and the outcome is the same.
    EXPECT_EQ(VariantChangeType(number.get(), v.get(), VARIANT_NOVALUEPROP, VT_I4),
              DISP_E_TYPEMISMATCH);
  }
  EXPECT_EQ(testing::live_objects, 0);
}

TEST(VariantTest, CopyAndClearBalanceReferences) {
  ComPtr<Counted> object = MakeComObject<Counted>();
  {
    // The cast names the branch through which IDispatch is reached. The Variant adds its own
    // reference to the one held by object.
    Variant a(static_cast<IDispatch*>(static_cast<testing::ISecond*>(object.Get())));
    EXPECT_EQ(RefCount(object->Identity()), 2u);
    Variant b = a;
    EXPECT_EQ(RefCount(object->Identity()), 3u);
    // Assigning over b releases the object it held.
    b = Variant(u"text");
    EXPECT_EQ(RefCount(object->Identity()), 2u);
    // A move hands over the reference without adding one. The source is left empty, so its
    // destructor releases nothing.
    Variant moved = std::move(a);
    EXPECT_EQ(a.vt(), VT_EMPTY);
    EXPECT_EQ(RefCount(object->Identity()), 2u);
  }
  EXPECT_EQ(RefCount(object->Identity()), 1u);
}

TEST(VariantTest, CopyDuplicatesStringsArraysAndGuids) {
  Variant text(u"abc");
  Variant copy = text;
  // Two Variants sharing one BSTR would both free it.
  EXPECT_NE(copy->bstrVal, text->bstrVal);
  EXPECT_EQ(BstrView(copy->bstrVal), u"abc");

  Variant array;
  array->parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  array->vt = VT_ARRAY | VT_BSTR;
  LONG index = 1;
  ASSERT_EQ(SafeArrayPutElement(array->parray, &index, text->bstrVal), S_OK);
  // The copy is deep: the array is new, and so is each string inside it.
  Variant array_copy = array;
  ASSERT_NE(array_copy->parray, array->parray);
  BSTR element = nullptr;
  ASSERT_EQ(SafeArrayGetElement(array_copy->parray, &index, &element), S_OK);
  EXPECT_EQ(BstrView(element), u"abc");
  // Reading an element gives the caller a string of its own to free.
  SysFreeString(element);

  Variant guid;
  // Ownership of the GUID passes to the Variant once the type below is set.
  guid->puuid = new GUID(IID_IDispatch);
  guid->vt = VT_CLSID;
  Variant guid_copy = guid;
  EXPECT_NE(guid_copy->puuid, guid->puuid);
  EXPECT_EQ(*guid_copy->puuid, IID_IDispatch);

  // A null GUID (as a peer may send) copies as null.
  Variant null_guid;
  // Only the type is set; the pointer keeps the null that a new Variant starts with. Copying must
  // test for it before reading the GUID.
  null_guid->vt = VT_CLSID;
  Variant null_copy = null_guid;
  EXPECT_EQ(null_copy->vt, VT_CLSID);
  EXPECT_EQ(null_copy->puuid, nullptr);
}

TEST(VariantTest, CopyIndDereferencesAndClearRefusesBadTypes) {
  BSTR s = SysAllocString(u"by ref");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BSTR | VT_BYREF;
  ref.pbstrVal = &s;
  Variant plain;
  // Unlike a plain copy, this follows the reference and duplicates the string, so plain no longer
  // depends on s.
  ASSERT_EQ(VariantCopyInd(plain.get(), &ref), S_OK);
  EXPECT_EQ(plain.vt(), VT_BSTR);
  EXPECT_NE(plain->bstrVal, s);
  EXPECT_EQ(BstrView(plain->bstrVal), u"by ref");
  // Only the reference is dropped. s is still valid, and the test frees it.
  EXPECT_EQ(VariantClear(&ref), S_OK) << "a reference owns nothing";
  SysFreeString(s);

  VARIANT bad;
  VariantInit(&bad);
  // Not a type that a VARIANT can have. Clearing and copying must refuse it, since they cannot
  // know what the union holds or how to free it.
  bad.vt = 0x7ff;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  Variant target;
  EXPECT_EQ(VariantCopy(target.get(), &bad), DISP_E_BADVARTYPE);
}

}  // namespace
}  // namespace pellam
