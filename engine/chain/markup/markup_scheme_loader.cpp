/*
 * Turns a location into entries of a markup tag table. Load picks the built-in or the file route
 * by prefix; each asks the cache first and on a miss opens a stream for ReadAndStore. Read then
 * pulls tokens in a loop and hands the start of each item to its own reader. A reader that meets a
 * token it cannot use gives it back through PushBack, so the caller sees it next. The tokenizer,
 * the push-back slot and the sink are members shared by all these steps.
 */
#include "engine/chain/markup/markup_scheme_loader.h"

#include <fstream>
#include <optional>
#include <streambuf>
#include <vector>

#include "engine/chain/markup/builtin_markup_schemes.h"
#include "engine/chain/markup/file_exception.h"
#include "engine/chain/markup/sgml_markup_tags.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

using namespace markup_token;

constexpr std::string_view kBuiltinPrefix = "builtin://";
constexpr std::string_view kFilePrefix = "file:///";

// Cache keys keep the prefix, so that a resource and a file never share an
// entry. Resource names ignore case; file paths are taken as they are.
constexpr std::string_view kBuiltinKeyPrefix = "builtin:";
constexpr std::string_view kFileKeyPrefix = "file:";

// What separates the words of an item's attribute text.
constexpr std::u16string_view kWordSeparators = u" \t\n\r\f";

// Reads bytes held in memory without copying them.
class MemoryBuffer : public std::streambuf {
 public:
  // The buffer points into the caller's bytes, which must outlive it. No underflow is overridden,
  // so a stream on it meets its end after the last byte.
  explicit MemoryBuffer(std::string_view bytes) {
    char* begin = const_cast<char*>(bytes.data());  // only ever read
    setg(begin, begin, begin + bytes.size());
  }
};

// The words of an item's text after its keyword; a ">" ends the words.
std::vector<std::u16string_view> SplitMarkupWords(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  // Starting at the first separator skips the keyword: `<TAG NAME="B" EMPTY>` gives `NAME="B"` and
  // `EMPTY`.
  size_t pos = text.find_first_of(kWordSeparators);
  while (pos != std::u16string_view::npos) {
    const size_t start = text.find_first_not_of(kWordSeparators, pos);
    if (start == std::u16string_view::npos) break;
    size_t end = text.find_first_of(u" \t\n\r\f>", start);
    if (end == std::u16string_view::npos) end = text.size();
    // At a ">" the word would be empty and `pos` would stop advancing, so the loop has to end
    // here.
    if (start == end) break;
    words.push_back(text.substr(start, end - start));
    pos = end;
  }
  return words;
}

// The text after the word's first "=", without one double quote directly
// after the "=" and one at the very end.
std::u16string_view GetAttributeValue(std::u16string_view word) {
  const size_t equals = word.find(u'=');
  if (equals == std::u16string_view::npos || equals + 1 == word.size()) return {};
  size_t begin = equals + 1;
  if (word[begin] == u'"') ++begin;
  size_t end = word.size();
  if (word.back() == u'"') --end;
  // For `NAME="` the single quote is counted at both ends, giving begin 6 and end 5; the
  // comparison keeps the length from wrapping around.
  return begin < end ? word.substr(begin, end - begin) : std::u16string_view();
}

bool StartsWithNoCase(std::u16string_view word, std::u16string_view keyword) {
  return word.size() >= keyword.size() && EqualsIgnoreCase(word.substr(0, keyword.size()), keyword);
}

// The code point a UNICODEHEX word gives: hexadecimal digits after an
// optional "x". No digits, a character that is no digit, a value beyond the
// code space or a surrogate give no code.
std::optional<char32_t> ParseHexValue(std::u16string_view word) {
  // `UNICODEHEX="x00E9"` leaves the digits 00E9 and gives 0xE9.
  std::u16string_view digits = GetAttributeValue(word);
  if (!digits.empty() && (digits[0] == u'x' || digits[0] == u'X')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  char32_t value = 0;
  for (const char16_t c : digits) {
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<char32_t>(digit);
    // Checking after every digit keeps `value` from overflowing: it is at most 0x10FFFF before a
    // step and so at most 0x10FFFFF after it, however many digits follow.
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
  return value;
}

std::u16string Message(std::u16string_view format, std::u16string_view argument) {
  std::u16string text(format);
  // The format is searched once, before the argument goes in, so a "%s" inside the argument is
  // left as it is.
  if (const size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, argument);
  return text;
}

std::u16string_view MessageFor(int code) {
  switch (code) {
    case kErrorSchemeNotFound:
      return u"Cannot find the markup scheme file '%s'";
    case kErrorUnrecognizedInput:
      return u"Ignoring unrecognized input in markup scheme file: '%s'";
    case kErrorSchemeIncomplete:
      return u"Could not read all of markup scheme file '%s'";
    case kErrorUnrecognizedAttribute:
      return u"Ignoring unrecognized attribute in markup scheme file: '%s'";
    case kErrorEmptyAndAtomic:
      return u"Ignoring EMPTY attribute because '%s' is also marked as atomic (TREATASEMPTY).";
  }
  return u"%s";
}

}  // namespace

// The loader keeps a reference, so a cache passed in must outlive it.
MarkupSchemeLoader::MarkupSchemeLoader(MarkupSchemeCache& cache) : cache_(cache) {}

bool MarkupSchemeLoader::Load(MarkupTags& scheme, std::string_view location, TokenTextStore* store,
                              MarkupSchemeErrorSink* sink) {
  sink_ = sink;
  bool loaded = false;
  if (location.starts_with(kBuiltinPrefix)) {
    loaded = LoadBuiltin(scheme, location.substr(kBuiltinPrefix.size()));
  } else if (location.starts_with(kFilePrefix)) {
    loaded = LoadFile(scheme, location.substr(kFilePrefix.size()));
  }
  if (loaded) scheme.set_text_store(store);
  return loaded;
}

bool MarkupSchemeLoader::LoadBuiltin(MarkupTags& scheme, std::string_view name) {
  const std::string key = std::string(kBuiltinKeyPrefix) + ToUtf8(ToUpper(ToUtf16(name)));
  if (cache_.Lookup(key, std::nullopt, scheme)) return true;
  const std::optional<std::string_view> text = FindBuiltinMarkupScheme(name);
  if (!text || text->empty()) {
    Report(kSeverityError, kErrorSchemeNotFound, ToUtf16(name));
    return false;
  }
  // The stream only points to the buffer, so the buffer is declared first and destroyed last.
  MemoryBuffer buffer(*text);
  std::istream input(&buffer);
  // The result is not examined: a scheme whose reading stopped part-way still counts as found.
  ReadAndStore(scheme, name, input, key, std::nullopt);
  return true;
}

bool MarkupSchemeLoader::LoadFile(MarkupTags& scheme, std::string_view path) {
  const std::string key = std::string(kFileKeyPrefix) + std::string(path);
  // The time is taken before the file is read, so that a change while reading
  // makes the next load read it again.
  std::optional<FileTime> time;
  try {
    time = GetFileLastWriteTime(path);
  } catch (const FileNotFoundException&) {
    // A file that vanished after it was cached is a miss like any other.
    cache_.Erase(key);
  }
  // Without a time neither the cache nor the file is tried; `file` stays closed and control
  // reaches the not-found report below.
  if (time && cache_.Lookup(key, time, scheme)) return true;
  std::ifstream file;
  // Binary mode hands the bytes to the tokenizer without any line-end translation.
  if (time) file.open(std::string(path), std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    Report(kSeverityError, kErrorSchemeNotFound, ToUtf16(path));
    return false;
  }
  ReadAndStore(scheme, path, file, key, time);
  return true;
}

void MarkupSchemeLoader::ReadAndStore(MarkupTags& scheme, std::string_view source,
                                      std::istream& input, std::string_view key,
                                      const std::optional<FileTime>& time) {
  // Read into tables of their own, so that the cache holds the scheme alone
  // and not what the caller's table held before.
  SGMLMarkupTags read;
  if (Read(read, source, input, sink_)) cache_.Store(key, time, read);
  scheme.CopyFrom(read);
}

bool MarkupSchemeLoader::Read(MarkupTags& scheme, std::string_view source, std::istream& input,
                              MarkupSchemeErrorSink* sink) {
  sink_ = sink;
  tokenizer_.SetInput(&input);
  // A token left over from an earlier Read would otherwise be delivered ahead of the new input.
  pushed_kind_ = 0;
  std::u16string text;
  for (;;) {
    // An exception from the tokenizer or from an item's reader ends the whole read. A tag being
    // read at that moment is lost, because ReadTag adds it only at its end; items already added
    // stay.
    try {
      switch (ReadToken(text)) {
        case kEndOfInput:
          return true;
        case kComment:
        case kWhiteSpace:
        case kHeader:
          break;
        case kTagStart:
          ReadTag(scheme, text);
          break;
        case kTranslateAttributesStart:
          ReadGlobalTranslateAttributes(scheme);
          break;
        case kCharRef:
          ReadCharRef(scheme, text);
          break;
        // Markers with no open item, such as a tag end on its own, also arrive here.
        default:
          Report(kSeverityWarning, kErrorUnrecognizedInput, text);
          break;
      }
    } catch (const std::exception&) {
      Report(kSeverityWarning, kErrorSchemeIncomplete, ToUtf16(source));
      return false;
    }
  }
}

int MarkupSchemeLoader::ReadToken(std::u16string& text) {
  if (pushed_kind_ == 0) return tokenizer_.NextToken(text);
  const int kind = pushed_kind_;
  // Emptying the slot before returning makes sure that the token is delivered once.
  pushed_kind_ = 0;
  text = std::move(pushed_text_);
  return kind;
}

// There is one slot. Each caller has just taken a token through ReadToken, which leaves the slot
// empty, so no pending token is overwritten.
void MarkupSchemeLoader::PushBack(int kind, std::u16string text) {
  pushed_kind_ = kind;
  pushed_text_ = std::move(text);
}

void MarkupSchemeLoader::ReadTag(MarkupTags& scheme, std::u16string_view text) {
  MarkupTagInfo info;
  std::u16string name;
  ReadTagHeader(text, name, info);
  std::u16string token;
  for (bool more = true; more;) {
    const int kind = ReadToken(token);
    switch (kind) {
      // A tag cut off by the end of the input is still added with what was read so far.
      case kEndOfInput:
      case kTagEnd:
        more = false;
        break;
      case kCanContainStart:
        // ReadNameList gives back the token that ended the list, so a list's end marker turns up
        // in this loop and is skipped by the cases below.
        ReadNameList(info.can_contain);
        break;
      case kRequiredContainersStart:
        ReadNameList(info.required_containers);
        break;
      case kDontCopyAttributesStart:
        ReadNameList(info.dont_copy_attributes);
        break;
      case kTranslateAttributesStart:
        ReadNameList(info.translate_attributes);
        break;
      case kComment:
      case kWhiteSpace:
      case kCanContainEnd:
      case kRequiredContainersEnd:
      case kDontCopyAttributesEnd:
      case kTranslateAttributesEnd:
        break;
      default:  // the next top-level item
        // A tag without its end marker finishes here, and Read handles the token as if the tag had
        // been closed. A stray word takes the same path and is reported there as unrecognized
        // input.
        PushBack(kind, std::move(token));
        more = false;
        break;
    }
  }
  scheme.AddTag(name, std::move(info));
}

void MarkupSchemeLoader::ReadTagHeader(std::u16string_view text, std::u16string& name,
                                       MarkupTagInfo& info) {
  struct Flag {
    std::u16string_view word;
    bool MarkupTagInfo::*field;
  };
  // Pairing each word with a pointer to its member lets one loop set whichever flag matches. Whole
  // words are compared, so TREATASEMPTY does not set `empty` as well.
  static constexpr Flag kFlags[] = {
      {u"EMPTY", &MarkupTagInfo::empty},
      {u"TREATASEMPTY", &MarkupTagInfo::treat_as_empty},
      {u"BREAKING", &MarkupTagInfo::breaking},
      {u"DONTCOPY", &MarkupTagInfo::dont_copy},
      {u"DONTTRANSLATE", &MarkupTagInfo::dont_translate},
  };
  for (const std::u16string_view word : SplitMarkupWords(text)) {
    bool known = false;
    for (const Flag& flag : kFlags) {
      if (EqualsIgnoreCase(word, flag.word)) {
        info.*flag.field = true;
        known = true;
        break;
      }
    }
    if (known) continue;
    // The "=" belongs to the keyword, so the value starts at index 5: `NAME="P"` gives P. Each
    // quote is removed on its own, whether or not the other is there.
    if (StartsWithNoCase(word, u"NAME=")) {
      std::u16string_view value = word.substr(5);
      if (!value.empty() && value.front() == u'"') value.remove_prefix(1);
      if (!value.empty() && value.back() == u'"') value.remove_suffix(1);
      name.assign(value);
    } else {
      Report(kSeverityWarning, kErrorUnrecognizedAttribute, word);
    }
  }
  // Tested after all words are read, so the order of the two flags in the scheme does not matter;
  // TREATASEMPTY wins.
  if (info.empty && info.treat_as_empty) {
    Report(kSeverityWarning, kErrorEmptyAndAtomic, name);
    info.empty = false;
  }
}

void MarkupSchemeLoader::ReadNameList(MarkupNameSet& names) {
  std::u16string token;
  for (;;) {
    const int kind = ReadToken(token);
    if (kind == kWord) {
      // Upper-casing makes `alt` and `ALT` one entry. It also matters later: HTMLTagTranslator
      // merges the global and the element's names by exact comparison, so a difference in case
      // would yield a name twice.
      names.insert(ToUpper(token));
    } else if (kind != kComment && kind != kWhiteSpace) {
      // The token that ends the list, its end marker included, is left for the caller to judge.
      PushBack(kind, std::move(token));
      return;
    }
  }
}

void MarkupSchemeLoader::ReadCharRef(MarkupTags& scheme, std::u16string_view text) {
  // A view into `text`, which stays valid because nothing here reads another token.
  std::u16string_view name;
  std::optional<char32_t> code;
  bool preserve = false;
  for (const std::u16string_view word : SplitMarkupWords(text)) {
    if (StartsWithNoCase(word, u"NAME")) {
      name = GetAttributeValue(word);
    } else if (StartsWithNoCase(word, u"UNICODEHEX")) {
      code = ParseHexValue(word);
    } else if (StartsWithNoCase(word, u"PRESERVE")) {
      preserve = true;
    }
  }
  // Checked after the loop, as the words may come in any order. Without a name nothing is added,
  // not even when a code was given.
  if (name.empty()) {
    Report(kSeverityWarning, kErrorUnrecognizedInput, text);
    return;
  }
  // Recorded apart from the code, so a preserved name is kept even when its code is unusable and
  // the warning below is sent.
  if (preserve) scheme.AddPreservedName(name);
  // A reference without a usable code cannot be substituted either way.
  if (code) {
    scheme.AddCharacterReference(*code, name);
  } else {
    Report(kSeverityWarning, kErrorUnrecognizedInput, text);
  }
}

void MarkupSchemeLoader::ReadGlobalTranslateAttributes(MarkupTags& scheme) {
  // Names are gathered here first, so an exception in the middle of the list adds none of them to
  // the scheme.
  MarkupNameSet names;
  ReadNameList(names);
  for (const std::u16string& name : names) scheme.AddGlobalTranslateAttribute(name);
  std::u16string token;
  // Only the list's own end marker is consumed. When it is missing, the token belongs to the next
  // item and goes back to Read.
  if (const int kind = ReadToken(token); kind != kTranslateAttributesEnd)
    PushBack(kind, std::move(token));
}

void MarkupSchemeLoader::Report(int severity, int code, std::u16string_view argument) {
  if (sink_ == nullptr) return;
  // Read also reports from inside its exception handler, where an exception from the sink would
  // otherwise leave Load.
  try {
    sink_->LogError(severity, code, argument, Message(MessageFor(code), argument));
  } catch (...) {
    // A report that fails is not a failure of the load.
  }
}

}  // namespace pellam::chain
