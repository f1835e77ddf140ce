/*
 * Turns a registration script into registry changes in two phases. Lex cuts the text into tokens,
 * and ScriptParser builds one tree of ScriptKey nodes per root, replacing %Name% inside single
 * tokens after the lexing, so a replacement that holds braces or quotes stays plain text. Run then
 * walks the trees with RegisterKey, which writes a key before its subkeys, or UnregisterKey, which
 * clears subkeys before their key. Syntax errors travel as ScriptError and surface before the walk
 * starts; registry errors are status codes that stop the walk at the first failure and leave the
 * changes made so far in place.
 */
#include "platform/registry/registrar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/base/guid.h"
#include "platform/fs/resources.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

struct Token {
  enum Kind { kWord, kQuoted, kOpen, kClose, kEquals, kEnd } kind;
  std::u16string text;
  int line;
};

// Characters that end a bare word. The percent sign is not among them, so %CLSID% stays inside one
// word until Text() replaces it.
bool IsBreak(char16_t c) {
  return IsSpace(c) || c == u'{' || c == u'}' || c == u'=' || c == u'\'';
}

// Splits a script into tokens; "{" directly followed by a name and "}"
// (a GUID) is one word.
std::vector<Token> Lex(std::u16string_view s) {
  std::vector<Token> tokens;
  int line = 1;
  std::size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c == u'\n') ++line;
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    // A doubled quote adds one quote to the name and a single one ends it: 'it''s' yields it's.
    // Line breaks inside the quotes are kept and counted, so the token carries the line of its
    // closing quote.
    if (c == u'\'') {
      std::u16string text;
      for (++i;; ++i) {
        if (i >= s.size()) throw ScriptError(line, "unterminated quoted name");
        if (s[i] == u'\'') {
          if (i + 1 < s.size() && s[i + 1] == u'\'') {
            text += u'\'';
            ++i;
            continue;
          }
          break;
        }
        if (s[i] == u'\n') ++line;
        text += s[i];
      }
      ++i;
      tokens.push_back({Token::kQuoted, std::move(text), line});
      continue;
    }
    // With no break character between the braces, "{abc}" is one word, while "{ abc }" falls
    // through and becomes kOpen, a word and kClose. "{}" has nothing inside and becomes two
    // tokens.
    if (c == u'{') {
      std::size_t end = i + 1;
      while (end < s.size() && !IsBreak(s[end])) ++end;
      if (end > i + 1 && end < s.size() && s[end] == u'}') {
        tokens.push_back({Token::kWord, std::u16string(s.substr(i, end + 1 - i)), line});
        i = end + 1;
        continue;
      }
    }
    if (c == u'{' || c == u'}' || c == u'=') {
      Token::Kind kind = c == u'{' ? Token::kOpen : c == u'}' ? Token::kClose : Token::kEquals;
      tokens.push_back({kind, {}, line});
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && !IsBreak(s[end])) ++end;
    tokens.push_back({Token::kWord, std::u16string(s.substr(i, end - i)), line});
    i = end;
  }
  // The end token lets the parser look ahead without a bounds check and gives errors at the end of
  // the text a line.
  tokens.push_back({Token::kEnd, {}, line});
  return tokens;
}

struct ScriptValue {
  std::u16string name;
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
};

// The default value is kept apart from the named ones because unregistration treats it
// differently: it may still be present in a key that is about to be deleted.
struct ScriptKey {
  enum Flag { kNormal, kForceRemove, kNoRemove } flag = kNormal;
  std::u16string name;
  std::optional<ScriptValue> default_value;
  std::vector<ScriptValue> values;
  std::vector<ScriptKey> subkeys;
};

struct ScriptRoot {
  HKEY root;
  ScriptKey key;  // NoRemove, unnamed: the root itself
};

using Replacements = std::vector<std::pair<std::u16string, std::u16string>>;

// Recursive descent with one token of look-ahead: Block() reads entries and calls Key(), which
// calls Block() again for a nested block. The replacements are held by reference and must outlive
// the parser.
class ScriptParser {
 public:
  ScriptParser(std::vector<Token> tokens, const Replacements& replacements)
      : tokens_(std::move(tokens)), replacements_(replacements) {}

  std::vector<ScriptRoot> Parse() {
    std::vector<ScriptRoot> roots;
    while (Peek().kind != Token::kEnd) {
      const Token& t = Next();
      std::optional<RootedPath> root;
      if (t.kind == Token::kWord) root = ParseRootedPath(t.text);
      // A root must stand alone: HKCR passes, while HKCR\CLSID is a rooted path but is refused for
      // its non-empty path.
      if (!root || !root->path.empty()) Fail(t, "expected a root key (HKCR, HKCU or HKLM)");
      ScriptRoot r{root->root, {}};
      r.key.flag = ScriptKey::kNoRemove;
      Expect(Token::kOpen, "expected '{' after the root key");
      Block(r.key);
      roots.push_back(std::move(r));
    }
    return roots;
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  // Stays on the kEnd token once it is reached, so Peek() has a token to return however often this
  // is called.
  const Token& Next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  [[noreturn]] static void Fail(const Token& t, const std::string& what) {
    throw ScriptError(t.line, what);
  }
  void Expect(Token::Kind kind, const char* what) {
    if (Next().kind != kind) Fail(tokens_[pos_ - 1], what);
  }
  static bool IsWord(const Token& t, std::u16string_view word) {
    return t.kind == Token::kWord && EqualsIgnoreCase(t.text, word);
  }

  // A name or text with %Name% replaced.
  std::u16string Text(const Token& t) {
    if (t.kind != Token::kWord && t.kind != Token::kQuoted) Fail(t, "expected a name");
    std::u16string out;
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      if (t.text[i] != u'%') {
        out += t.text[i];
        continue;
      }
      // In "%%" the closing sign is the next character, which leaves an empty name and yields one
      // percent sign. A replacement is appended without being scanned again, so percent signs
      // inside it stay as they are.
      std::size_t end = t.text.find(u'%', i + 1);
      if (end == t.text.npos) Fail(t, "unterminated %Name%");
      std::u16string_view name(t.text.data() + i + 1, end - i - 1);
      if (name.empty()) {
        out += u'%';
      } else {
        auto it = std::find_if(replacements_.begin(), replacements_.end(),
                               [&](const auto& r) { return EqualsIgnoreCase(r.first, name); });
        if (it == replacements_.end()) Fail(t, "no replacement for %" + ToUtf8(name) + "%");
        out += it->second;
      }
      i = end;
    }
    return out;
  }

  // "s 'text'" or "d number" after '='.
  void Data(ScriptValue& value) {
    const Token& kind = Next();
    if (IsWord(kind, u"s")) {
      // The terminating NUL is part of the stored bytes: 'ab' becomes three UTF-16 units, 6 bytes.
      std::u16string text = Text(Next()) + u'\0';
      value.type = REG_SZ;
      value.data.resize(text.size() * sizeof(char16_t));
      std::memcpy(value.data.data(), text.data(), value.data.size());
    } else if (IsWord(kind, u"d")) {
      const Token& number = Next();
      std::u16string text = Text(number);
      std::optional<DWORD> n = ParseNumber(text);
      if (!n) Fail(number, "bad number '" + ToUtf8(text) + "'");
      value.type = REG_DWORD;
      value.data.resize(sizeof(DWORD));
      std::memcpy(value.data.data(), &*n, sizeof(DWORD));
    } else {
      Fail(kind, "expected s or d after '='");
    }
  }

  // Reads decimal, or hexadecimal after 0x: "0x1F" is 31. Signs, spaces, empty text and values
  // above 0xFFFFFFFF give nullopt.
  static std::optional<DWORD> ParseNumber(std::u16string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
      base = 16;
      text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char16_t c : text) {
      int d = detail::HexDigit(c);
      if (d < 0 || d >= base) return std::nullopt;
      n = n * base + static_cast<unsigned>(d);
      // Tested after each digit, so n is at most 0xFFFFFFFF before the next multiplication and
      // cannot overflow 64 bits.
      if (n > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<DWORD>(n);
  }

  // The entries of a block up to and including its '}'.
  void Block(ScriptKey& key) {
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Token::kClose) {
        Next();
        return;
      }
      if (t.kind == Token::kEnd) Fail(t, "missing '}'");
      // Only the bare word val starts a value; a subkey of that name has to be quoted as 'val'.
      if (IsWord(t, u"val")) {
        Next();
        ScriptValue value;
        value.name = Text(Next());
        Expect(Token::kEquals, "expected '=' after the value name");
        Data(value);
        key.values.push_back(std::move(value));
        continue;
      }
      key.subkeys.push_back(Key());
    }
  }

  ScriptKey Key() {
    // Keys nest no deeper than the registry allows; this also bounds the recursion.
    if (++depth_ > kMaxDepth) Fail(Peek(), "keys nested too deeply");
    ScriptKey key;
    if (IsWord(Peek(), u"ForceRemove")) {
      key.flag = ScriptKey::kForceRemove;
      Next();
    } else if (IsWord(Peek(), u"NoRemove")) {
      key.flag = ScriptKey::kNoRemove;
      Next();
    }
    const Token& name = Next();
    key.name = Text(name);
    // Checked after replacement, so the expanded text has to be a valid path too. RegisterKey and
    // UnregisterKey rely on the name not being empty: RegDeleteTree with an empty subkey path
    // would delete the parent.
    if (!IsValidKeyPath(key.name)) Fail(name, "bad key name '" + ToUtf8(key.name) + "'");
    if (Peek().kind == Token::kEquals) {
      Next();
      key.default_value.emplace();
      Data(*key.default_value);
    }
    if (Peek().kind == Token::kOpen) {
      Next();
      Block(key);
    }
    --depth_;
    return key;
  }

  std::vector<Token> tokens_;
  static constexpr int kMaxDepth = 512;
  std::size_t pos_ = 0;
  int depth_ = 0;
  const Replacements& replacements_;
};

LSTATUS SetAll(RegKey& key, const ScriptKey& k) {
  if (k.default_value) {
    LSTATUS s = key.WriteBinary(u"", k.default_value->data, k.default_value->type);
    if (s != ERROR_SUCCESS) return s;
  }
  for (const ScriptValue& v : k.values) {
    LSTATUS s = key.WriteBinary(v.name, v.data, v.type);
    if (s != ERROR_SUCCESS) return s;
  }
  return ERROR_SUCCESS;
}

// An existing key is reused and keeps values and subkeys that the script does not mention, unless
// ForceRemove deletes it first. A root node has an empty name and so stands for the root key
// itself.
LSTATUS RegisterKey(HKEY parent, const ScriptKey& k) {
  if (k.flag == ScriptKey::kForceRemove) {
    LSTATUS s = RegDeleteTree(parent, k.name.c_str());
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return s;
  }
  LSTATUS status = ERROR_SUCCESS;
  auto key = RegKey::Create(parent, k.name, KEY_ALL_ACCESS, &status);
  if (!key) return status;
  status = SetAll(*key, k);
  for (std::size_t i = 0; status == ERROR_SUCCESS && i < k.subkeys.size(); ++i) {
    status = RegisterKey(key->get(), k.subkeys[i]);
  }
  return status;
}

// A key or value that is already gone counts as done, so unregistering twice succeeds. Subkeys go
// first, because the later test for remaining subkeys has to see the result of their removal.
LSTATUS UnregisterKey(HKEY parent, const ScriptKey& k) {
  LSTATUS status = ERROR_SUCCESS;
  if (k.flag == ScriptKey::kForceRemove) {
    status = RegDeleteTree(parent, k.name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
  }
  auto key = RegKey::Open(parent, k.name, KEY_ALL_ACCESS, &status);
  if (!key) return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
  for (const ScriptKey& sub : k.subkeys) {
    status = UnregisterKey(key->get(), sub);
    if (status != ERROR_SUCCESS) return status;
  }
  for (const ScriptValue& v : k.values) {
    status = key->DeleteValue(v.name);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
  }
  if (k.flag == ScriptKey::kNoRemove || !key->SubkeyNames().empty()) return ERROR_SUCCESS;
  // Only the key's own default value may remain; anything else belongs to others.
  for (const std::u16string& name : key->ValueNames()) {
    // The script's named values are gone by now, so a value with a name is foreign; a default
    // value is foreign when the script sets none.
    if (!name.empty() || !k.default_value) return ERROR_SUCCESS;
  }
  key->Close();
  status = RegDeleteKey(parent, k.name.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

// Keeps one entry per name, so the first match that the parser finds is the latest value.
void Registrar::AddReplacement(std::u16string_view name, std::u16string_view value) {
  for (auto& r : replacements_) {
    if (EqualsIgnoreCase(r.first, name)) {
      r.second = value;
      return;
    }
  }
  replacements_.emplace_back(name, value);
}

HRESULT Registrar::Register(std::u16string_view script) {
  return Run(script, true);
}

HRESULT Registrar::Unregister(std::u16string_view script) {
  return Run(script, false);
}

// error_ is cleared first and set only for a script error, so after a registry failure it is empty
// and the HRESULT alone tells what happened.
HRESULT Registrar::Run(std::u16string_view script, bool do_register) {
  error_.clear();
  std::vector<ScriptRoot> roots;
  try {
    roots = ScriptParser(Lex(script), replacements_).Parse();
  } catch (const ScriptError& e) {
    error_ = e.what();
    return E_INVALIDARG;
  }
  for (const ScriptRoot& r : roots) {
    LSTATUS status = do_register ? RegisterKey(r.root, r.key) : UnregisterKey(r.root, r.key);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  }
  return S_OK;
}

HRESULT RunRegistrationScript(
    WORD id, std::span<const std::pair<std::u16string, std::u16string>> replacements,
    bool do_register) {
  const auto bytes = FindResourceBytes(u"REGISTRY", id);
  if (!bytes) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  // The resource is read as UTF-8 bytes with an explicit length, so it needs no terminating NUL.
  const std::u16string script =
      ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  Registrar registrar;
  for (const auto& [name, value] : replacements) registrar.AddReplacement(name, value);
  const HRESULT hr = do_register ? registrar.Register(script) : registrar.Unregister(script);
  if (FAILED(hr) && !registrar.error().empty()) {
    std::fprintf(stderr, "registration script: %s\n", registrar.error().c_str());
  }
  return hr;
}

}  // namespace pellam
