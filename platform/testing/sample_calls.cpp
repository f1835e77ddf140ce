/*
 * Drives a sample object through an interface pointer and compares each answer with a fixed value.
 * The object keeps its name, bytes and position between calls, so the order within a function
 * matters, and the functions that check the first name or the stored size need a fresh object.
 * Some checks concern the channel alone: called directly, SampleObject would answer them
 * differently. ASSERT ends only the current function, where later lines depend on the result.
 */
#include "platform/testing/sample_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/co_task_mem.h"
#include "platform/com/com_ptr.h"
#include "platform/com/idl/standard.h"
#include "platform/com/safearray.h"

namespace pellam::testing {

void ExpectStringsNumbersAndProperties(ISampleMore* more) {
  Bstr name;
  ASSERT_EQ(more->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"sample");
  ASSERT_EQ(more->put_Name(Bstr(u"renamed").Get()), S_OK);
  ASSERT_EQ(more->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"renamed");

  Bstr echo;
  // "ab" three times in upper case, then the flags and the scale, each after a bar.
  ASSERT_EQ(more->Echo(Bstr(u"ab").Get(), 3, 7, VARIANT_TRUE, 2.5, echo.Receive()), S_OK);
  EXPECT_EQ(echo.view(), u"ABABAB|7|2.5");
  ASSERT_EQ(more->Echo(nullptr, 2, 0, VARIANT_FALSE, 0, echo.Receive()), S_OK)
      << "a null BSTR travels as null";
  // Repeating a null text adds nothing, so only the two numbers remain.
  EXPECT_EQ(echo.view(), u"|0|0");
  EXPECT_EQ(more->Echo(nullptr, 1, 0, 0, 0, nullptr), E_POINTER) << "a null out pointer travels";

  CY money;
  // CY counts ten-thousandths: 15000 is 1.5.
  money.int64 = 15000;
  DECIMAL exact{};
  // 12345 with scale 2 and the negative sign is -123.45.
  exact.Lo64 = 12345;
  exact.scale = 2;
  exact.sign = DECIMAL_NEG;
  Variant numbers;
  // The values show lost width or sign: the second is too large for a signed 64-bit number, and
  // 200 for a signed byte. Date 46373.5 is noon, 46373 days after 1899-12-30.
  ASSERT_EQ(more->Numbers(-9000000000ll, 18000000000000000000ull, money, 46373.5, exact, -7, 200,
                          0.25f, numbers.Receive()),
            S_OK);
  EXPECT_EQ(BstrView(numbers->bstrVal),
            u"-9000000000 18000000000000000000 1.5 12/17/2026 12:00:00 PM -123.45 -7 200 0.25");

  LONG value = 0;
  ASSERT_EQ(more->More(&value), S_OK);
  EXPECT_EQ(value, 42);
}

void ExpectInOutParametersReplaced(ISampleMore* more) {
  // A plain BSTR, because Swap frees it and puts another in its place; the test frees whichever it
  // holds last.
  BSTR text = SysAllocString(u"abc");
  Variant value(LONG{21});
  LONG length = 0;
  ASSERT_EQ(more->Swap(&text, value.get(), &length), S_OK);
  EXPECT_EQ(BstrView(text), u"cba");
  EXPECT_EQ(value.vt(), VT_I4);
  EXPECT_EQ(value->lVal, 42);
  EXPECT_EQ(length, 3);

  Variant bad(u"not a number");
  // SampleObject::Swap replaces the text before it finds that the VARIANT does not convert. The
  // unchanged "cba" therefore shows that the channel copies nothing back after a failure; a direct
  // call would leave "abc".
  EXPECT_EQ(more->Swap(&text, bad.get(), &length), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(BstrView(text), u"cba") << "a failed call leaves in-out values alone";
  EXPECT_EQ(bad.vt(), VT_BSTR);
  SysFreeString(text);
}

void ExpectSafeArrays(ISampleMore* more) {
  SafeArray words = SafeArray::Vector(VT_BSTR, 3);
  const char16_t* texts[] = {u"a", u"bcd", u""};
  for (LONG k = 0; k < 3; ++k) SafeArrayPutElement(words.Get(), &k, Bstr(texts[k]).Get());
  Variant list;
  // The five elements of this array are reported as one number after the lengths of the three
  // strings, hence 1, 3, 0, 5.
  list->parray = SafeArrayCreateVector(VT_VARIANT, 0, 5);
  list->vt = VT_ARRAY | VT_VARIANT;
  SafeArray lengths;
  ASSERT_EQ(more->Arrays(words.Get(), *list, lengths.Receive()), S_OK);
  SafeArrayDataLock lock(lengths.Get());
  ASSERT_EQ(lock.hr(), S_OK);
  auto values = lock.Elements<LONG>();
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 3);
  EXPECT_EQ(values[2], 0);
  EXPECT_EQ(values[3], 5);
}

void ExpectSizedBuffers(ISampleCustom* custom) {
  // The array includes its closing zero, so 14 bytes are written.
  const char payload[] = "hello, buffer";
  ULONG written = 0;
  ASSERT_EQ(custom->Write(payload, sizeof payload, &written), S_OK);
  EXPECT_EQ(written, sizeof payload);
  ULARGE_INTEGER position{};
  LARGE_INTEGER move{};
  // Skips "hello, " and leaves 7 bytes: "buffer" and the zero that EXPECT_STREQ needs.
  move.QuadPart = 7;
  ASSERT_EQ(custom->Seek(move, 0, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 7u);
  char buffer[64];
  // The filler reveals any byte changed beyond the count.
  std::memset(buffer, '#', sizeof buffer);
  ULONG read = 0;
  ASSERT_EQ(custom->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, sizeof payload - 7);
  EXPECT_STREQ(buffer, "buffer");
  EXPECT_EQ(buffer[read], '#') << "only the bytes read were copied back";
  ASSERT_EQ(custom->Seek(move, 0, nullptr), S_OK);
  ASSERT_EQ(custom->Read(buffer, 3, nullptr), S_OK) << "a null length is allowed";
  EXPECT_EQ(std::string(buffer, 3), "buf");
  // Origin 1 counts from the current position, 7 + 3 = 10, so the target would be -90.
  // SampleObject::Seek leaves its out value alone when it refuses; the zero comes from the
  // channel.
  move.QuadPart = -100;
  EXPECT_EQ(custom->Seek(move, 1, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(position.QuadPart, 0u) << "out values are cleared on failure";

  LONG values[] = {1, 2, 3, 40};
  LONG total = 0;
  ASSERT_EQ(custom->Sum(values, 4, &total), S_OK);
  EXPECT_EQ(total, 46);
  // An empty sum must still overwrite the 46 left from before.
  ASSERT_EQ(custom->Sum(values, 0, &total), S_OK);
  EXPECT_EQ(total, 0);
}

void ExpectRecords(ISampleCustom* custom) {
  ULONG written = 0;
  // Needs an object without data: Stat reports the whole size, expected to be these 3 bytes.
  ASSERT_EQ(custom->Write("xyz", 3, &written), S_OK);
  SampleStat stat;
  ASSERT_EQ(custom->Stat(&stat, 0), S_OK);
  EXPECT_EQ(std::u16string(stat.name), u"sample");
  EXPECT_EQ(stat.type, 2u);
  EXPECT_EQ(stat.size.QuadPart, 3u);
  EXPECT_EQ(stat.modified.dwLowDateTime, 1u);
  EXPECT_EQ(stat.modified.dwHighDateTime, 2u);
  EXPECT_EQ(stat.clsid, CLSID_Sample);
  EXPECT_EQ(BstrView(stat.note), u"note");
  EXPECT_EQ(stat.span.low, 3u);
  EXPECT_EQ(stat.span.high, 4u);
  // Released before the next Stat, which overwrites the record and would lose the strings in it.
  records::Release(&stat);
  ASSERT_EQ(custom->Stat(&stat, 1), S_OK);
  EXPECT_EQ(stat.name, nullptr) << "a null string stays null";
  records::Release(&stat);
}

void ExpectGuidsIidIsEnumsAndTaskStrings(ISampleCustom* custom) {
  GUID copy{};
  const GUID other = CLSID_Sample;
  EXPECT_EQ(custom->Ids(IID_ISample, &other, &copy), S_OK);
  EXPECT_EQ(copy, CLSID_Sample);
  EXPECT_EQ(custom->Ids(IID_ISampleCustom, &other, &copy), S_FALSE) << "success codes pass";
  // SampleObject accepts a null second GUID and copies the iid instead, so E_POINTER comes from
  // the channel.
  EXPECT_EQ(custom->Ids(IID_ISample, nullptr, &copy), E_POINTER);

  ComPtr<ISample> created;
  ASSERT_EQ(custom->Create(IID_ISample, reinterpret_cast<void**>(created.GetAddressOf())), S_OK);
  Bstr name;
  ASSERT_EQ(created->get_Name(name.Receive()), S_OK);
  EXPECT_EQ(name.view(), u"created");
  ComPtr<IClassFactory> none;
  EXPECT_EQ(custom->Create(IID_IClassFactory, reinterpret_cast<void**>(none.GetAddressOf())),
            E_NOINTERFACE);
  EXPECT_FALSE(none);
  created.reset();

  SampleMode next = kSampleModeFirst;
  OLECHAR* label = nullptr;
  // The first mode answers with the second, and the TRUE flag adds the "!".
  ASSERT_EQ(
      custom->Modes(kSampleModeFirst, &next, TRUE, S_OK, const_cast<LPOLESTR>(u"tag"), &label),
      S_OK);
  EXPECT_EQ(next, kSampleModeSecond);
  EXPECT_EQ(std::u16string(label), u"tag!");
  CoTaskMemFree(label);
  ASSERT_EQ(custom->Modes(kSampleModeSecond, &next, FALSE, S_OK, nullptr, &label), S_OK);
  EXPECT_EQ(std::u16string(label), u"(null)");
  CoTaskMemFree(label);
  // SampleObject allocates a label even when told to return E_ABORT; the channel must not pass it
  // on.
  EXPECT_EQ(custom->Modes(kSampleModeSecond, &next, FALSE, E_ABORT, nullptr, &label), E_ABORT);
  EXPECT_EQ(label, nullptr) << "a failed call hands back no string";
}

}  // namespace pellam::testing
