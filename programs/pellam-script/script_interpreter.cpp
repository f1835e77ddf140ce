/*
 * Runs a script line by line, evaluating each line straight from its tokens without building a
 * tree, so calls early in a line have taken effect before an error later in it is found. RunLines
 * tokenizes a line and hands it to a Line, which calls COM objects by name and reads and writes
 * the interpreter's variables. A For Each body is run by calling RunLines again on the lines up to
 * its Next. Errors are thrown as SyntaxError or CallError and reach Run, which reports them with
 * current_line_, so that field must be set before a line is tokenized.
 */
#include "programs/pellam-script/script_interpreter.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/base/guid.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/invoke_by_name.h"
#include "platform/com/safearray.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::script {
namespace {

// The scripting hosts' own codes for a member used on something that is not
// an object, and for For Each over something that is not an array.
constexpr HRESULT kObjectRequired = MAKE_HRESULT(SEVERITY_ERROR, 10, 424);
constexpr HRESULT kNotACollection = MAKE_HRESULT(SEVERITY_ERROR, 10, 451);

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

// The form in which variables_ stores names. Lookups and stores both go through it, which makes
// Total and TOTAL one variable.
std::u16string Key(std::u16string_view name) {
  std::u16string key(name);
  for (auto& c : key) c = ToLower(c);
  return key;
}

// The description of the error that came with a failed call.
std::string Describe(HRESULT hr, EXCEPINFO& exception) {
  std::u16string text;
  // The call's own exception text comes first. Otherwise the thread's error object is asked, which
  // is why Call clears that object before it invokes anything.
  if (hr == DISP_E_EXCEPTION && exception.bstrDescription) {
    text = BstrView(exception.bstrDescription);
  } else {
    ComPtr<IErrorInfo> info;
    BSTR description = nullptr;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info &&
        SUCCEEDED(info->GetDescription(&description))) {
      text = BstrView(description);
      SysFreeString(description);
    }
  }
  return ToUtf8(text);
}

// Also refuses arrays held by reference and null array pointers, so ArrayElements can use parray
// directly.
bool IsArray(const Variant& value) {
  return (value.vt() & VT_ARRAY) != 0 && (value.vt() & VT_BYREF) == 0 && value.get()->parray;
}

// Copies of the elements of one element size, each read as a VARIANT of `vt`.
template <typename Bits>
void CopyElements(const SafeArrayDataLock& lock, VARTYPE vt, std::vector<Variant>& out) {
  for (const Bits& bits : lock.Elements<Bits>()) {
    VARIANT element;
    VariantInit(&element);
    element.vt = vt;
    // The union's members start at the same address, so copying to llVal fills whichever member
    // `vt` selects. For a string or object this is the array's own pointer, so the local VARIANT
    // must not be cleared.
    std::memcpy(&element.llVal, &bits, sizeof bits);
    out.emplace_back(element);
  }
}

// The elements of an array of any rank, in storage order, as copies.
std::vector<Variant> ArrayElements(const Variant& value) {
  SAFEARRAY* array = value.get()->parray;
  VARTYPE vt = VT_EMPTY;
  if (HRESULT hr = SafeArrayGetVartype(array, &vt); FAILED(hr)) {
    throw CallError(hr, "cannot read the array");
  }
  // Held until the function returns, as the element views below point into the array's memory.
  SafeArrayDataLock lock(array);
  if (FAILED(lock.hr())) throw CallError(lock.hr(), "cannot read the array");
  std::vector<Variant> elements;
  if (vt == VT_VARIANT) {
    for (const VARIANT& element : lock.Elements<VARIANT>()) elements.emplace_back(element);
    return elements;
  }
  // The size picks the copy and `vt` keeps the meaning: a LONG and a float both take the 4-byte
  // case. Larger elements, such as a 16-byte DECIMAL, are refused.
  switch (SafeArrayGetElemsize(array)) {
    case 1:
      CopyElements<std::uint8_t>(lock, vt, elements);
      break;
    case 2:
      CopyElements<std::uint16_t>(lock, vt, elements);
      break;
    case 4:
      CopyElements<std::uint32_t>(lock, vt, elements);
      break;
    case 8:
      CopyElements<std::uint64_t>(lock, vt, elements);
      break;
    default:
      throw CallError(DISP_E_BADVARTYPE, "cannot read an array of this type");
  }
  return elements;
}

// Declared early because Text and ArrayText call each other. `depth` is the nesting level of the
// array being printed.
std::string Text(const Variant& value, int depth = 0);

// An array's text: one element a line, the elements of an array inside it
// indented by two spaces more.
std::string ArrayText(const Variant& value, int depth) {
  std::string text;
  bool first = true;
  for (const Variant& element : ArrayElements(value)) {
    if (!first) text += '\n';
    first = false;
    // An inner array adds no indent here, since its own elements will: 1 followed by an array of 2
    // and 3 prints "1", "  2", "  3".
    if (!IsArray(element)) text.append(2 * static_cast<std::size_t>(depth), ' ');
    text += Text(element, depth + 1);
  }
  return text;
}

std::string Text(const Variant& value, int depth) {
  // Has to precede the switch, because an array's type carries the VT_ARRAY bit and matches no
  // case.
  if (IsArray(value)) return ArrayText(value, depth);
  switch (value.vt()) {
    case VT_EMPTY:
      return "";
    case VT_NULL:
      return "Null";
    case VT_BOOL:
      return value.get()->boolVal ? "True" : "False";
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return value.get()->punkVal ? "[object]" : "Nothing";
    default: {
      // Converts a copy, leaving the caller's value with its type. A value with no string form
      // prints as a placeholder instead of stopping the script.
      Variant text(value);
      if (FAILED(text.ChangeType(VT_BSTR))) return "[value]";
      return ToUtf8(BstrView(text.get()->bstrVal));
    }
  }
}

}  // namespace

// A cursor over one line's tokens. Peek does no bounds check, so the tokens must finish with a
// kEnd token. The methods step over names, punctuation and literals but never over kEnd, which
// keeps pos_ inside the list.
class ScriptInterpreter::Line {
 public:
  Line(ScriptInterpreter& host, std::vector<Token> tokens)
      : host_(host), tokens_(std::move(tokens)) {}

  // For a line "For Each name In expression": the name and the elements of
  // the array the expression gives; false for any other line.
  bool ForEach(std::u16string& variable, std::vector<Variant>& items) {
    // Returns before consuming anything, so Run can parse the same line from its start. The array
    // is evaluated once and its elements copied, so the loop's body can't change what is visited.
    if (!AcceptName(u"For")) return false;
    if (!AcceptName(u"Each")) throw SyntaxError("expected 'Each'");
    variable = ExpectName();
    if (!AcceptName(u"In")) throw SyntaxError("expected 'In'");
    const Variant collection = Expression();
    ExpectEnd();
    if (!IsArray(collection)) throw CallError(kNotACollection, "For Each needs an array");
    items = ArrayElements(collection);
    return true;
  }

  void Run() {
    if (AtEnd()) return;
    if (AcceptName(u"Rem")) return;
    if (AcceptName(u"Print")) {
      Variant value = Expression();
      ExpectEnd();
      host_.out_ << Text(value) << '\n';
      return;
    }
    const bool set = AcceptName(u"Set");
    // Leaves the last member uncalled: until "=" is seen or ruled out, it may be a call or a
    // property to set.
    Reference target = ParseReference();
    if (AcceptPunct(u'=')) {
      Variant value = Expression();
      // Comes before Assign, so trailing text stops the line before anything is stored.
      ExpectEnd();
      Assign(target, std::move(value), set);
      return;
    }
    if (set) throw SyntaxError("expected '='");
    if (!target.has_member) throw SyntaxError("expected a call or an assignment");
    if (!AtEnd()) {
      // Arguments come either in parentheses or bare, as in obj.Add 1, 2, but not both.
      if (target.has_parens) throw SyntaxError("unexpected text after the call");
      target.args = ArgumentList();
    }
    Call(target.object, target.member, DISPATCH_METHOD, target.args, nullptr);
  }

 private:
  // A variable, or a member of the object an expression gave.
  struct Reference {
    std::u16string variable;
    bool has_member = false;
    // Tells obj.M() from obj.M, whose argument lists are both empty; just the second may be
    // followed by bare arguments.
    bool has_parens = false;
    Variant object;
    std::u16string member;
    std::vector<Variant> args;
  };

  const Token& Peek() const { return tokens_[pos_]; }
  bool AtEnd() const { return Peek().kind == TokenKind::kEnd; }
  void ExpectEnd() const {
    if (!AtEnd()) throw SyntaxError("unexpected '" + ToUtf8(Peek().text) + "'");
  }
  bool AcceptPunct(char16_t c) {
    if (Peek().kind != TokenKind::kPunct || Peek().text[0] != c) return false;
    ++pos_;
    return true;
  }
  void ExpectPunct(char16_t c) {
    if (!AcceptPunct(c)) {
      throw SyntaxError(std::string("expected '") + static_cast<char>(c) + "'");
    }
  }
  bool AcceptName(std::u16string_view name) {
    if (Peek().kind != TokenKind::kName || !SameName(Peek().text, name)) return false;
    ++pos_;
    return true;
  }
  std::u16string ExpectName() {
    if (Peek().kind != TokenKind::kName) throw SyntaxError("expected a name");
    return tokens_[pos_++].text;
  }

  std::vector<Variant> ArgumentList() {
    std::vector<Variant> args;
    do {
      args.push_back(Expression());
    } while (AcceptPunct(u','));
    return args;
  }

  std::vector<Variant> ParenthesizedArguments() {
    if (AcceptPunct(u')')) return {};
    auto args = ArgumentList();
    ExpectPunct(u')');
    return args;
  }

  // Parses name(.member(args))*, calling every member but the last.
  Reference ParseReference() {
    Reference ref;
    ref.variable = ExpectName();
    // A lone name is returned without a lookup, because an assignment may be about to create the
    // variable.
    if (Peek().kind != TokenKind::kPunct || Peek().text[0] != u'.') return ref;
    ref.object = Variable(ref.variable);
    while (AcceptPunct(u'.')) {
      // Another "." shows that the stored member was not the last, so it is called now and its
      // result becomes the object. For a.B(1).C the first pass stores B with 1; the second calls
      // B(1) and stores C uncalled.
      if (ref.has_member) {
        Variant next;
        // The syntax does not tell a method from a property read, so both flags are passed and the
        // object decides.
        Call(ref.object, ref.member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, ref.args, next.get());
        ref.object = std::move(next);
      }
      ref.has_member = true;
      ref.member = ExpectName();
      ref.has_parens = AcceptPunct(u'(');
      ref.args = ref.has_parens ? ParenthesizedArguments() : std::vector<Variant>{};
    }
    return ref;
  }

  const Variant& Variable(const std::u16string& name) {
    auto found = host_.variables_.find(Key(name));
    if (found == host_.variables_.end()) {
      // Reading a name that was never assigned stops the script; it does not count as empty.
      throw SyntaxError("unknown variable '" + ToUtf8(name) + "'");
    }
    return found->second;
  }

  Variant Expression() {
    Variant value = Primary();
    while (AcceptPunct(u'&')) {
      // Joining always gives a string: 1 & 2 is "12". Without "&" the first value keeps its type.
      std::string joined = Text(value) + Text(Primary());
      value = Variant(ToUtf16(joined));
    }
    return value;
  }

  Variant Primary() {
    const Token& token = Peek();
    switch (token.kind) {
      case TokenKind::kString:
        ++pos_;
        return Variant(std::u16string_view(token.text));
      case TokenKind::kInteger:
      case TokenKind::kDecimal:
        return Number(false);
      case TokenKind::kPunct:
        // The minus belongs to a number literal, so -5 is accepted and -x is refused by Number.
        if (AcceptPunct(u'-')) return Number(true);
        if (AcceptPunct(u'(')) {
          Variant value = Expression();
          ExpectPunct(u')');
          return value;
        }
        throw SyntaxError("unexpected '" + ToUtf8(token.text) + "'");
      case TokenKind::kEnd:
        throw SyntaxError("expected a value");
      case TokenKind::kName:
        break;
    }
    // These words are tried before variables, so in an expression they win over a variable of the
    // same name.
    if (AcceptName(u"True")) return Variant(true);
    if (AcceptName(u"False")) return Variant(false);
    if (AcceptName(u"Nothing")) return Variant(static_cast<IDispatch*>(nullptr));
    if (AcceptName(u"CreateObject")) {
      ExpectPunct(u'(');
      Variant progid = Expression();
      ExpectPunct(u')');
      if (FAILED(progid.ChangeType(VT_BSTR))) throw SyntaxError("CreateObject needs a name");
      ComPtr<IDispatch> object;
      const std::u16string name(BstrView(progid.get()->bstrVal));
      if (HRESULT hr = host_.creator_(name, object.GetAddressOf()); FAILED(hr)) {
        throw CallError(hr, "cannot create object '" + ToUtf8(name) + "'");
      }
      return Variant(object.Get());
    }
    if (AcceptName(u"GetInterface")) {
      // Another dual interface of an object: its members answer by name.
      ExpectPunct(u'(');
      Variant object = Expression();
      ExpectPunct(u',');
      Variant iid_text = Expression();
      ExpectPunct(u')');
      if (object.get()->vt != VT_DISPATCH || object.get()->pdispVal == nullptr) {
        throw CallError(kObjectRequired, "GetInterface needs an object");
      }
      std::optional<GUID> iid;
      // A value that can't become text and text that is not a GUID both leave `iid` empty and end
      // in the same error.
      if (SUCCEEDED(iid_text.ChangeType(VT_BSTR))) {
        iid = ParseGuid(BstrView(iid_text.get()->bstrVal));
      }
      if (!iid) throw SyntaxError("GetInterface needs an interface id \"{...}\"");
      ComPtr<IDispatch> other;
      // The result is kept as an IDispatch pointer, so the id must name an interface derived from
      // IDispatch.
      if (HRESULT hr = object.get()->pdispVal->QueryInterface(
              *iid, reinterpret_cast<void**>(other.GetAddressOf()));
          FAILED(hr)) {
        throw CallError(hr, "the object has no such interface");
      }
      return Variant(other.Get());
    }
    Reference ref = ParseReference();
    if (!ref.has_member) return Variable(ref.variable);
    Variant result;
    Call(ref.object, ref.member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, ref.args, result.get());
    return result;
  }

  Variant Number(bool negative) {
    const Token token = tokens_[pos_];
    if (token.kind != TokenKind::kInteger && token.kind != TokenKind::kDecimal) {
      throw SyntaxError("expected a number");
    }
    ++pos_;
    // The sign is joined before parsing so that the lowest values fit: -2147483648 is a LONG
    // although 2147483648 is not.
    const std::string text = (negative ? "-" : "") + ToUtf8(token.text);
    if (token.kind == TokenKind::kInteger) {
      long long value = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error == std::errc() && end == text.data() + text.size()) {
        // The smallest fitting type is used: 5 is a 32-bit integer and 3000000000 a 64-bit one. An
        // integer beyond 64 bits falls through and becomes a double.
        if (value >= INT32_MIN && value <= INT32_MAX) return Variant(static_cast<LONG>(value));
        Variant wide;
        wide.get()->vt = VT_I8;
        wide.get()->llVal = value;
        return wide;
      }
    }
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return Variant(value);
  }

  void Assign(Reference& target, Variant value, bool set) {
    if (!target.has_member) {
      // Creates or replaces the variable. Set makes no difference here; it matters for members.
      host_.variables_[Key(target.variable)] = std::move(value);
      return;
    }
    const bool object = value.vt() == VT_DISPATCH || value.vt() == VT_UNKNOWN;
    // The value follows any index arguments: obj.Item(3) = "x" passes 3, then "x". By-reference
    // assignment needs both Set and an object value.
    target.args.push_back(std::move(value));
    Call(target.object, target.member,
         set && object ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, target.args, nullptr);
  }

  // Calls `member` of `object` with `args` given left to right; for a
  // property put the last one is the value.
  static void Call(const Variant& object, const std::u16string& member, WORD flags,
                   std::vector<Variant>& args, VARIANT* result) {
    // Nothing, plain values and VT_UNKNOWN objects all give a null target and the same "object
    // required" error.
    IDispatch* target = object.vt() == VT_DISPATCH ? object.get()->pdispVal : nullptr;
    if (!target) {
      throw CallError(kObjectRequired, "object required for '" + ToUtf8(member) + "'");
    }
    EXCEPINFO exception{};
    // Drops error information left on the thread by an earlier call, which Describe could
    // otherwise report for this one.
    SetErrorInfo(0, nullptr);
    HRESULT hr = InvokeByName(target, member, flags, args, result, &exception);
    if (hr == DISP_E_UNKNOWNNAME) {
      throw CallError(hr, "object has no member '" + ToUtf8(member) + "'");
    }
    if (FAILED(hr)) {
      std::string description = Describe(hr, exception);
      // The object's own code says more than the general DISP_E_EXCEPTION. The swap follows
      // Describe, which tests the original code, and the clearing comes last because it frees the
      // description Describe reads.
      if (hr == DISP_E_EXCEPTION && FAILED(exception.scode)) hr = exception.scode;
      ClearExcepInfo(&exception);
      throw CallError(hr, description.empty() ? "'" + ToUtf8(member) + "' failed" : description);
    }
    ClearExcepInfo(&exception);
  }

  ScriptInterpreter& host_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

ScriptInterpreter::ScriptInterpreter(Creator creator, std::ostream& out)
    : creator_(std::move(creator)), out_(out) {}

namespace {

// Needs at least one token; a blank line meets this with its end token.
bool StartsWithName(const std::vector<Token>& tokens, std::u16string_view name) {
  return tokens.front().kind == TokenKind::kName && SameName(tokens.front().text, name);
}

}  // namespace

void ScriptInterpreter::RunLine(std::u16string_view line) {
  // The line is a script of its own, so a For Each passed here finds no Next and throws. Errors
  // reach the caller, and variables stay for later calls.
  RunLines({std::u16string(line)}, 0, 1);
}

std::size_t ScriptInterpreter::MatchingNext(const std::vector<std::u16string>& lines,
                                            std::size_t for_line, std::size_t last) {
  // Counts loops opened inside this one. With For, For, Next, Next the inner For raises depth to
  // 1, the first Next lowers it to 0 and the second is the match.
  int depth = 0;
  for (std::size_t i = for_line + 1; i < last; ++i) {
    // Set during the search too, so a line that can't be tokenized is reported under its own
    // number. If no Next turns up, the number goes back to the For Each line.
    current_line_ = i;
    const std::vector<Token> tokens = Tokenize(lines[i]);
    if (StartsWithName(tokens, u"For")) ++depth;
    if (StartsWithName(tokens, u"Next") && depth-- == 0) return i;
  }
  current_line_ = for_line;
  throw SyntaxError("For Each without Next");
}

void ScriptInterpreter::RunLines(const std::vector<std::u16string>& lines, std::size_t first,
                                 std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    current_line_ = i;
    std::vector<Token> tokens = Tokenize(lines[i]);
    // A paired Next is not met here: a body's range stops before it and the outer loop jumps over
    // it.
    if (StartsWithName(tokens, u"Next")) throw SyntaxError("Next without For Each");
    Line line(*this, std::move(tokens));
    std::u16string variable;
    std::vector<Variant> items;
    if (!line.ForEach(variable, items)) {
      line.Run();
      out_.flush();
      continue;
    }
    // Found before the first pass, so a missing Next is reported before any of the body runs, even
    // for an empty array.
    const std::size_t next = MatchingNext(lines, i, last);
    for (Variant& item : items) {
      // The loop variable is an ordinary one: it keeps the last element after the loop, and an
      // empty array leaves it untouched.
      variables_[Key(variable)] = std::move(item);
      RunLines(lines, i + 1, next);
    }
    i = next;
  }
}

int ScriptInterpreter::Run(std::istream& script, std::ostream& errors) {
  // The whole script is read first, because a loop has to search ahead for its Next and run its
  // lines again.
  std::vector<std::u16string> lines;
  for (std::string line; std::getline(script, line);) {
    // Drops a UTF-8 byte order mark, which can stand just at the start of the first line.
    if (lines.empty() && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    lines.push_back(ToUtf16(line));
  }
  try {
    RunLines(lines, 0, lines.size());
  } catch (const SyntaxError& e) {
    // current_line_ counts from 0 and the message from 1. Output of the lines before the failing
    // one has already been written.
    errors << "line " << current_line_ + 1 << ": syntax error: " << e.what() << '\n';
    return 1;
  } catch (const CallError& e) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.hr()));
    errors << "line " << current_line_ + 1 << ": error " << code << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace pellam::script
