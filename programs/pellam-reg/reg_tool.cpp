/*
 * Turns one command line into registry reads or writes and an exit status. Run parses the
 * arguments into Options, finds the command in a table of Commands methods and calls it with those
 * options. The methods turn key text into a root and path, and typed data into raw bytes. Trouble
 * travels as exceptions up to Run, which alone decides between status 1 and 2 and writes to the
 * error stream.
 */
#include "programs/pellam-reg/reg_tool.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/registry/reg_key.h"
#include "platform/registry/reg_text.h"
#include "platform/fs/atomic_file.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

constexpr char kUsage[] =
    "usage: pellam-reg query  KEY [-v NAME | -ve] [-s]\n"
    "       pellam-reg add    KEY [-v NAME | -ve] [-t TYPE] [-d DATA]\n"
    "       pellam-reg delete KEY [-v NAME | -ve]\n"
    "       pellam-reg export KEY FILE\n"
    "       pellam-reg import FILE\n"
    "KEY starts with HKCU, HKLM or HKCR (or their long names). TYPE is REG_SZ (the\n"
    "default), REG_EXPAND_SZ, REG_MULTI_SZ (items separated by \\0), REG_DWORD,\n"
    "REG_QWORD (decimal or 0x hex), REG_BINARY or REG_NONE (hex digits).\n";

// A mistake in the command line. It derives from the same base as Failure, so Run has to catch it
// ahead of std::exception to give status 2 and the usage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A well-formed command that could not be carried out. It has no handler of its own: Run's
// std::exception handler turns it into status 1 without the usage.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An absent `value` means the key itself, while an empty one means its default value, so test the
// optional and not the string.
struct Options {
  std::vector<std::string> positional;
  std::optional<std::string> value;  // -v NAME; "" for -ve
  std::optional<std::string> type;
  std::optional<std::string> data;
  bool subtree = false;
};

// Starts at `first` to step over the command. Options and positional arguments may be mixed in any
// order, and a repeated option replaces the earlier one.
Options ParseOptions(const std::vector<std::string>& args, std::size_t first) {
  Options o;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string flag = a.size() < 2 ? "" : AsciiToLower(a.substr(1));
    const bool known = flag == "v" || flag == "ve" || flag == "t" || flag == "d" || flag == "s";
    // "/" also starts file paths: only the known options count.
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/') || (a[0] == '/' && !known)) {
      // "/tmp/a.txt" lands here because "tmp/a.txt" is no known option, and "-" because it is too
      // short. "-x" does not, and ends as an unknown option below.
      o.positional.push_back(a);
      continue;
    }
    // Advances the loop's own index, so an operand is not examined as an option itself: in "-d -1"
    // the data is "-1".
    auto operand = [&]() -> std::string {
      if (++i >= args.size()) throw UsageError("-" + flag + " needs a value");
      return args[i];
    };
    if (flag == "v") {
      o.value = operand();
    } else if (flag == "ve") {
      o.value = "";
    } else if (flag == "t") {
      o.type = operand();
    } else if (flag == "d") {
      o.data = operand();
    } else if (flag == "s") {
      o.subtree = true;
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  return o;
}

RootedPath Key(const std::string& text) {
  auto key = ParseRootedPath(ToUtf16(text));
  if (!key) throw UsageError("a key starts with HKCU, HKLM or HKCR: " + text);
  return *key;
}

// Any root but the first two is named HKEY_CLASSES_ROOT, so accepting a further root needs a
// branch here too.
std::string Name(HKEY root) {
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  return "HKEY_CLASSES_ROOT";
}

std::string FullName(const RootedPath& key) {
  return Name(key.root) + (key.path.empty() ? "" : "\\" + ToUtf8(key.path));
}

// Adds no terminator: callers append the NULs that belong to the stored value. An empty view skips
// memcpy, as its pointers may be null.
std::vector<BYTE> UnitBytes(std::u16string_view units) {
  std::vector<BYTE> bytes(units.size() * 2);
  if (!bytes.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
  return bytes;
}

template <typename T>
std::vector<BYTE> NumberBytes(T number) {
  std::vector<BYTE> bytes(sizeof number);
  std::memcpy(bytes.data(), &number, sizeof number);
  return bytes;
}

// Accepts text that is a number from its first character to its last. The digit test refuses " 12"
// and "-1", which stoull would take, wrapping the latter to a huge value. The base is chosen here,
// so "010" is ten and not octal eight. A failed conversion sets `used` to 0, which can't match the
// length of non-empty text.
std::uint64_t Number(const std::string& text, std::uint64_t max) {
  std::size_t used = 0;
  unsigned long long n = 0;
  try {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    n = std::stoull(text, &used, hex ? 16 : 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || used != text.size() ||
      n > max) {
    throw UsageError("not a number in range: " + text);
  }
  return n;
}

// Reads two digits a byte: "00ff10" gives 00, ff, 10. Empty text gives no bytes, so REG_BINARY and
// REG_NONE can be stored without -d.
std::vector<BYTE> HexDigits(const std::string& text) {
  if (text.size() % 2 != 0) throw UsageError("binary data needs pairs of hex digits");
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::size_t used = 0;
    unsigned long n = 0;
    try {
      n = std::stoul(text.substr(i, 2), &used, 16);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != 2) throw UsageError("not hex digits: " + text);
    bytes.push_back(static_cast<BYTE>(n));
  }
  return bytes;
}

// The typed bytes `-t TYPE -d DATA` stand for.
std::pair<DWORD, std::vector<BYTE>> Data(const Options& o) {
  const std::string type = o.type ? AsciiToLower(*o.type) : "reg_sz";
  const std::string data = o.data.value_or("");
  auto text = Utf8ToUtf16(data, BadUnits::kRefuse);
  if (!text) throw UsageError("data is not UTF-8");
  // The terminator is part of the stored size: "ab" becomes three units, six bytes.
  if (type == "reg_sz") return {REG_SZ, UnitBytes(*text + u'\0')};
  if (type == "reg_expand_sz") return {REG_EXPAND_SZ, UnitBytes(*text + u'\0')};
  if (type == "reg_multi_sz") {
    std::u16string units;
    // The separator is the two typed characters backslash and zero, hence the step of 2.
    // "one\0two" becomes one, NUL, two, NUL, and the closing NUL below. Empty data skips the loop
    // and leaves just the closing NUL. An empty item is refused because its lone NUL would read as
    // the end of the list.
    for (std::size_t start = 0; !text->empty();) {
      std::size_t sep = text->find(u"\\0", start);
      std::u16string item = text->substr(start, sep == text->npos ? sep : sep - start);
      if (item.empty()) throw UsageError("a list item must not be empty");
      units += item + u'\0';
      if (sep == text->npos) break;
      start = sep + 2;
    }
    return {REG_MULTI_SZ, UnitBytes(units + u'\0')};
  }
  if (type == "reg_dword")
    return {REG_DWORD, NumberBytes(static_cast<DWORD>(Number(data, 0xFFFFFFFF)))};
  if (type == "reg_qword") return {REG_QWORD, NumberBytes(Number(data, UINT64_MAX))};
  if (type == "reg_binary") return {REG_BINARY, HexDigits(data)};
  if (type == "reg_none") return {REG_NONE, HexDigits(data)};
  // o.type is set here: without -t the type was reg_sz, which has returned above.
  throw UsageError("unknown type " + *o.type);
}

// Must run before a key from Open or Create is used, since it throws when that call failed.
void Check(LSTATUS status, const std::string& what) {
  if (status == ERROR_FILE_NOT_FOUND) throw Failure(what + ": not found");
  if (status != ERROR_SUCCESS) throw Failure(what + ": error " + std::to_string(status));
}

class Commands {
 public:
  Commands(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  void Query(const Options& o) {
    if (o.positional.size() != 1) throw UsageError("query takes one key");
    RootedPath where = Key(o.positional[0]);
    if (o.subtree && !o.value) {
      std::string text = ExportRegText(ToUtf16(o.positional[0]));
      // Drops the first line, the export format's heading. Without a newline, npos + 1 wraps to 0
      // and the whole text is kept.
      out_ << text.substr(text.find('\n') + 1);
      return;
    }
    LSTATUS status = ERROR_SUCCESS;
    auto key = RegKey::Open(where.root, where.path, KEY_READ, &status);
    Check(status, FullName(where));
    out_ << "[" << FullName(where) << "]\n";
    bool found = false;
    for (const RegValue& v : key->Values()) {
      // An empty o.value, from -ve, matches the value with the empty name, which is the registry's
      // default value.
      if (o.value && !EqualsIgnoreCase(v.name, ToUtf16(*o.value))) continue;
      found = true;
      out_ << FormatRegValue(v) << "\n";
    }
    if (o.value) {
      if (!found) throw Failure(FullName(where) + ": no value " + *o.value);
      return;
    }
    for (const std::u16string& sub : key->SubkeyNames()) {
      out_ << "[" << FullName(where) << "\\" << ToUtf8(sub) << "]\n";
    }
  }

  void Add(const Options& o) {
    if (o.positional.size() != 1) throw UsageError("add takes one key");
    if ((o.type || o.data) && !o.value) throw UsageError("-t and -d need -v NAME or -ve");
    RootedPath where = Key(o.positional[0]);
    std::optional<std::pair<DWORD, std::vector<BYTE>>> data;
    if (o.value) data = Data(o);  // checked before anything is written
    LSTATUS status = ERROR_SUCCESS;
    auto key = RegKey::Create(where.root, where.path, KEY_ALL_ACCESS, &status);
    Check(status, FullName(where));
    // Without a value name, add is done once the key exists. The bytes are already encoded for
    // their type, so WriteBinary serves all types.
    if (data)
      Check(key->WriteBinary(ToUtf16(*o.value), data->second, data->first), FullName(where));
  }

  void Delete(const Options& o) {
    if (o.positional.size() != 1) throw UsageError("delete takes one key");
    RootedPath where = Key(o.positional[0]);
    if (o.value) {
      LSTATUS status = ERROR_SUCCESS;
      auto key = RegKey::Open(where.root, where.path, KEY_ALL_ACCESS, &status);
      Check(status, FullName(where));
      Check(key->DeleteValue(ToUtf16(*o.value)), FullName(where) + ": value " + *o.value);
      return;
    }
    // An empty path would aim the tree delete below at the root itself.
    if (where.path.empty()) throw UsageError("a root key cannot be deleted");
    Check(RegDeleteTree(where.root, where.path.c_str()), FullName(where));
  }

  void Export(const Options& o) {
    if (o.positional.size() != 2) throw UsageError("export takes a key and a file");
    // The text is complete before any output starts, so an export that throws here writes nothing.
    std::string text = ExportRegText(ToUtf16(o.positional[0]));
    if (o.positional[1] == "-") {
      out_ << text;
    } else {
      WriteFileAtomically(o.positional[1],
                          {reinterpret_cast<const BYTE*>(text.data()), text.size()});
    }
  }

  void Import(const Options& o) {
    if (o.positional.size() != 1) throw UsageError("import takes one file");
    std::string text;
    if (o.positional[0] == "-") {
      text.assign(std::istreambuf_iterator<char>(in_), {});
    } else {
      std::vector<BYTE> bytes = ReadWholeFile(o.positional[0]);
      text.assign(bytes.begin(), bytes.end());
    }
    ImportRegText(text);
  }

 private:
  std::istream& in_;
  std::ostream& out_;
};

}  // namespace

int RegTool::Run(const std::vector<std::string>& args) {
  try {
    if (args.empty()) throw UsageError("no command");
    // Help counts only as the sole argument; followed by more, "-h" is looked up as a command and
    // refused.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) {
      out_ << kUsage;
      return 0;
    }
    const std::string command = AsciiToLower(args[0]);
    Options options = ParseOptions(args, 1);
    Commands commands(in_, out_);
    // Commands share one signature, so a new one needs a method and an entry here, keyed in lower
    // case because the lookup uses the lowered name.
    const std::map<std::string, void (Commands::*)(const Options&)> table = {
        {"query", &Commands::Query},   {"add", &Commands::Add},       {"delete", &Commands::Delete},
        {"export", &Commands::Export}, {"import", &Commands::Import},
    };
    auto it = table.find(command);
    if (it == table.end()) throw UsageError("unknown command " + args[0]);
    (commands.*(it->second))(options);
    out_.flush();
    return 0;
  } catch (const UsageError& e) {
    err_ << "pellam-reg: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    err_ << "pellam-reg: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace pellam
