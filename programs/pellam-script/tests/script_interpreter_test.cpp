/*
 * Runs short scripts through the interpreter against an in-process automation object and compares
 * the exit status, printed text and error report with tables of expected results. The object makes
 * up its members as scripts mention them: a name is first turned into an id, and the later call
 * turns that id back into the name to choose a built-in action or a stored property. RunScript
 * builds a new interpreter for each script, so variables and objects do not carry over from case
 * to case.
 */
#include "programs/pellam-script/script_interpreter.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/safearray.h"
#include "platform/text/char_class.h"

namespace pellam::script {
namespace {

// A scriptable object: properties kept by name (with or without one index
// argument), Add(a, b), Concat(a, b), Fail(description), Child, a second
// object of the same kind, and Array, Texts and Longs, which give their
// arguments back as an array of VARIANTs, of BSTRs and of 32-bit integers.
class Bag : public ComObject<Bag, IDispatch> {
 public:
  // With no type information on offer, a caller has to find members by name through GetIDsOfNames.
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    // Folding the name here makes b.Name and b.name share one id, and so one stored value.
    const std::u16string name = AsciiToLower(names[0]);
    auto found = std::find(names_.begin(), names_.end(), name);
    if (found == names_.end()) {
      // The one name that is refused, so that a script can meet the unknown-name error; other new
      // names are added to the list.
      if (name == u"missing") return DISP_E_UNKNOWNNAME;
      names_.push_back(name);
      found = names_.end() - 1;
    }
    *ids = static_cast<DISPID>(found - names_.begin()) + 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT*) override {
    const std::u16string name = names_.at(id - 1);
    // COM passes arguments last first, so this counts from the end: in Add(2, 3.5) arg(0) reads
    // rgvarg[1], the 2, and arg(1) reads rgvarg[0], the 3.5.
    auto arg = [&](UINT i) { return Variant(params->rgvarg[params->cArgs - 1 - i]); };
    if (name == u"add" || name == u"concat") {
      Variant a = arg(0), b = arg(1);
      const VARTYPE vt = name == u"add" ? VT_R8 : VT_BSTR;
      // Both operands are brought to one type first, which lets a script mix them: Add(2, 3.5)
      // sums doubles to 5.5, and Concat("x", 1) joins texts to x1.
      if (FAILED(a.ChangeType(vt)) || FAILED(b.ChangeType(vt))) return DISP_E_TYPEMISMATCH;
      Variant sum = vt == VT_R8 ? Variant(a.get()->dblVal + b.get()->dblVal)
                                : Variant(std::u16string(BstrView(a.get()->bstrVal)) +
                                          std::u16string(BstrView(b.get()->bstrVal)));
      // The result pointer may be null when the caller wants no value; otherwise ownership of the
      // value passes to the caller.
      if (result) sum.Detach(result);
      return S_OK;
    }
    if (name == u"array" || name == u"texts" || name == u"longs") {
      const VARTYPE vt = name == u"array" ? VT_VARIANT : name == u"texts" ? VT_BSTR : VT_I4;
      SafeArray array = SafeArray::Vector(vt, params->cArgs);
      for (LONG i = 0; i < static_cast<LONG>(params->cArgs); ++i) {
        Variant element = arg(static_cast<UINT>(i));
        if (vt != VT_VARIANT && FAILED(element.ChangeType(vt))) return DISP_E_TYPEMISMATCH;
        // SafeArrayPutElement wants the BSTR itself for a string array, but the address of the
        // VARIANT or of the integer for the others. It stores a copy, so the element may end with
        // this pass of the loop.
        const void* value = vt == VT_VARIANT ? static_cast<const void*>(element.get())
                            : vt == VT_BSTR  ? static_cast<const void*>(element.get()->bstrVal)
                                             : static_cast<const void*>(&element.get()->lVal);
        if (HRESULT hr = SafeArrayPutElement(array.Get(), &i, value); FAILED(hr)) return hr;
      }
      if (result) {
        // The type tag must match the element type the array was made with, since readers of the
        // VARIANT go by it.
        result->vt = VT_ARRAY | vt;
        result->parray = array.Detach();
      }
      return S_OK;
    }
    if (name == u"fail") {
      // The temporary Variant lives until the end of this statement, so the text stays valid
      // throughout the call.
      return ReportError(E_ACCESSDENIED, BstrView(arg(0).get()->bstrVal));
    }
    if (name == u"child") {
      // The child is made on first use and then kept, so a value set through b.Child is still
      // there when the script asks for b.Child again.
      if (!child_) child_ = MakeComObject<Bag>();
      if (result) Variant(static_cast<IDispatch*>(child_.Get())).Detach(result);
      return S_OK;
    }
    std::u16string key = name;
    // A property put carries the new value as a named argument, which is not an index. For
    // Preference("HTML") = "1" there are two arguments, one of them named, leaving one index; the
    // key becomes preference(HTML), with the index keeping its case.
    const UINT indexes = params->cArgs - params->cNamedArgs;
    if (indexes > 0) {
      Variant index = arg(0);
      if (FAILED(index.ChangeType(VT_BSTR))) return DISP_E_TYPEMISMATCH;
      key += u"(" + std::u16string(BstrView(index.get()->bstrVal)) + u")";
    }
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      // Insists on the calling convention for puts: exactly one named argument, marked
      // DISPID_PROPERTYPUT. The new value is then at rgvarg[0], ahead of the indexes.
      if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTOPTIONAL;
      }
      last_put_flags = flags;
      values_[key] = Variant(params->rgvarg[0]);
      return S_OK;
    }
    if (flags & DISPATCH_PROPERTYGET) {
      // Reading a property that was never set adds an empty value under its key and succeeds,
      // which is why Preference("SGML") prints as an empty line.
      if (result) Variant(values_[key]).Detach(result);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  // Flags of the latest successful put, public so that a test can tell a plain assignment from one
  // by reference.
  WORD last_put_flags = 0;

 private:
  std::vector<std::u16string> names_;
  std::map<std::u16string, Variant> values_;
  ComPtr<Bag> child_;
};

struct Outcome {
  int status;
  std::string out;
  std::string errors;
};

// If `made` is given, it receives a reference to the bag the script created last, which keeps the
// bag alive after the interpreter is gone.
Outcome RunScript(const std::string& text, ComPtr<Bag>* made = nullptr) {
  std::ostringstream out, errors;
  ScriptInterpreter interpreter(
      [made](const std::u16string& progid, IDispatch** object) -> HRESULT {
        if (progid != u"Test.Bag") return CO_E_CLASSSTRING;
        auto bag = MakeComObject<Bag>();
        // The reference has to be copied before Detach below, which gives the bag's own reference
        // to the caller and leaves it empty.
        if (made) *made = bag;
        *object = bag.Detach();
        return S_OK;
      },
      out);
  std::istringstream script(text);
  const int status = interpreter.Run(script, errors);
  return {status, out.str(), errors.str()};
}

// Concat called as a statement must print nothing, and 9000000000 checks an integer too large for
// 32 bits.
TEST(ScriptInterpreterTest, RunsTheLanguage) {
  const struct {
    const char* script;
    const char* out;
  } cases[] = {
      {"Print \"say \"\"hi\"\"\"", "say \"hi\"\n"},
      {"Print 42\nPrint -7\nPrint 2.5\nPrint 9000000000", "42\n-7\n2.5\n9000000000\n"},
      {"Print True\nPrint false\nPrint Nothing", "True\nFalse\nNothing\n"},
      {"x = \"a\" & 1 & True\nPRINT X", "a1True\n"},
      {"' a comment\nRem another\n\nPrint 1 ' trailing", "1\n"},
      {"Set b = CreateObject(\"Test.Bag\")\nb.Name = \"n\"\nPrint b.Name\nPrint b.name", "n\nn\n"},
      {"Set b = CreateObject(\"Test.Bag\")\nPrint b.Add(2, 3.5)\nv = b.Concat(\"x\", 1)\nPrint v",
       "5.5\nx1\n"},
      {"Set p = CreateObject(\"Test.Bag\")\np.Preference(\"HTML\") = \"1\"\n"
       "Print p.Preference(\"HTML\")\nPrint p.Preference(\"SGML\")",
       "1\n\n"},
      {"Set b = CreateObject(\"Test.Bag\")\nb.Child.Value = 3\nSet c = b.Child\nPrint c.Value\n"
       "Print b.Child",
       "3\n[object]\n"},
      {"Set b = CreateObject(\"Test.Bag\")\nb.Concat \"a\", \"b\"\nb.Concat(\"a\", \"b\")", ""},
      // Another interface of the object, by its id.
      {"Set b = CreateObject(\"Test.Bag\")\nb.Name = \"n\"\n"
       "Set d = GetInterface(b, \"{00020400-0000-0000-C000-000000000046}\")\nPrint d.Name",
       "n\n"},
  };
  for (const auto& c : cases) {
    Outcome outcome = RunScript(c.script);
    EXPECT_EQ(outcome.status, 0) << c.script << "\n" << outcome.errors;
    EXPECT_EQ(outcome.out, c.out) << c.script;
  }
}

// An empty array prints as one empty line, yet For Each over it runs its block zero times. In the
// nested loops the inner Next, not the last one, must close the inner block, giving 1a, 1b, 2a,
// 2b.
TEST(ScriptInterpreterTest, PrintsArraysElementByElementAndWalksThemWithForEach) {
  const struct {
    const char* script;
    const char* out;
  } cases[] = {
      {"Print b.Texts(\"ChineseS to Japanese\", \"Japanese to English\")",
       "ChineseS to Japanese\nJapanese to English\n"},
      {"Print b.Longs(1, -2)", "1\n-2\n"},
      {"Print b.Texts()", "\n"},
      {"Print b.Array(1, b.Array(\"x\", b.Array(\"deep\")), b.Child, Nothing, True)",
       "1\n  x\n    deep\n[object]\nNothing\nTrue\n"},
      {"v = b.Texts(\"a\", \"b\")\nPrint \"[\" & v & \"]\"", "[a\nb]\n"},
      {"For Each t In b.Texts(\"a\", \"b\")\n  Print \"<\" & t & \">\"\nNext\nPrint \"end\"",
       "<a>\n<b>\nend\n"},
      {"for each x in b.Longs(1, 2)\nFor Each y In b.Texts(\"a\", \"b\")\nPrint x & y\nNext\nnext",
       "1a\n1b\n2a\n2b\n"},
      {"For Each x In b.Texts()\nPrint \"never\"\nNext\nPrint \"after\"", "after\n"},
      {"For Each o In b.Array(b.Child, b.Child)\no.Value = 5\nPrint o.Value\nNext", "5\n5\n"},
      {"For Each a In b.Array(b.Longs(1, 2), b.Longs(3))\nFor Each n In a\nPrint n\nNext\nNext",
       "1\n2\n3\n"},
  };
  for (const auto& c : cases) {
    Outcome outcome = RunScript(std::string("Set b = CreateObject(\"Test.Bag\")\n") + c.script);
    EXPECT_EQ(outcome.status, 0) << c.script << "\n" << outcome.errors;
    EXPECT_EQ(outcome.out, c.out) << c.script;
  }
}

TEST(ScriptInterpreterTest, SetOfAnObjectPropertyPutsByReference) {
  ComPtr<Bag> bag;
  Outcome outcome =
      RunScript("Set b = CreateObject(\"Test.Bag\")\nSet b.Other = b.Child\nb.Plain = 1", &bag);
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  // The plain put of b.Plain came last and overwrote the flags of the Set before it; the second
  // script stops after its Set, so there the by-reference flag remains.
  EXPECT_EQ(bag->last_put_flags, DISPATCH_PROPERTYPUT);
  outcome = RunScript("Set b = CreateObject(\"Test.Bag\")\nSet b.Other = b.Child", &bag);
  EXPECT_EQ(bag->last_put_flags, DISPATCH_PROPERTYPUTREF);
}

// Line numbers in reports count from 1. In the last case the failure inside the loop is reported
// at its own line, 4, and with the first element, a, so the second pass never starts.
TEST(ScriptInterpreterTest, ReportsTheFailingLineWithItsResultAndDescription) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"Set b = CreateObject(\"Test.Bag\")\nPrint 1\nb.Fail \"disk full\"",
       "line 3: error 0x80070005: disk full\n"},
      {"Set b = CreateObject(\"No.Such\")", "line 1: error 0x800401F3: cannot create object"},
      {"Set b = CreateObject(\"Test.Bag\")\nb.Missing 1", "line 2: error 0x80020006:"},
      {"x = 1\nx.Call", "line 2: error 0x800A01A8: object required"},
      {"Print \"open", "line 1: syntax error: unterminated string"},
      {"Print y", "line 1: syntax error: unknown variable 'y'"},
      {"Print 1 2", "line 1: syntax error: unexpected '2'"},
      {"x = ", "line 1: syntax error: expected a value"},
      {"Print #", "line 1: syntax error: unexpected character '#'"},
      {"Set b = CreateObject(\"Test.Bag\")\nb.Concat(\"a\") \"b\"",
       "line 2: syntax error: unexpected text after the call"},
      {"x = 5\nFor Each y In x\nNext", "line 2: error 0x800A01C3: For Each needs an array"},
      {"Set b = CreateObject(\"Test.Bag\")\nFor Each y In b.Texts(\"a\")\nPrint y",
       "line 2: syntax error: For Each without Next"},
      {"Print 1\nNext", "line 2: syntax error: Next without For Each"},
      {"Set b = CreateObject(\"Test.Bag\")\nSet d = GetInterface(b, \"{7C1AB79B-0D33-4108-B9ED-D408FCB49D62}\")",
       "line 2: error 0x80004002: the object has no such interface"},
      {"Set b = CreateObject(\"Test.Bag\")\nSet d = GetInterface(b, \"IDispatch\")",
       "line 2: syntax error: GetInterface needs an interface id"},
      {"Set d = GetInterface(1, \"{00020400-0000-0000-C000-000000000046}\")",
       "line 1: error 0x800A01A8: GetInterface needs an object"},
      {"Set b = CreateObject(\"Test.Bag\")\nFor y In b.Texts(\"a\")\nNext",
       "line 2: syntax error: expected 'Each'"},
      {"Set b = CreateObject(\"Test.Bag\")\nFor Each y In b.Texts(\"a\", \"b\")\nPrint y\n"
       "b.Fail y\nNext",
       "line 4: error 0x80070005: a\n"},
  };
  for (const auto& c : cases) {
    Outcome outcome = RunScript(c.script);
    EXPECT_EQ(outcome.status, 1) << c.script;
    // Only the beginning is compared, so an entry without a final newline, such as the one for
    // b.Missing, leaves the rest of the message open.
    EXPECT_TRUE(outcome.errors.starts_with(c.error)) << c.script << "\n" << outcome.errors;
  }
  // Lines before the failing one have run.
  EXPECT_EQ(RunScript("Print 1\nPrint #\nPrint 3").out, "1\n");
}

}  // namespace
}  // namespace pellam::script
