/*
 * Checks that a variant written by WriteVariant and read back by ReadVariant keeps its type, exact
 * bits, array bounds and object references, and that malformed bytes raise WireError. Well-formed
 * values go through RoundTrip, which writes and reads with one marshaler, and are then compared by
 * ExpectSame or by direct checks on the copy. The malformed payloads are byte lists given straight
 * to ReadVariant, without a writer.
 */
#include "platform/com/transport/variant_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"

namespace pellam {
namespace {

// Marshals interface pointers by keeping them in a table, as the transport
// keeps exported objects; enough to check that references survive the trip.
class TableMarshaler : public InterfaceMarshaler {
 public:
  // The index is taken from the size before the object is added, so the first object gets 0. A
  // null pointer takes a slot too, which is how it comes back as null without a mark of its own.
  void MarshalInterface(WireWriter& out, IUnknown* object, REFIID iid) override {
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(objects_.size()));
    out.PutGuid(iid);
    objects_.emplace_back(object);
  }
  // Reads the fields in the order MarshalInterface wrote them, and checks the index before using
  // it. QueryInterface adds a reference that passes to the caller.
  void* UnmarshalInterface(WireReader& in, REFIID iid) override {
    auto index = in.Get<std::uint32_t>();
    EXPECT_EQ(in.GetGuid(), iid);
    if (index >= objects_.size()) throw WireError("no such object");
    if (!objects_[index]) return nullptr;
    void* out = nullptr;
    objects_[index]->QueryInterface(iid, &out);
    return out;
  }

 private:
  std::vector<ComPtr<IUnknown>> objects_;
};

class Thing : public ComObject<Thing, IUnknown> {};

Variant RoundTrip(const VARIANT& in) {
  // One marshaler serves both directions, since an index in the bytes means something only in the
  // table that gave it out.
  TableMarshaler marshaler;
  WireWriter out;
  WriteVariant(out, in, marshaler);
  WireReader reader(out.bytes());
  Variant back;
  ReadVariant(reader, back.Receive(), marshaler);
  EXPECT_EQ(reader.remaining(), 0u);
  return back;
}

// Compares type and exact bits (NaN payloads, negative zero, BSTR bytes).
void ExpectSame(const VARIANT& a, const VARIANT& b) {
  ASSERT_EQ(a.vt, b.vt);
  if (a.vt == VT_BSTR) {
    // A null BSTR and an empty one both have length 0, so nullness is compared by itself.
    ASSERT_EQ(a.bstrVal == nullptr, b.bstrVal == nullptr);
    ASSERT_EQ(SysStringByteLen(a.bstrVal), SysStringByteLen(b.bstrVal));
    if (a.bstrVal) EXPECT_EQ(std::memcmp(a.bstrVal, b.bstrVal, SysStringByteLen(a.bstrVal)), 0);
  } else if (a.vt == VT_DECIMAL) {
    EXPECT_EQ(std::memcmp(&a.decVal, &b.decVal, sizeof(DECIMAL)), 0);
  } else if (a.vt != VT_EMPTY && a.vt != VT_NULL) {
    // Reads all eight bytes of the value, so for narrower types the unused bytes must be zero on
    // both sides.
    EXPECT_EQ(a.ullVal, b.ullVal) << "vt " << a.vt;
  }
}

TEST(VariantCodecTest, EveryScalarTypeKeepsItsExactValue) {
  std::vector<Variant> cases;
  auto add = [&](VARTYPE vt, auto setter) {
    Variant v;
    VARIANT* p = v.Receive();
    p->ullVal = 0;
    setter(*p);
    p->vt = vt;
    cases.push_back(std::move(v));
  };
  add(VT_EMPTY, [](VARIANT&) {});
  add(VT_NULL, [](VARIANT&) {});
  add(VT_I1, [](VARIANT& v) { v.cVal = -128; });
  add(VT_UI1, [](VARIANT& v) { v.bVal = 255; });
  add(VT_I2, [](VARIANT& v) { v.iVal = -32768; });
  add(VT_UI2, [](VARIANT& v) { v.uiVal = 65535; });
  add(VT_I4, [](VARIANT& v) { v.lVal = std::numeric_limits<LONG>::min(); });
  add(VT_UI4, [](VARIANT& v) { v.ulVal = 0xFFFFFFFFu; });
  add(VT_INT, [](VARIANT& v) { v.intVal = -7; });
  add(VT_UINT, [](VARIANT& v) { v.uintVal = 7; });
  add(VT_I8, [](VARIANT& v) { v.llVal = std::numeric_limits<LONGLONG>::min(); });
  add(VT_UI8, [](VARIANT& v) { v.ullVal = ~0ull; });
  add(VT_R4, [](VARIANT& v) { v.fltVal = -0.0f; });
  add(VT_R8, [](VARIANT& v) { v.dblVal = std::numeric_limits<double>::quiet_NaN(); });
  add(VT_R8, [](VARIANT& v) { v.dblVal = 1e308; });
  add(VT_CY, [](VARIANT& v) { v.cyVal.int64 = -123456789012345; });
  add(VT_DATE, [](VARIANT& v) { v.date = 46373.5; });
  add(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; });
  add(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; });
  for (const auto& v : cases) ExpectSame(*v.get(), *RoundTrip(*v.get()).get());

  Variant dec;
  DECIMAL d{};
  d.scale = 4;
  d.sign = 0x80;
  d.Hi32 = 0x12345678;
  d.Lo64 = 0x9ABCDEF012345678ull;
  // A DECIMAL covers the whole VARIANT, vt included, so vt has to be set after it.
  dec.get()->decVal = d;
  dec.get()->vt = VT_DECIMAL;
  ExpectSame(*dec.get(), *RoundTrip(*dec.get()).get());
}

TEST(VariantCodecTest, BstrKeepsNulsLoneSurrogatesOddLengthsAndNullness) {
  const char16_t odd_units[] = {u'a', 0, 0xD800, u'b', 0xDFFF};
  std::vector<BSTR> strings = {
      nullptr,
      SysAllocStringLen(u"", 0),
      SysAllocStringLen(odd_units, 5),
      SysAllocStringByteLen("abc", 3),
  };
  for (BSTR s : strings) {
    Variant v;
    v.get()->vt = VT_BSTR;
    // v takes over the string and frees it at the end of the round.
    v.get()->bstrVal = s;
    Variant back = RoundTrip(*v.get());
    ExpectSame(*v.get(), *back.get());
  }
}

TEST(VariantCodecTest, ArraysOfVariantsWithObjectsAndNestedArrays) {
  auto thing = MakeComObject<Thing>();
  SafeArray inner = SafeArray::Vector(VT_I4, 3, 5);
  {
    SafeArrayDataLock lock(inner.Get());
    auto items = lock.Elements<LONG>();
    items[0] = 1, items[1] = -2, items[2] = 3;
  }
  // Counts come before lower bounds: two dimensions, -1..0 and 10..11, four elements in all.
  SAFEARRAYBOUND bounds[2] = {{2, -1}, {2, 10}};
  SafeArray outer(SafeArrayCreate(VT_VARIANT, 2, bounds));
  {
    // The lock ends with this block because a locked array cannot be destroyed by the Variant that
    // takes it over.
    SafeArrayDataLock lock(outer.Get());
    auto items = lock.Elements<VARIANT>();
    items[0].vt = VT_BSTR;
    // SysAllocString stops at the first nul, so the string is u"x".
    items[0].bstrVal = SysAllocString(u"x\0y");
    items[1].vt = VT_UNKNOWN;
    items[1].punkVal = thing.Get();
    // The array releases its objects when it is destroyed, so it needs a reference of its own.
    thing->AddRef();
    items[2].vt = VT_ARRAY | VT_I4;
    items[2].parray = inner.Detach();
    items[3].vt = VT_UNKNOWN;  // a null reference stays null
  }
  Variant v;
  v.get()->vt = VT_ARRAY | VT_VARIANT;
  v.get()->parray = outer.Detach();
  Variant back = RoundTrip(*v.get());
  ASSERT_EQ(back.get()->vt, VT_ARRAY | VT_VARIANT);
  SAFEARRAY* array = back.get()->parray;
  LONG lower = 0, upper = 0;
  SafeArrayGetLBound(array, 2, &lower);
  SafeArrayGetUBound(array, 2, &upper);
  EXPECT_EQ(lower, 10);
  EXPECT_EQ(upper, 11);
  SafeArrayDataLock lock(array);
  auto items = lock.Elements<VARIANT>();
  EXPECT_EQ(BstrView(items[0].bstrVal), u"x");
  EXPECT_EQ(items[1].punkVal, static_cast<IUnknown*>(thing.Get()));
  ASSERT_EQ(items[2].vt, VT_ARRAY | VT_I4);
  SafeArrayDataLock ints(items[2].parray);
  EXPECT_EQ(ints.Elements<LONG>()[1], -2);
  SafeArrayGetLBound(items[2].parray, 1, &lower);
  EXPECT_EQ(lower, 5);
  EXPECT_EQ(items[3].vt, VT_UNKNOWN);
  EXPECT_EQ(items[3].punkVal, nullptr);
}

TEST(VariantCodecTest, ByRefValuesTravelAsTheirTargets) {
  LONG target = 42;
  Variant inner;
  inner.get()->vt = VT_BSTR;
  inner.get()->bstrVal = SysAllocString(u"in");
  // Plain VARIANTs, as they own neither target; inner still frees its string.
  VARIANT by_long{}, by_variant{};
  by_long.vt = VT_I4 | VT_BYREF;
  by_long.plVal = &target;
  by_variant.vt = VT_VARIANT | VT_BYREF;
  by_variant.pvarVal = inner.get();
  EXPECT_EQ(RoundTrip(by_long).get()->lVal, 42);
  EXPECT_EQ(BstrView(RoundTrip(by_variant).get()->bstrVal), u"in");
}

TEST(VariantCodecTest, HostilePayloadsFailCleanly) {
  TableMarshaler marshaler;
  const std::vector<std::vector<std::uint8_t>> payloads = {
      {},                                       // nothing
      {VT_BSTR, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F},  // BSTR longer than the payload
      {VT_I8, 0, 1, 2},                         // short scalar
      {0x11, 0x20, 1, VT_I4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},  // huge array
      {VT_RECORD, 0},        // unsupported type
      {VT_I4 | 0x40, 0x40},  // byref on the wire
  };
  for (const auto& bytes : payloads) {
    WireReader in(bytes);
    Variant v;
    EXPECT_THROW(ReadVariant(in, v.Receive(), marshaler), WireError);
    // After a throw the Variant must be empty, or its destructor would free something half read.
    EXPECT_EQ(v.get()->vt, VT_EMPTY);
  }
  // Nesting deeper than the limit.
  std::vector<std::uint8_t> deep;
  // Each round adds the header of one more array inside the one before; a reader without a depth
  // limit would let the payload decide how deep it goes.
  for (int i = 0; i < 100; ++i) {
    deep.insert(deep.end(), {0x0C, 0x20, 1, VT_VARIANT, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0});
  }
  WireReader in(deep);
  Variant v;
  EXPECT_THROW(ReadVariant(in, v.Receive(), marshaler), WireError);
}

}  // namespace
}  // namespace pellam
