/*
 * Turns a key and its subtree into line-based UTF-8 text, and applies such text back to both
 * hives. Export resolves the rooted path and walks the keys recursively, writing a value in
 * readable form where that keeps its bytes exact and in hex otherwise. Import parses the whole
 * text into a list of changes before it touches the registry, so a syntax error changes nothing.
 * It then writes a journal and makes the changes under one batch per hive. Journals left by
 * interrupted imports go through the same parse and apply steps.
 */
#include "platform/registry/reg_text.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/base/guid.h"
#include "platform/registry/import_journal.h"
#include "platform/registry/reg_key.h"
#include "platform/registry/registry_store.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// A registry status as people read it: the reason for the usual failures.
std::string StatusText(LSTATUS status) {
  // Borrows the system's wording for the matching errno value; other statuses keep their number.
  switch (status) {
    case ERROR_DISK_FULL:
      return std::strerror(ENOSPC);
    case ERROR_ACCESS_DENIED:
      return std::strerror(EACCES);
    case ERROR_OUTOFMEMORY:
      return std::strerror(ENOMEM);
    default:
      return "error " + std::to_string(status);
  }
}

// Parse accepts nothing but blank and comment lines before this exact line. Changing it would make
// earlier exports and leftover journals unreadable.
constexpr std::string_view kHeader = "Pellam Registry 1";
// In UTF-16 units, for one path component and not the whole path.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

struct RootName {
  HKEY root;
  std::u16string_view name;
  std::u16string_view short_name;
};

// Parsing accepts either spelling in any letter case; export writes the long one.
const RootName kRoots[] = {
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER", u"HKCU"},
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE", u"HKLM"},
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT", u"HKCR"},
};

// Empty for a root outside the table. The callers here pass roots that ParseRootedPath took from
// the same table.
std::u16string_view RootNameOf(HKEY root) {
  for (const RootName& r : kRoots) {
    if (r.root == root) return r.name;
  }
  return {};
}

// Quoted text with \\, \", \n, \r and \t escaped; nullopt when the text holds
// another control character or a lone surrogate.
std::optional<std::string> Quote(std::u16string_view text) {
  std::u16string escaped;
  for (char16_t c : text) {
    switch (c) {
      case u'\\':
        escaped += u"\\\\";
        break;
      case u'"':
        escaped += u"\\\"";
        break;
      case u'\n':
        escaped += u"\\n";
        break;
      case u'\r':
        escaped += u"\\r";
        break;
      case u'\t':
        escaped += u"\\t";
        break;
      default:
        // The format has no escape for these. DataText answers nullopt by falling back to hex,
        // while FormatRegValue throws for a name.
        if (c < 0x20 || c == 0x7f) return std::nullopt;
        escaped += c;
    }
  }
  auto utf8 = Utf16ToUtf8(escaped, BadUnits::kRefuse);
  if (!utf8) return std::nullopt;
  return '"' + *utf8 + '"';
}

// Drops an odd last byte, so WholeString and WholeList check for an even size first.
std::u16string UnitsOf(const std::vector<std::uint8_t>& data) {
  std::u16string text(data.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
  return text;
}

// A string value's text when its bytes are exactly one NUL-terminated string.
std::optional<std::u16string> WholeString(const std::vector<std::uint8_t>& data) {
  // The shortest match is the NUL alone, an empty string. The bytes 61 00 00 00 give "a"; 61 00
  // without the NUL give nullopt and are exported as hex, so that import restores them exactly.
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string text = UnitsOf(data);
  if (text.back() != u'\0') return std::nullopt;
  text.pop_back();
  if (text.find(u'\0') != text.npos) return std::nullopt;
  return text;
}

// A list value's items when its bytes are exactly items, each with its NUL,
// and the closing NUL.
std::optional<std::vector<std::u16string>> WholeList(const std::vector<std::uint8_t>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string text = UnitsOf(data);
  if (text.back() != u'\0') return std::nullopt;
  text.pop_back();
  std::vector<std::u16string> items;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\0', start);
    // An item without its NUL or an empty item has no "multi:" form, as the parser refuses empty
    // items. The units a, NUL, b, NUL, NUL give {a, b}; a single NUL gives an empty list.
    if (end == text.npos || end == start) return std::nullopt;
    items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::string Hex(const std::vector<std::uint8_t>& data) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : ",%02x", data[i]);
    out += buf;
  }
  return out;
}

// Tries the readable form for the type and falls through to hex(type): when the bytes do not fit
// it exactly. A REG_DWORD of 3 bytes, for example, comes out as hex(4): with three bytes, so type
// and length survive a round trip.
std::string DataText(const RegValue& v) {
  char buf[32];
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    if (auto text = WholeString(v.data)) {
      if (auto quoted = Quote(*text)) return (v.type == REG_SZ ? "" : "expand:") + *quoted;
    }
  } else if (v.type == REG_MULTI_SZ) {
    if (auto items = WholeList(v.data)) {
      std::string out = "multi:";
      // One item that cannot be quoted abandons the whole list, and the value is written as hex.
      bool ok = true;
      for (std::size_t i = 0; ok && i < items->size(); ++i) {
        auto quoted = Quote((*items)[i]);
        ok = quoted.has_value();
        if (ok) out += (i == 0 ? "" : ",") + *quoted;
      }
      if (ok) return out;
    }
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD n;
    std::memcpy(&n, v.data.data(), 4);
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    return buf;
  } else if (v.type == REG_QWORD && v.data.size() == 8) {
    std::uint64_t n;
    std::memcpy(&n, v.data.data(), 8);
    std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(n));
    return buf;
  } else if (v.type == REG_BINARY) {
    return "hex:" + Hex(v.data);
  }
  std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
  return buf + Hex(v.data);
}

}  // namespace

std::string FormatRegValue(const RegValue& value) {
  // The default value is a bare @. A value really named @ is written in quotes, so the two stay
  // distinct.
  std::optional<std::string> name =
      value.name.empty() ? std::optional<std::string>("@") : Quote(value.name);
  if (!name) throw RegTextError("the value name " + ToUtf8(value.name) + " cannot be written");
  return *name + "=" + DataText(value);
}

namespace {

void ExportKey(const RegKey& key, const std::u16string& path, std::string& out) {
  auto header = Utf16ToUtf8(path, BadUnits::kRefuse);
  // Key lines have no escapes, so a line break in a name would split the header in two.
  if (!header || path.find_first_of(u"\r\n") != path.npos) {
    throw RegTextError("a key name below " + ToUtf8(path) + " cannot be written as text");
  }
  // A key's line comes before its values and subkeys, because import applies lines in order and
  // gives values to the latest key line.
  out += "[" + *header + "]\n";
  for (const RegValue& v : key.Values()) out += FormatRegValue(v) + "\n";
  for (const std::u16string& sub : key.SubkeyNames()) {
    // A subkey deleted meanwhile by another process is skipped.
    if (auto child = RegKey::Open(key.get(), sub)) ExportKey(*child, path + u"\\" + sub, out);
  }
}

// One change an imported text asks for.
struct Change {
  // The value stays empty for the two key kinds, and kDeleteValue fills in only its name.
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
  RootedPath key;
  RegValue value;
};

// Parses the pieces of one line. Its only state is the line number for error messages; its methods
// either return a result or throw through Fail.
class Parser {
 public:
  explicit Parser(int line) : line_(line) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw RegTextError("line " + std::to_string(line_) + ": " + what);
  }

  // A quoted text at `pos`, moving past it.
  std::u16string Quoted(std::string_view s, std::size_t& pos) const {
    // On return pos is one past the closing quote: for "a\"b"= it moves from 0 to 6, the index of
    // the equals sign.
    if (pos >= s.size() || s[pos] != '"') Fail("expected a quoted text");
    std::string text;
    for (++pos;; ++pos) {
      if (pos >= s.size()) Fail("unterminated quoted text");
      // Scanning bytes is enough, since no byte of a multi-byte UTF-8 sequence equals a quote or a
      // backslash.
      char c = s[pos];
      if (c == '"') break;
      if (c == '\\') {
        if (++pos >= s.size()) Fail("unterminated quoted text");
        switch (s[pos]) {
          case '\\':
            text += '\\';
            break;
          case '"':
            text += '"';
            break;
          case 'n':
            text += '\n';
            break;
          case 'r':
            text += '\r';
            break;
          case 't':
            text += '\t';
            break;
          default:
            Fail(std::string("unknown escape \\") + s[pos]);
        }
      } else {
        text += c;
      }
    }
    ++pos;
    auto units = Utf8ToUtf16(text, BadUnits::kRefuse);
    if (!units) Fail("quoted text is not UTF-8");
    return *units;
  }

  std::uint64_t Number(std::string_view digits, std::size_t max_digits) const {
    // The digit limit is also the overflow guard: 8 digits fit a DWORD and 16 fit 64 bits. Fewer
    // digits are accepted, so "1f" is 1 * 16 + 15 = 31.
    if (digits.empty() || digits.size() > max_digits) Fail("bad hexadecimal number");
    std::uint64_t n = 0;
    for (char c : digits) {
      int d = detail::HexDigit(static_cast<unsigned char>(c));
      if (d < 0) Fail("bad hexadecimal number");
      n = n * 16 + static_cast<unsigned>(d);
    }
    return n;
  }

  std::vector<std::uint8_t> HexBytes(std::string_view s) const {
    std::vector<std::uint8_t> bytes;
    // Empty text is a zero-length value; the loop would take it for one byte without digits and
    // fail.
    if (s.empty()) return bytes;
    std::size_t start = 0;
    for (;;) {
      // "01, 2,ff" gives 1, 2 and 255. A trailing comma leaves an empty last byte, which Number
      // refuses.
      std::size_t comma = s.find(',', start);
      std::string_view byte = s.substr(start, comma == s.npos ? s.npos : comma - start);
      while (!byte.empty() && byte.front() == ' ') byte.remove_prefix(1);
      while (!byte.empty() && byte.back() == ' ') byte.remove_suffix(1);
      bytes.push_back(static_cast<std::uint8_t>(Number(byte, 2)));
      if (comma == s.npos) return bytes;
      start = comma + 1;
    }
  }

  static std::vector<std::uint8_t> Bytes(const std::u16string& units) {
    std::vector<std::uint8_t> bytes(units.size() * 2);
    if (!bytes.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
  }

  // The data after "name=": its type and bytes, or nullopt for "-".
  std::optional<std::pair<DWORD, std::vector<std::uint8_t>>> Data(std::string_view s) const {
    auto after = [&](std::string_view prefix) -> std::optional<std::string_view> {
      if (!s.starts_with(prefix)) return std::nullopt;
      return s.substr(prefix.size());
    };
    // Import puts back the NUL that WholeString removed for export, so the stored bytes match
    // again.
    auto whole_quoted = [&](std::string_view rest) {
      std::size_t pos = 0;
      std::u16string text = Quoted(rest, pos);
      if (pos != rest.size()) Fail("unexpected text after the value");
      return Bytes(text + u'\0');
    };
    if (s == "-") return std::nullopt;
    if (s.starts_with('"')) return std::pair{REG_SZ, whole_quoted(s)};
    if (auto rest = after("expand:")) return std::pair{REG_EXPAND_SZ, whole_quoted(*rest)};
    if (auto rest = after("multi:")) {
      std::u16string units;
      std::size_t pos = 0;
      while (pos < rest->size()) {
        // The first item has no comma before it: at pos 0 the test short-circuits and pos does not
        // move. After a comma Quoted demands another item, so a trailing comma fails.
        if (pos > 0 && (*rest)[pos++] != ',') Fail("expected ',' between list items");
        std::u16string item = Quoted(*rest, pos);
        if (item.empty() || item.find(u'\0') != item.npos) Fail("a list item must not be empty");
        units += item + u'\0';
      }
      // The added NUL closes the list, so a bare "multi:" stores that NUL alone, as WholeList
      // expects of an empty list.
      return std::pair{REG_MULTI_SZ, Bytes(units + u'\0')};
    }
    if (auto rest = after("dword:")) {
      auto n = static_cast<DWORD>(Number(*rest, 8));
      std::vector<std::uint8_t> bytes(4);
      std::memcpy(bytes.data(), &n, 4);
      return std::pair{REG_DWORD, bytes};
    }
    if (auto rest = after("qword:")) {
      std::uint64_t n = Number(*rest, 16);
      std::vector<std::uint8_t> bytes(8);
      std::memcpy(bytes.data(), &n, 8);
      return std::pair{REG_QWORD, bytes};
    }
    if (auto rest = after("hex:")) return std::pair{REG_BINARY, HexBytes(*rest)};
    // Carries a type the readable forms do not cover, or bytes that do not fit them:
    // "hex(1):61,00" is a REG_SZ without its NUL.
    if (auto rest = after("hex(")) {
      std::size_t close = rest->find("):");
      if (close == rest->npos) Fail("expected hex(type):");
      auto type = static_cast<DWORD>(Number(rest->substr(0, close), 8));
      return std::pair{type, HexBytes(rest->substr(close + 2))};
    }
    Fail("unknown value data");
  }

 private:
  int line_;
};

std::vector<Change> Parse(std::string_view text) {
  std::vector<Change> changes;
  // The key that value lines belong to; empty before the first key line and after a deletion.
  std::optional<RootedPath> current;
  bool header_seen = false;
  int number = 0;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line may lack its newline.
    text.remove_prefix(eol == text.npos ? text.size() : eol + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == ';') continue;
    Parser p(number);
    if (!header_seen) {
      if (line != kHeader) p.Fail("expected the header line \"" + std::string(kHeader) + "\"");
      header_seen = true;
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') p.Fail("expected ']' at the end of the key line");
      // The line has at least two characters here, since a lone [ has already failed the test for
      // ]. Only the outer brackets are removed, so a key name may itself contain ].
      std::string_view inner = line.substr(1, line.size() - 2);
      bool remove = inner.starts_with('-');
      if (remove) inner.remove_prefix(1);
      auto units = Utf8ToUtf16(inner, BadUnits::kRefuse);
      if (!units) p.Fail("key path is not UTF-8");
      auto key = ParseRootedPath(*units);
      if (!key) p.Fail("unknown root key in " + std::string(inner));
      if (remove && key->path.empty()) p.Fail("a root key cannot be deleted");
      // Recorded even when no values follow, so empty keys are restored too. Apply also relies on
      // it to have a key open before the value changes.
      changes.push_back({remove ? Change::kDeleteKey : Change::kCreateKey, *key, {}});
      current = remove ? std::nullopt : key;
      continue;
    }
    if (!current) p.Fail("a value line must follow a key line");
    std::size_t pos = 0;
    std::u16string name;
    if (line.front() == '@') {
      pos = 1;
    } else {
      name = p.Quoted(line, pos);
      if (name.empty()) p.Fail("the default value is written @");
      if (name.size() > kMaxValueNameLength) p.Fail("value name too long");
    }
    // No space is allowed on either side of the equals sign.
    if (pos >= line.size() || line[pos] != '=') p.Fail("expected '=' after the value name");
    auto data = p.Data(line.substr(pos + 1));
    // Data answers nullopt for "-", which turns the line into a deletion.
    Change change{data ? Change::kSetValue : Change::kDeleteValue, *current, {}};
    change.value.name = std::move(name);
    if (data) {
      change.value.type = data->first;
      change.value.data = std::move(data->second);
    }
    changes.push_back(std::move(change));
  }
  // Reached by an empty text or one of comments alone.
  if (!header_seen) throw RegTextError("not a registry text: the header line is missing");
  return changes;
}

std::string Describe(const RootedPath& key) {
  std::u16string name(RootNameOf(key.root));
  if (!key.path.empty()) name += u"\\" + key.path;
  return ToUtf8(name);
}

}  // namespace

bool IsValidKeyPath(std::u16string_view path) {
  // Each component must have 1 to 255 units. "a\b" passes; an empty path, a leading or trailing
  // backslash and a doubled one all leave a component of length 0 and fail.
  for (std::size_t start = 0;;) {
    std::size_t end = path.find(u'\\', start);
    std::size_t length = (end == path.npos ? path.size() : end) - start;
    if (length == 0 || length > kMaxKeyNameLength) return false;
    if (end == path.npos) return true;
    start = end + 1;
  }
}

std::optional<RootedPath> ParseRootedPath(std::u16string_view text) {
  // "hkcu\Software\" gives HKEY_CURRENT_USER and "Software". Nullopt stands for an unknown root as
  // well as for a malformed path.
  std::size_t sep = text.find(u'\\');
  std::u16string_view root = text.substr(0, sep);
  std::u16string_view rest = sep == text.npos ? std::u16string_view() : text.substr(sep + 1);
  while (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  // An empty rest means the root itself, which IsValidKeyPath would refuse.
  if (!rest.empty() && !IsValidKeyPath(rest)) return std::nullopt;
  for (const RootName& r : kRoots) {
    if (EqualsIgnoreCase(root, r.name) || EqualsIgnoreCase(root, r.short_name)) {
      return RootedPath{r.root, std::u16string(rest)};
    }
  }
  return std::nullopt;
}

std::string ExportRegText(std::u16string_view rooted_path) {
  auto where = ParseRootedPath(rooted_path);
  if (!where) throw RegTextError("unknown root key in " + ToUtf8(rooted_path));
  auto key = RegKey::Open(where->root, where->path);
  if (!key) throw RegTextError("no key " + Describe(*where));
  // The key lines use the long root name, whichever spelling the caller gave.
  std::u16string path(RootNameOf(where->root));
  if (!where->path.empty()) path += u"\\" + where->path;
  std::string out = std::string(kHeader) + "\n";
  ExportKey(*key, path, out);
  return out;
}

namespace {

// Makes the changes in both hives, each in one transaction, the journal
// kept from the first commit until both are made.
void Apply(const std::vector<Change>& changes, ImportJournal& journal) {
  RegistryStore& store = RegistryStore::Get();
  // Both batches must exist before the first change, so that the writes below join them; an
  // exception before the commits rolls both back. Keep this order of locking the hives: threads
  // that took them in opposite orders could block each other.
  Hive::Batch user(store.user());
  Hive::Batch machine(store.machine());
  std::optional<RegKey> key;
  for (const Change& c : changes) {
    LSTATUS status = ERROR_SUCCESS;
    switch (c.kind) {
      case Change::kCreateKey:
        key = RegKey::Create(c.key.root, c.key.path);
        if (!key) throw RegTextError("cannot create " + Describe(c.key));
        break;
      case Change::kDeleteKey:
        // Closes the open key before the deletion, which may cover it. No value change can follow
        // until another key line sets it again, because Parse refuses such a line.
        key.reset();
        status = RegDeleteTree(c.key.root, c.key.path.c_str());
        // A key already gone is the wanted state; a replay of the same text may well meet one.
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
        break;
      case Change::kSetValue:
        // The key is open here, as Parse places a kCreateKey before the values of each key.
        status = key->WriteBinary(c.value.name, c.value.data, c.value.type);
        break;
      case Change::kDeleteValue:
        status = key->DeleteValue(c.value.name);
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
        break;
    }
    if (status != ERROR_SUCCESS) {
      throw RegTextError("cannot change " + Describe(c.key) + ": " + StatusText(status));
    }
  }
  try {
    // If this first commit fails, neither hive has changed and a new import's journal is removed
    // with its object. Once it succeeds the journal must outlive a failure of the second commit,
    // since only a replay can then complete the other hive.
    machine.Commit();
    journal.Keep();
    user.Commit();
  } catch (const SqliteError& e) {
    throw RegTextError("cannot save the import: " +
                       StatusText((e.code() & 0xff) == SQLITE_FULL ? ERROR_DISK_FULL : ERROR_CANTWRITE));
  }
  journal.Finish();
}

}  // namespace

void ImportRegText(std::string_view text) {
  std::vector<Change> changes = Parse(text);
  // All or nothing: one transaction per hive, committed once every change
  // is made, and a journal that finishes the second at the next open when
  // the process dies between the two commits.
  ImportJournal journal = [&] {
    try {
      // The journal lies beside the user hive, and FinishInterruptedImports searches the same
      // folder; the two must agree.
      return ImportJournal::Begin(RegistryStore::Get().user().file().parent_path(), text);
    } catch (const std::system_error& e) {
      throw RegTextError(std::string("cannot save the import: ") + e.what());
    }
  }();
  Apply(changes, journal);
}

void FinishInterruptedImports() {
  const auto folder = RegistryStore::Get().user().file().parent_path();
  // The vector holds the locks of all journals found until the loop ends, so another process
  // opening the registry meanwhile skips them.
  for (ImportJournal& journal : ImportJournal::Interrupted(folder)) {
    try {
      // Either hive may already hold these changes; setting the same states again does no harm.
      // Success removes the journal inside Apply.
      Apply(Parse(journal.text()), journal);
    } catch (const RegTextError& e) {
      // Kept for the next open; this one goes on with what the hives hold.
      std::fprintf(stderr, "registry: an interrupted import could not be finished: %s\n", e.what());
    }
  }
}

}  // namespace pellam
