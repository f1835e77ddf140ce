// Late-bound calls on a dual interface, on the object itself and through a
// loopback proxy.
#include "platform/com/dispatch_impl.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/invoke_by_name.h"
#include "platform/com/loopback_channel.h"
#include "platform/com/safearray.h"
#include "platform/testing/sample_object.h"
#include "platform/testing/test_objects.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using testing::SampleObject;

// Collects what one Invoke call gives back. arg_error starts at ~0u, which is no valid argument
// index, so a test can tell that no bad argument was reported. The result is freed with the
// Outcome, but strings in the exception stay with the test, which passes them to ClearExcepInfo.
struct Outcome {
  HRESULT hr;
  Variant result;
  UINT arg_error = ~0u;
  EXCEPINFO exception{};
};

// The parameter picks the route: false calls the object directly, true goes through a loopback
// proxy. Each test body therefore states behaviour that must be the same on both.
class DispatchTest : public ::testing::TestWithParam<bool> {
 protected:
  // The sample descriptors are registered first, before any lookup or proxy needs them.
  void SetUp() override {
    RegisterSampleIdl();
    object_ = MakeComObject<SampleObject>();
    IDispatch* face = static_cast<ISampleMore*>(object_.Get());
    if (GetParam()) {
      // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
      // dispatch_. TearDown still runs.
      ASSERT_EQ(LoopbackChannel::Wrap(face, IID_ISampleMore,
                                      reinterpret_cast<void**>(dispatch_.GetAddressOf())),
                S_OK);
    } else {
      dispatch_ = face;
    }
  }
  // The interface goes before the object, and then no test object may be left alive. This is where
  // a reference leaked by any call in the test body shows up, including one held by a proxy.
  void TearDown() override {
    dispatch_.reset();
    object_.reset();
    EXPECT_EQ(testing::live_objects, 0);
  }

  DISPID Id(const char16_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that returns a
    // value. After a failed lookup the caller carries on with whatever id holds, which starts as
    // DISPID_UNKNOWN.
    EXPECT_EQ(dispatch_->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK)
        << "name";
    return id;
  }

  // Calls `name` with `args` given left to right, as a caller writes them.
  Outcome Call(const char16_t* name, WORD flags, std::vector<VARIANT> args, bool named_put = false,
               bool want_exception = true) {
    // DISPPARAMS wants the last argument first: for Echo(a, b, c, d, e), rgvarg[0] is e and
    // rgvarg[4] is a. These are bitwise copies, so the strings and references in them still belong
    // to args.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // A property put marks its value with this one named DISPID. Named arguments come first in
    // rgvarg, so the new value has to be the last entry of args. The variable must outlive the
    // Invoke call, since params only points to it.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), named_put ? &put : nullptr, static_cast<UINT>(args.size()),
                      named_put ? 1u : 0u};
    Outcome out;
    // Whether an EXCEPINFO is passed changes the result: with one, a failing member gives
    // DISP_E_EXCEPTION; without one, its own code.
    out.hr = dispatch_->Invoke(Id(name), GUID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                               out.result.get(), want_exception ? &out.exception : nullptr,
                               &out.arg_error);
    // Frees the originals once the call is over. Clearing the reversed copies as well would free
    // each string twice. A byref argument owns nothing, so the test's own variable survives this.
    for (VARIANT& v : args) VariantClear(&v);
    return out;
  }

  // Detach moves the value out of the temporary into a bare VARIANT, so the temporary's destructor
  // does not free the string. Call clears it later, which means a value made here can be passed
  // only once.
  static VARIANT Str(const char16_t* s) {
    VARIANT v;
    Variant(s).Detach(&v);
    return v;
  }
  static VARIANT Long(LONG x) {
    VARIANT v;
    Variant(x).Detach(&v);
    return v;
  }
  static VARIANT Real(double x) {
    VARIANT v;
    Variant(x).Detach(&v);
    return v;
  }
  // Only borrows p: the variable it points to has to live until the call returns, and its type has
  // to match vt.
  static VARIANT Ref(VARTYPE vt, void* p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt | VT_BYREF;
    v.byref = p;
    return v;
  }

  // Kept beside dispatch_ even when calls go through the proxy, so a test can look at the object's
  // own fields afterwards.
  ComPtr<SampleObject> object_;
  ComPtr<IDispatch> dispatch_;
};

// Late-bound callers often cannot tell a method call from a property read and pass both flags.
// Invoke has to accept the pair for a property get.
constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// The first name is the member and the rest are parameters of that member. A parameter's id is its
// zero-based position, so "COUNT" gives 1 and "scale" gives 4 within Echo, although a member
// called Count exists with an id of its own.
TEST_P(DispatchTest, NamesIgnoreCaseAndParametersArePositions) {
  struct Case {
    std::vector<const char16_t*> names;
    HRESULT hr;
    std::vector<DISPID> ids;
  };
  // An unknown name fails the whole call but the other ids are still filled in: "bogus" leaves {2,
  // 1, DISPID_UNKNOWN}. If the member itself is unknown, its parameter names cannot be resolved
  // either and every entry is DISPID_UNKNOWN.
  const Case cases[] = {
      {{u"ECHO"}, S_OK, {2}},
      {{u"name"}, S_OK, {1}},
      {{u"More"}, S_OK, {20}},
      {{u"Echo", u"COUNT", u"scale"}, S_OK, {2, 1, 4}},
      {{u"Echo", u"count", u"bogus"}, DISP_E_UNKNOWNNAME, {2, 1, DISPID_UNKNOWN}},
      {{u"NoSuchMember", u"x"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
  };
  for (const Case& c : cases) {
    std::vector<LPOLESTR> names;
    for (const char16_t* n : c.names) names.push_back(const_cast<LPOLESTR>(n));
    // 12345 is none of the expected ids, so an entry that GetIDsOfNames failed to write is
    // noticed.
    std::vector<DISPID> ids(names.size(), 12345);
    EXPECT_EQ(dispatch_->GetIDsOfNames(GUID_NULL, names.data(), static_cast<UINT>(names.size()),
                                       LOCALE_USER_DEFAULT, ids.data()),
              c.hr)
        << ToUtf8(c.names[0]);
    EXPECT_EQ(ids, c.ids) << ToUtf8(c.names[0]);
  }
  DISPID id;
  LPOLESTR name = const_cast<LPOLESTR>(u"Echo");
  // The first argument is reserved and must be GUID_NULL, even when the name itself exists.
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_ISample, &name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

TEST_P(DispatchTest, ConvertsArgumentsRightToLeft) {
  // Each argument has a different type from the one Echo takes. Text "3" becomes the repeat count
  // 3, so "ab" comes back three times; 7.0 prints as 7 and "2.5" as 2.5. Copying the VARIANT out
  // of the temporary is fine for a BOOL, which owns no memory; a string would need Str.
  Outcome out = Call(u"Echo", DISPATCH_METHOD,
                     {Str(u"ab"), Str(u"3"), Real(7), Variant(true).get()[0], Str(u"2.5")});
  ASSERT_EQ(out.hr, S_OK);
  ASSERT_EQ(out.result.vt(), VT_BSTR);
  EXPECT_EQ(BstrView(out.result->bstrVal), u"ABABAB|7|2.5");
}

// When an argument cannot be converted, puArgErr gets its index in rgvarg, counted from the right.
// With n arguments, the one at position p from the left has index n - 1 - p.
TEST_P(DispatchTest, ReportsBadCountsTypesAndMembers) {
  struct Case {
    const char* name;
    std::vector<VARIANT> args;
    HRESULT hr;
    UINT arg_error;
  };
  std::vector<Case> cases;
  // Echo takes exactly five arguments. With four or six of them no single argument is to blame, so
  // arg_error keeps its starting value.
  cases.push_back({"too few", {Str(u"a"), Long(1), Long(1), Long(1)}, DISP_E_BADPARAMCOUNT, ~0u});
  cases.push_back({"too many",
                   {Str(u"a"), Long(1), Long(1), Long(1), Long(1), Long(1)},
                   DISP_E_BADPARAMCOUNT,
                   ~0u});
  // rgvarg holds the arguments right to left: the second of five is index 3.
  cases.push_back(
      {"bad text", {Str(u"a"), Str(u"abc"), Long(1), Long(1), Long(1)}, DISP_E_TYPEMISMATCH, 3});
  // 1e10 is a valid number but larger than the 2147483647 a LONG can hold, so the error is
  // overflow and not a type mismatch.
  cases.push_back(
      {"overflow", {Str(u"a"), Real(1e10), Long(1), Long(1), Long(1)}, DISP_E_OVERFLOW, 3});
  // The third of five arguments is index 5 - 1 - 2 = 2. It is unsigned, so -1 is out of range
  // instead of wrapping round to a large value.
  cases.push_back(
      {"negative unsigned", {Str(u"a"), Long(1), Long(-1), Long(1), Long(1)}, DISP_E_OVERFLOW, 2});
  for (Case& c : cases) {
    // Call clears the arguments, so they are handed over and each case can run only once.
    Outcome out = Call(u"Echo", DISPATCH_METHOD, std::move(c.args));
    EXPECT_EQ(out.hr, c.hr) << c.name;
    EXPECT_EQ(out.arg_error, c.arg_error) << c.name;
  }

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant result;
  // No member has id 999. The null EXCEPINFO and argument index pointers are allowed.
  EXPECT_EQ(
      dispatch_->Invoke(999, GUID_NULL, 0, DISPATCH_METHOD, &none, result.get(), nullptr, nullptr),
      DISP_E_MEMBERNOTFOUND);
  // Id 8 is Count, which has only a getter. DISPATCH_METHOD alone does not match it, unlike the
  // pair in kGet.
  EXPECT_EQ(
      dispatch_->Invoke(8, GUID_NULL, 0, DISPATCH_METHOD, &none, result.get(), nullptr, nullptr),
      DISP_E_MEMBERNOTFOUND)
      << "a property get is not a method";
  // A LONG owns nothing, so this VARIANT is shared by the next two calls and never cleared.
  VARIANT value = Long(3);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS put_params{&value, &put, 1, 1};
  EXPECT_EQ(dispatch_->Invoke(8, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put_params, nullptr, nullptr,
                              nullptr),
            DISP_E_MEMBERNOTFOUND)
      << "Count cannot be set";
  // The same arguments that form a proper property put are refused when the call is made as a
  // method, because methods take positional arguments only.
  DISPPARAMS named_method{&value, &put, 1, 1};
  EXPECT_EQ(
      dispatch_->Invoke(7, GUID_NULL, 0, DISPATCH_METHOD, &named_method, nullptr, nullptr, nullptr),
      DISP_E_NONAMEDARGS);
}

TEST_P(DispatchTest, PropertiesGetAndPut) {
  Outcome get = Call(u"Name", kGet, {});
  ASSERT_EQ(get.hr, S_OK);
  EXPECT_EQ(BstrView(get.result->bstrVal), u"sample");
  EXPECT_EQ(Call(u"Name", DISPATCH_PROPERTYPUT, {Str(u"new")}, true).hr, S_OK);
  // The temporary Outcome lives until the whole check has been evaluated, so the view into its
  // string stays valid.
  EXPECT_EQ(BstrView(Call(u"Name", DISPATCH_PROPERTYGET, {}).result->bstrVal), u"new");
  // The value is present but without its DISPID_PROPERTYPUT name, so the call is refused and the
  // name stays "new".
  EXPECT_EQ(Call(u"Name", DISPATCH_PROPERTYPUT, {Str(u"x")}, false).hr, DISP_E_PARAMNOTFOUND)
      << "a put names its value";
  EXPECT_EQ(Call(u"Name", DISPATCH_PROPERTYPUT, {Long(12)}, true).hr, S_OK) << "converted to text";
  EXPECT_EQ(BstrView(Call(u"Name", kGet, {}).result->bstrVal), u"12");
}

// InvokeByName hides what Call does by hand: it looks up the name, turns the arguments round and
// names the value of a put.
TEST_P(DispatchTest, InvokeByNameCallsLeftToRight) {
  Variant name;
  ASSERT_EQ(InvokeByName(dispatch_.Get(), u"NAME", DISPATCH_PROPERTYGET, {}, name.get()), S_OK);
  EXPECT_EQ(BstrView(name->bstrVal), u"sample");
  // No named argument is given here; the PROPERTYPUT flag is enough for the helper to add it.
  ASSERT_EQ(InvokeByName(dispatch_.Get(), u"Name", DISPATCH_PROPERTYPUT, {Variant(u"put")}), S_OK);
  EXPECT_EQ(BstrView(Call(u"Name", kGet, {}).result->bstrVal), u"put");
  Variant echo;
  ASSERT_EQ(InvokeByName(
                dispatch_.Get(), u"Echo", DISPATCH_METHOD,
                {Variant(u"ab"), Variant(LONG{2}), Variant(LONG{3}), Variant(false), Variant(1.5)},
                echo.get()),
            S_OK);
  // The same call made through Call serves as the expected value. Had the helper passed its
  // arguments unreversed, "ab" would have landed on the last, numeric parameter and failed.
  EXPECT_EQ(
      BstrView(echo->bstrVal),
      BstrView(Call(u"Echo", DISPATCH_METHOD, {Str(u"ab"), Long(2), Long(3), Long(0), Real(1.5)})
                   .result->bstrVal));
  EXPECT_EQ(InvokeByName(dispatch_.Get(), u"NoSuchMember", DISPATCH_METHOD, {}),
            DISP_E_UNKNOWNNAME);
  EXCEPINFO exception{};
  EXPECT_EQ(InvokeByName(dispatch_.Get(), u"Fail", DISPATCH_METHOD, {Variant(LONG{E_ABORT})},
                         nullptr, &exception),
            DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_ABORT);
  // The strings filled in by the failed call belong to the caller, who must free them.
  ClearExcepInfo(&exception);
  EXPECT_EQ(InvokeByName(nullptr, u"Name", DISPATCH_PROPERTYGET, {}), E_POINTER);
}

// Swap reverses the text, doubles the number in the VARIANT and stores the text's length. The
// first two are read and then replaced in place, so text points to a different string after a call
// and must be freed only at the end.
TEST_P(DispatchTest, ByrefArgumentsReceiveOutValues) {
  BSTR text = SysAllocString(u"abcd");
  Variant value(LONG{5});
  LONG length = 0;
  Outcome out = Call(u"Swap", DISPATCH_METHOD,
                     {Ref(VT_BSTR, &text), Ref(VT_VARIANT, value.get()), Ref(VT_I4, &length)});
  ASSERT_EQ(out.hr, S_OK);
  EXPECT_EQ(BstrView(text), u"dcba");
  EXPECT_EQ(value->lVal, 10);
  EXPECT_EQ(length, 4);

  // Starts empty, so its type afterwards comes from the call alone. With a VT_I4 reference the
  // type was fixed by the caller.
  Variant length_holder;
  out = Call(
      u"Swap", DISPATCH_METHOD,
      {Ref(VT_BSTR, &text), Ref(VT_VARIANT, value.get()), Ref(VT_VARIANT, length_holder.get())});
  ASSERT_EQ(out.hr, S_OK);
  EXPECT_EQ(length_holder.vt(), VT_I4) << "a byref VARIANT takes any out value";
  EXPECT_EQ(length_holder->lVal, 4);

  // A plain value has nowhere to put the length. It is the last argument, hence index 0.
  out =
      Call(u"Swap", DISPATCH_METHOD, {Ref(VT_BSTR, &text), Ref(VT_VARIANT, value.get()), Long(0)});
  EXPECT_EQ(out.hr, DISP_E_TYPEMISMATCH) << "an out argument must be byref";
  EXPECT_EQ(out.arg_error, 0u);
  SysFreeString(text);
}

TEST_P(DispatchTest, FailuresBecomeExceptionsWithErrorInformation) {
  // The member fails with E_INVALIDARG and leaves an error object. Invoke moves the code to scode
  // and the object's texts to the EXCEPINFO, and returns DISP_E_EXCEPTION itself.
  Outcome out = Call(u"Fail", DISPATCH_METHOD, {Long(E_INVALIDARG)});
  EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(out.exception.scode, E_INVALIDARG);
  EXPECT_EQ(BstrView(out.exception.bstrDescription), u"failure requested");
  EXPECT_EQ(BstrView(out.exception.bstrSource), u"Sample");
  ClearExcepInfo(&out.exception);
  Outcome plain = Call(u"Fail", DISPATCH_METHOD, {Long(E_ABORT)}, false, false);
  EXPECT_EQ(plain.hr, E_ABORT) << "without an EXCEPINFO the member's code comes back";
  // Clears the thread's error object, so nothing the last failure left behind can reach a later
  // test on this thread.
  SetErrorInfo(0, nullptr);
}

// Only the trailing parameter may be missing: 5 alone gives 5, and 5 with the text "4" gives 9.
// The first is required, so an empty list is a bad count.
TEST_P(DispatchTest, OptionalVariantsMayBeLeftOut) {
  EXPECT_EQ(Call(u"Optional", DISPATCH_METHOD, {Long(5)}).result->lVal, 5);
  EXPECT_EQ(Call(u"Optional", DISPATCH_METHOD, {Long(5), Str(u"4")}).result->lVal, 9);
  EXPECT_EQ(Call(u"Optional", DISPATCH_METHOD, {}).hr, DISP_E_BADPARAMCOUNT);
}

TEST_P(DispatchTest, InterfaceAndArrayArguments) {
  ComPtr<SampleObject> other = MakeComObject<SampleObject>(u"other");
  IDispatch* other_dispatch = static_cast<ISampleMore*>(other.Get());
  VARIANT typed;
  // The reference now belongs to typed, and Call releases it with the other arguments.
  Variant(other_dispatch).Detach(&typed);
  // Empty VARIANTs stand for null interface pointers. They own nothing, so both can be used again
  // in the second call.
  VARIANT none1, none2;
  VariantInit(&none1);
  VariantInit(&none2);
  Variant back;
  Outcome out =
      Call(u"Objects", DISPATCH_METHOD, {none1, none2, typed, Ref(VT_VARIANT, back.get())});
  ASSERT_EQ(out.hr, S_OK);
  EXPECT_EQ(object_->typed_name, u"other");
  EXPECT_EQ(out.result.vt(), VT_DISPATCH) << "an ISample comes back as IDispatch";
  // Even a null pointer comes back typed as VT_DISPATCH, not as VT_EMPTY. It is null because the
  // first argument was.
  EXPECT_EQ(back.vt(), VT_DISPATCH);
  EXPECT_EQ(back->pdispVal, nullptr);

  ComPtr<testing::Counted> stranger = MakeComObject<testing::Counted>();
  VARIANT wrong;
  // A valid object that lacks the wanted interface counts as a type mismatch. It is the third of
  // four arguments, so index 4 - 1 - 2 = 1.
  Variant(stranger->Identity()).Detach(&wrong);
  out = Call(u"Objects", DISPATCH_METHOD, {none1, none2, wrong, Ref(VT_VARIANT, back.get())});
  EXPECT_EQ(out.hr, DISP_E_TYPEMISMATCH) << "the object is not an ISample";
  EXPECT_EQ(out.arg_error, 1u);

  Variant words;
  words->parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  words->vt = VT_ARRAY | VT_BSTR;
  VARIANT empty;
  VariantInit(&empty);
  VARIANT words_arg;
  VariantInit(&words_arg);
  // Call clears its arguments and words clears itself, so each needs an array of its own.
  ASSERT_EQ(VariantCopy(&words_arg, words.get()), S_OK);
  out = Call(u"Arrays", DISPATCH_METHOD, {words_arg, empty});
  ASSERT_EQ(out.hr, S_OK);
  EXPECT_EQ(out.result.vt(), VT_ARRAY | VT_I4);
  // A single number is not wrapped into a one-element array. As the first of two arguments it has
  // index 1.
  VARIANT not_array = Long(3);
  out = Call(u"Arrays", DISPATCH_METHOD, {not_array, empty});
  EXPECT_EQ(out.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(out.arg_error, 1u);
}

// Bool() yields false and true, so the suite runs once directly and once through the proxy.
INSTANTIATE_TEST_SUITE_P(DirectAndProxied, DispatchTest, ::testing::Bool());

}  // namespace
}  // namespace pellam
