/*
 * Checks helpers that turn failed COM conditions into HresultException or an empty holder. The
 * array cases build variants by hand and compare the converted strings or the raised code; the
 * interface cases query a counted object and then verify that the references balance.
 */
#include <gtest/gtest.h>

#include "platform/com/com_guard.h"
#include "platform/com/com_qi_helper.h"
#include "platform/com/error_info.h"
#include "platform/com/require_interface.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

using testing::Counted;
using testing::IFirst;
using testing::ISecond;

// S_OK means that nothing was thrown; exceptions of other types pass through and fail the test.
HRESULT RaisedBy(auto&& body) {
  try {
    body();
  } catch (const HresultException& e) {
    return e.hr();
  }
  return S_OK;
}

// Elements start zeroed, so an unfilled BSTR array holds null strings.
Variant ArrayOf(VARTYPE vt, ULONG count) {
  Variant v;
  v->vt = VT_ARRAY | vt;
  v->parray = SafeArrayCreateVector(vt, 0, count);
  return v;
}

TEST(ComHelpersTest, VariantToWStringVector) {
  EXPECT_TRUE(VariantToWStringVector(*Variant()).empty());

  Variant bstrs = ArrayOf(VT_BSTR, 2);
  LONG i = 0;
  Bstr a(u"a");
  SafeArrayPutElement(bstrs->parray, &i, a.Get());
  // Element 1 was never stored: its null BSTR converts to an empty string and is not skipped.
  EXPECT_EQ(VariantToWStringVector(*bstrs), (std::vector<std::u16string>{u"a", u""}));

  Variant variants = ArrayOf(VT_VARIANT, 1);
  Variant text(u"x");
  SafeArrayPutElement(variants->parray, &i, text.get());
  EXPECT_EQ(VariantToWStringVector(*variants), std::vector<std::u16string>{u"x"});
  Variant number(LONG{5});
  // Overwrites slot 0. The number is refused, not converted to text.
  SafeArrayPutElement(variants->parray, &i, number.get());
  EXPECT_EQ(RaisedBy([&] { VariantToWStringVector(*variants); }), DISP_E_BADVARTYPE);

  EXPECT_EQ(RaisedBy([&] { VariantToWStringVector(*ArrayOf(VT_I4, 1)); }), DISP_E_BADVARTYPE);
  EXPECT_EQ(RaisedBy([&] { VariantToWStringVector(*Variant(u"not an array")); }), E_INVALIDARG);
  Variant null_array;
  null_array->vt = VT_ARRAY | VT_BSTR;
  EXPECT_EQ(RaisedBy([&] { VariantToWStringVector(*null_array); }), E_INVALIDARG);
  // Two dimensions of one element each: the element type is acceptable, so the shape alone causes
  // the refusal.
  SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
  Variant two_dims;
  two_dims->vt = VT_ARRAY | VT_BSTR;
  two_dims->parray = SafeArrayCreate(VT_BSTR, 2, bounds);
  EXPECT_EQ(RaisedBy([&] { VariantToWStringVector(*two_dims); }), E_INVALIDARG);
}

TEST(ComHelpersTest, RequireInterfaceAndQiHelper) {
  EXPECT_EQ(RaisedBy([] { RequireInterface(ComPtr<IDispatch>()); }), E_NOINTERFACE);
  auto object = MakeComObject<Counted>();
  {
    // Starts from the ISecond face, so IFirst has to be obtained by a query.
    ComQIHelper<IFirst> held(static_cast<ISecond*>(object.Get()));
    ASSERT_TRUE(held);
    ComPtr<IFirst> copy = RequireInterface(ComPtr(held.get()));
    EXPECT_EQ(copy.Get(), static_cast<IFirst*>(object.Get()));
    // A failed query leaves the holder false but keeps the dispatch pointer it was given.
    ComQIHelper<ISupportErrorInfo> refused(held.dispatch());
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.dispatch(), nullptr);
  }
  // Both helpers released both their references.
  EXPECT_EQ(testing::RefCount(object->Identity()), 1u);
  ComQIHelper<IFirst> empty(nullptr);
  EXPECT_FALSE(empty);
}

}  // namespace
}  // namespace pellam
