/*
 * Creates safe arrays and checks their shape, indexing, locking and ownership. Elements go in and
 * out one at a time by index, or all at once through a data lock. While a lock is held the array
 * cannot be destroyed, so locks and unlocks have to balance. Putting, getting or copying an
 * element makes a copy that its holder must free, which the tests follow through reference counts.
 * Most arrays sit in the owning SafeArray wrapper.
 */
#include "platform/com/safearray.h"

#include <gtest/gtest.h>

#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

using testing::Counted;
using testing::RefCount;

TEST(SafeArrayTest, ReportsShapeAndType) {
  struct Case {
    VARTYPE vt;
    UINT size;
  };
  // A BOOL takes 2 bytes because VARIANT_BOOL is a 16-bit type. Strings and interfaces are stored
  // as pointers.
  const Case cases[] = {{VT_UI1, 1},
                        {VT_I2, 2},
                        {VT_BOOL, 2},
                        {VT_I4, 4},
                        {VT_UI4, 4},
                        {VT_R8, 8},
                        {VT_CY, 8},
                        {VT_BSTR, sizeof(BSTR)},
                        {VT_VARIANT, sizeof(VARIANT)},
                        {VT_DISPATCH, sizeof(void*)},
                        {VT_DECIMAL, sizeof(DECIMAL)}};
  for (const Case& c : cases) {
    // A negative lower bound is allowed and affects neither type nor element size.
    SafeArray a(SafeArrayCreateVector(c.vt, -2, 5));
    ASSERT_TRUE(a) << c.vt;
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(a.Get(), &vt), S_OK);
    EXPECT_EQ(vt, c.vt);
    EXPECT_EQ(SafeArrayGetElemsize(a.Get()), c.size) << c.vt;
    EXPECT_EQ(SafeArrayGetDim(a.Get()), 1u);
  }
  // EMPTY and NULL describe a missing value and cannot be element types. An array without
  // dimensions is refused as well.
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, nullptr), nullptr);
  // Two elements starting at 2147483647 would end at 2147483648, which no LONG index can reach.
  EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, INT32_MAX, 2), nullptr) << "upper bound past LONG";
  SafeArray empty(SafeArrayCreateVector(VT_I4, 0, 0));
  ASSERT_TRUE(empty);
  LONG ub = 0;
  EXPECT_EQ(SafeArrayGetUBound(empty.Get(), 1, &ub), S_OK);
  // The upper bound is lower + count - 1, so an empty array from 0 ends at -1. Loops from lower to
  // upper then run zero times.
  EXPECT_EQ(ub, -1);
}

TEST(SafeArrayTest, BoundsAndIndexingOfSeveralDimensions) {
  // Two dimensions: rows 1..2, columns 10..12.
  SAFEARRAYBOUND bounds[] = {{2, 1}, {3, 10}};
  // Each bound gives the count first and the lower bound second, so {3, 10} means columns 10 to
  // 12.
  SafeArray a(SafeArrayCreate(VT_I4, 2, bounds));
  ASSERT_TRUE(a);
  struct BoundCase {
    UINT dim;
    HRESULT hr;
    LONG lower, upper;
  };
  // Dimensions are numbered from 1, so 0 is as wrong as 3.
  const BoundCase bound_cases[] = {
      {1, S_OK, 1, 2}, {2, S_OK, 10, 12}, {0, DISP_E_BADINDEX, 0, 0}, {3, DISP_E_BADINDEX, 0, 0}};
  for (const BoundCase& c : bound_cases) {
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(a.Get(), c.dim, &lower), c.hr) << c.dim;
    EXPECT_EQ(SafeArrayGetUBound(a.Get(), c.dim, &upper), c.hr) << c.dim;
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(lower, c.lower);
      EXPECT_EQ(upper, c.upper);
    }
  }
  for (LONG row = 1; row <= 2; ++row) {
    for (LONG col = 10; col <= 12; ++col) {
      LONG at[] = {row, col};
      // Makes every value name its place: row 2, column 10 holds 210.
      LONG value = row * 100 + col;
      ASSERT_EQ(SafeArrayPutElement(a.Get(), at, &value), S_OK);
    }
  }
  {
    // The rightmost index varies fastest in memory.
    SafeArrayDataLock lock(a.Get());
    ASSERT_EQ(lock.hr(), S_OK);
    auto data = lock.Elements<LONG>();
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(data[0], 110);
    EXPECT_EQ(data[1], 111);
    // Three columns of row 1 come first, so index 3 is the start of row 2.
    EXPECT_EQ(data[3], 210);
  }
  // Each pair is wrong by one in a single dimension, just below or just above its range.
  const LONG bad_indices[][2] = {{0, 10}, {3, 10}, {1, 9}, {1, 13}};
  for (const auto& at : bad_indices) {
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetElement(a.Get(), at, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(a.Get(), at, &value), DISP_E_BADINDEX);
  }
}

TEST(SafeArrayTest, LockedArraysCannotBeDestroyed) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 4);
  void* data = nullptr;
  // Access to the data takes a lock of its own, so together with the next call the count is 2.
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  ASSERT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(a->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnlock(a), S_OK);
  // One lock is still held, and one is enough to keep the array.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  // The count is already 0. The call fails and must not push it below zero, or the destroy that
  // follows would fail.
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED) << "more unlocks than locks";
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);

  // A lock on no array reports the failure through hr(). Asking it for elements is a programming
  // error and throws.
  SafeArrayDataLock no_array(nullptr);
  EXPECT_EQ(no_array.hr(), E_INVALIDARG);
  EXPECT_THROW(no_array.Elements<BYTE>(), std::logic_error);
  SafeArray b(SafeArrayCreateVector(VT_I4, 0, 1));
  SafeArrayDataLock wrong_type(b.Get());
  // Elements are only given out as the type the array holds; LONG data viewed as BYTE would have
  // the wrong length.
  EXPECT_THROW(wrong_type.Elements<BYTE>(), std::logic_error);
}

TEST(SafeArrayTest, ElementsOwnStringsVariantsAndReferences) {
  ComPtr<Counted> object = MakeComObject<Counted>();
  IUnknown* unknown = object->Identity();
  {
    SafeArray strings = SafeArray::Vector(VT_BSTR, 2);
    SafeArray variants = SafeArray::Vector(VT_VARIANT, 2);
    SafeArray objects = SafeArray::Vector(VT_UNKNOWN, 2);
    LONG i = 0;
    Bstr text(u"one");
    // Strings and interface pointers are passed as they are, other types by address. The array
    // stores its own copy.
    ASSERT_EQ(SafeArrayPutElement(strings.Get(), &i, text.Get()), S_OK);
    Variant holder(unknown);
    ASSERT_EQ(SafeArrayPutElement(variants.Get(), &i, holder.get()), S_OK);
    ASSERT_EQ(SafeArrayPutElement(objects.Get(), &i, unknown), S_OK);
    // The new reference is added and the old one released, so the count does not change.
    ASSERT_EQ(SafeArrayPutElement(objects.Get(), &i, unknown), S_OK) << "replacing releases";
    // object, holder, the element in variants and the element in objects.
    EXPECT_EQ(RefCount(unknown), 4u);

    Bstr got;
    ASSERT_EQ(SafeArrayGetElement(strings.Get(), &i, got.Receive()), S_OK);
    EXPECT_EQ(got.view(), u"one");
    Variant got_variant;
    ASSERT_EQ(SafeArrayGetElement(variants.Get(), &i, got_variant.Receive()), S_OK);
    EXPECT_EQ(got_variant->punkVal, unknown);
    // The element read out holds one more reference.
    EXPECT_EQ(RefCount(unknown), 5u);

    SafeArray copy;
    ASSERT_EQ(SafeArrayCopy(objects.Get(), copy.Receive()), S_OK);
    // The first copy added a reference; receiving the second frees that array and adds one for its
    // own element, so the total is 6 and not 7.
    ASSERT_EQ(SafeArrayCopy(variants.Get(), copy.Receive()), S_OK);
    EXPECT_EQ(RefCount(unknown), 6u);
    LONG one = 1;
    Variant untouched;
    ASSERT_EQ(SafeArrayGetElement(copy.Get(), &one, untouched.Receive()), S_OK);
    EXPECT_EQ(untouched.vt(), VT_EMPTY) << "elements start empty";
  }
  // Leaving the block freed the arrays and variants; only object is left.
  EXPECT_EQ(RefCount(unknown), 1u);
}

TEST(SafeArrayTest, VariantHoldsArrayOfEachKind) {
  const VARTYPE kinds[] = {VT_I4, VT_UI4, VT_BSTR, VT_VARIANT, VT_UI1};
  for (VARTYPE vt : kinds) {
    Variant v;
    // The Variant takes over the array and destroys it when it is cleared.
    v->parray = SafeArrayCreateVector(vt, 0, 3);
    v->vt = VT_ARRAY | vt;
    // Copying the Variant duplicates the whole array, so both can be cleared.
    Variant copy = v;
    VARTYPE got = 0;
    ASSERT_EQ(SafeArrayGetVartype(copy->parray, &got), S_OK);
    EXPECT_EQ(got, vt);
    Variant converted;
    // Arrays are not converted element by element, even where each element could be.
    EXPECT_EQ(VariantChangeType(converted.get(), v.get(), 0, VT_ARRAY | VT_I2), DISP_E_TYPEMISMATCH)
        << vt;
  }
}

}  // namespace
}  // namespace pellam
