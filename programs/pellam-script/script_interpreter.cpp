#include "programs/pellam-script/script_interpreter.h"

#include <charconv>
#include <cstdio>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/invoke_by_name.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::script {
namespace {

// The scripting hosts' own code for a member used on something that is not an object.
constexpr HRESULT kObjectRequired = MAKE_HRESULT(SEVERITY_ERROR, 10, 424);

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

std::u16string Key(std::u16string_view name) {
  std::u16string key(name);
  for (auto& c : key) c = ToLower(c);
  return key;
}

// The description of the error that came with a failed call.
std::string Describe(HRESULT hr, EXCEPINFO& exception) {
  std::u16string text;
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

std::string Text(const Variant& value) {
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
      Variant text(value);
      if (FAILED(text.ChangeType(VT_BSTR))) return "[value]";
      return ToUtf8(BstrView(text.get()->bstrVal));
    }
  }
}

}  // namespace

class ScriptInterpreter::Line {
 public:
  Line(ScriptInterpreter& host, std::vector<Token> tokens)
      : host_(host), tokens_(std::move(tokens)) {}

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
    Reference target = ParseReference();
    if (AcceptPunct(u'=')) {
      Variant value = Expression();
      ExpectEnd();
      Assign(target, std::move(value), set);
      return;
    }
    if (set) throw SyntaxError("expected '='");
    if (!target.has_member) throw SyntaxError("expected a call or an assignment");
    if (!AtEnd()) {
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
    if (Peek().kind != TokenKind::kPunct || Peek().text[0] != u'.') return ref;
    ref.object = Variable(ref.variable);
    while (AcceptPunct(u'.')) {
      if (ref.has_member) {
        Variant next;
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
      throw SyntaxError("unknown variable '" + ToUtf8(name) + "'");
    }
    return found->second;
  }

  Variant Expression() {
    Variant value = Primary();
    while (AcceptPunct(u'&')) {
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
    const std::string text = (negative ? "-" : "") + ToUtf8(token.text);
    if (token.kind == TokenKind::kInteger) {
      long long value = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error == std::errc() && end == text.data() + text.size()) {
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
      host_.variables_[Key(target.variable)] = std::move(value);
      return;
    }
    const bool object = value.vt() == VT_DISPATCH || value.vt() == VT_UNKNOWN;
    target.args.push_back(std::move(value));
    Call(target.object, target.member,
         set && object ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, target.args, nullptr);
  }

  // Calls `member` of `object` with `args` given left to right; for a
  // property put the last one is the value.
  static void Call(const Variant& object, const std::u16string& member, WORD flags,
                   std::vector<Variant>& args, VARIANT* result) {
    IDispatch* target = object.vt() == VT_DISPATCH ? object.get()->pdispVal : nullptr;
    if (!target) {
      throw CallError(kObjectRequired, "object required for '" + ToUtf8(member) + "'");
    }
    EXCEPINFO exception{};
    SetErrorInfo(0, nullptr);
    HRESULT hr = InvokeByName(target, member, flags, args, result, &exception);
    if (hr == DISP_E_UNKNOWNNAME) {
      throw CallError(hr, "object has no member '" + ToUtf8(member) + "'");
    }
    if (FAILED(hr)) {
      std::string description = Describe(hr, exception);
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

void ScriptInterpreter::RunLine(std::u16string_view line) {
  Line(*this, Tokenize(line)).Run();
}

int ScriptInterpreter::Run(std::istream& script, std::ostream& errors) {
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    try {
      RunLine(ToUtf16(line));
    } catch (const SyntaxError& e) {
      errors << "line " << number << ": syntax error: " << e.what() << '\n';
      return 1;
    } catch (const CallError& e) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.hr()));
      errors << "line " << number << ": error " << code << ": " << e.what() << '\n';
      return 1;
    }
    out_.flush();
  }
  return 0;
}

}  // namespace pellam::script
