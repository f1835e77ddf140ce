/*
 * Feeds a document to translation as UTF-16 text and gathers the results for output. Open either
 * keeps an importer's finished text in whole_text_ or opens a stream with a byte range; Prepare,
 * called next, settles the code page or reads the settings of a deferred list. LoadMore then moves
 * the text chunk by chunk into text_window_. Results leave as text through AppendTranslatedText
 * and FlushText, or as sentences through CollectSentences and FlushSentences, which write numbered
 * part files. An empty whole_text_ means "read the stream" throughout.
 */
#include "batch/documents/text_doc.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdexcept>

#include "framework/codes/charset_code_pages.h"
#include "batch/documents/file_exceptions.h"
#include "batch/documents/html_charset.h"
#include "batch/documents/html_text.h"
#include "batch/documents/newline_conversion.h"
#include "batch/documents/style_options.h"
#include "batch/documents/vantrel_pref_file.h"
#include "framework/app/app_exceptions.h"
#include "framework/codes/code_pages.h"
#include "platform/base/hresult_exception.h"
#include "platform/text/text_stream_decoder.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

// The value of the leading decimal digits, INT_MAX when it is larger.
int ParseLeadingDigits(std::string_view text) {
  // Wider than int, so that ten times a value already capped at INT_MAX still fits. "1252x" gives
  // 1252, and text without a leading digit gives 0.
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
  }
  return static_cast<int>(value);
}

constexpr UINT kUtf8CodePage = 65001;

// Non-ASCII text that is valid UTF-8; a sample cut from a longer file may
// end in the first bytes of a character.
bool IsUtf8Text(std::string_view sample, bool cut) {
  // Pure ASCII says nothing about the encoding, so it is left to the detection by source language.
  if (std::none_of(sample.begin(), sample.end(), [](char c) { return (c & 0x80) != 0; }))
    return false;
  // A UTF-8 character has at most four bytes, so a cut leaves at most three of an unfinished one.
  // A sample ending in E3 81, two bytes of a three-byte character, passes once drop is 2. An uncut
  // text must be valid as it stands.
  for (std::size_t drop = 0; drop <= (cut ? 3U : 0U) && drop < sample.size(); ++drop) {
    if (Utf8ToUtf16(sample.substr(0, sample.size() - drop), BadUnits::kRefuse)) return true;
  }
  return false;
}

// One line of a deferred list: bytes up to LF (not kept), NULs dropped, a
// CR LF kept as LF and a lone CR as LF. nullopt when the line holds more than
// `limit` bytes (the rest of it is read); "" at the end of the file.
std::optional<std::string> ReadListLine(std::FILE* stream, std::size_t limit) {
  std::string line;
  bool too_long = false;
  for (int c; (c = std::fgetc(stream)) != EOF;) {
    if (c == '\n') break;
    if (c == '\0') continue;
    if (c == '\r') {
      const int next = std::fgetc(stream);
      line += '\n';
      if (next == '\n') break;
      // The byte after a lone CR goes back, so that the next turn treats it like any other,
      // dropping it if it is NUL.
      if (next != EOF) std::ungetc(next, stream);
    } else {
      line += static_cast<char>(c);
    }
    // The flag stays set while the line is emptied again and again, so the rest of a huge line is
    // read up to its end without the memory growing past the limit.
    if (line.size() > limit) {
      too_long = true;
      line.clear();
    }
  }
  if (too_long) return std::nullopt;
  return line;
}

// A dictionary a list may name: a plain file name, or a path whose folders
// (".." resolved) lie inside `folder`.
bool IsInsideFolder(std::string_view name, const std::filesystem::path& folder) {
  if (folder.empty() || name.empty()) return false;
  const std::filesystem::path path(name);
  const std::filesystem::path full =
      (path.is_absolute() ? path : folder / path).lexically_normal();
  const std::filesystem::path base = folder.lexically_normal();
  // Compared folder by folder, not as strings: with the base /data/dict, /data/dict2/a shares the
  // text but differs in its second folder. "sub/../a" becomes /data/dict/a and passes, while
  // "../a" becomes /data/a and is refused.
  const auto [end, rest] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  // A base written with a trailing slash ends in an empty element, which may differ without harm.
  if (end != base.end() && !end->empty()) return false;
  // Something must be left beyond the base, so the folder itself is no dictionary.
  return rest != full.end() && full.filename() != "..";
}

// A source link the output may carry: http, https or file, no control
// characters.
bool IsLinkableUrl(std::string_view url) {
  std::string lower(url.substr(0, 8));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.starts_with("http://") && !lower.starts_with("https://") &&
      !lower.starts_with("file://"))
    return false;
  // Without the cast, non-ASCII bytes would be negative where char is signed and would count as
  // control characters.
  return std::none_of(url.begin(), url.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The outputs for which Open needs HTML and Office input as plain text.
bool IsTextLikeOutput(DocumentKind kind) {
  return kind == DocumentKind::kText || kind == DocumentKind::kPeldocWorkspace ||
         kind == DocumentKind::kTmx;
}

// The importer's text, a single blank for an empty one; `Failure` when the
// importer is missing or fails.
template <typename Failure>
std::u16string ImportOrThrow(const TextDoc::Importers::Reader& reader,
                             const std::filesystem::path& path, const std::u16string& name,
                             bool empty_fails = false) {
  std::optional<std::u16string> text;
  if (reader) text = reader(path);
  if (!text || (empty_fails && text->empty())) throw Failure{{FileErrorInfo(ToUtf8(name))}};
  // The blank keeps whole_text_ from being empty, which GetTotalSize, Prepare and LoadMore would
  // take as a sign to read the stream.
  if (text->empty()) return u" ";
  return std::move(*text);
}

}  // namespace

TextDoc::TextDoc(std::filesystem::path path, FilePtr stream, std::string_view code_page)
    : AppDoc(std::move(path), std::move(stream)), code_page_(ParseLeadingDigits(code_page)) {}

TextDoc::~TextDoc() = default;

std::FILE* TextDoc::Open(const char* mode, DocumentKind output_kind) {
  ResetLoading();
  // A decoder or a held-back CR from an earlier reading would otherwise leak into the start of
  // this one.
  decoder_.reset();
  pending_cr_ = false;
  const std::u16string name = GetDisplayName();
  switch (kind()) {
    case DocumentKind::kHtml:
      // A code page given to the constructor wins over the one the page declares. An unknown
      // charset name leaves 0, and detection follows later.
      if (code_page_ == 0) {
        const std::string charset =
            importers_.html_charset ? importers_.html_charset(path()) : ReadHtmlCharset(path());
        if (const std::optional<UINT> page = framework::CodePageOfCharsetName(charset))
          code_page_ = static_cast<int>(*page);
      }
      // Without the window's importer the page is read here, once Prepare
      // knows the source language that tells an undeclared code page.
      html_as_text_ = IsTextLikeOutput(output_kind) && !importers_.html_text;
      if (IsTextLikeOutput(output_kind) && importers_.html_text)
        whole_text_ = ImportOrThrow<HtmlConnotReadException>(importers_.html_text, path(), name);
      break;
    case DocumentKind::kPdf:
      whole_text_ = ToLFNewlines(
          ImportOrThrow<PDFConnotReadException>(importers_.pdf_text, path(), name, true));
      if (whole_text_.empty()) whole_text_ = u" ";
      total_size_ = GetTotalSize();
      return nullptr;
    case DocumentKind::kWord:
    case DocumentKind::kRtf:
    case DocumentKind::kExcel:
    case DocumentKind::kPowerPoint: {
      // Null without any text: for these outputs the document is not read here.
      if (!IsTextLikeOutput(output_kind)) return nullptr;
      std::optional<std::u16string> text;
      if (importers_.office_text) text = importers_.office_text(path());
      // The second importer is tried only when the first gives no result; an empty text counts as
      // a result.
      if (!text && kind() == DocumentKind::kRtf && importers_.rtf_text)
        text = importers_.rtf_text(path());
      if (!text) throw OfficeConnotReadException{{FileErrorInfo(ToUtf8(name))}};
      whole_text_ = text->empty() ? u" " : std::move(*text);
      total_size_ = GetTotalSize();
      return nullptr;
    }
    default:
      break;
  }
  set_stream(OpenInputFile(path().string(), mode));
  if (whole_text_.empty()) set_data_range(0, FileLength(stream()));
  total_size_ = GetTotalSize();
  return stream();
}

long long TextDoc::GetTotalSize() {
  // UTF-16 units for imported text, bytes for a stream. LoadMore counts loaded_ in the same unit,
  // so the two can be compared.
  if (!whole_text_.empty()) return static_cast<long long>(whole_text_.size());
  return data_end_ - data_start_;
}

void TextDoc::Prepare(const PrepareContext& context) {
  if (!whole_text_.empty() || stream() == nullptr) return;
  if (html_as_text_) {
    ReadHtmlAsText(context.source_language);
    return;
  }
  if (std::fseek(stream(), data_start_, SEEK_SET) != 0)
    ThrowFileError(ToUtf8(GetDisplayName()), errno);
  // The limit suits the header alone. A longer first line comes back as nullopt, which here just
  // means that this is no deferred list.
  std::optional<std::string> first = ReadListLine(stream(), kDeferredListHeader.size() + 1);
  if (std::ferror(stream())) ThrowFileError(ToUtf8(GetDisplayName()), errno);
  if (first && *first == kDeferredListHeader) {
    ReadDeferredList(context);
    return;
  }
  if (code_page_ == 0) DetectCodePage(context.source_language);
  // The header check, and detection if it ran, have moved the stream, so it goes back to the start
  // of the data.
  if (std::fseek(stream(), data_start_, SEEK_SET) != 0)
    ThrowFileError(ToUtf8(GetDisplayName()), errno);
}

// Leaves the stream behind the sample, so both callers seek to data_start_ before they read on.
void TextDoc::DetectCodePage(std::u16string_view source_language) {
  const long long sample_size = std::min<long long>(kChunkUnits, data_end_ - data_start_);
  std::string sample(static_cast<std::size_t>(std::max(0LL, sample_size)), '\0');
  if (std::fseek(stream(), data_start_, SEEK_SET) != 0)
    ThrowFileError(ToUtf8(GetDisplayName()), errno);
  const std::size_t got = std::fread(sample.data(), 1, sample.size(), stream());
  if (got < sample.size() && std::ferror(stream())) ThrowFileError(ToUtf8(GetDisplayName()), errno);
  // Cut to the bytes really read. A sample that is still full may end inside a character, and
  // IsUtf8Text is told so.
  sample.resize(got);
  // Text in this system's own encoding needs no guess; the others are
  // told apart by the source language.
  code_page_ = IsUtf8Text(sample, got == kChunkUnits)
                   ? static_cast<int>(kUtf8CodePage)
                   : static_cast<int>(framework::DetectCodePage(sample, source_language));
}

void TextDoc::ReadHtmlAsText(std::u16string_view source_language) {
  if (code_page_ == 0) DetectCodePage(source_language);
  if (std::fseek(stream(), data_start_, SEEK_SET) != 0)
    ThrowFileError(ToUtf8(GetDisplayName()), errno);
  // The page decoded as a file of text is, then its body's text.
  while (!end_of_input()) LoadMore(0);
  // The loads above consumed nothing, so the window holds the whole page.
  const std::u16string text = HtmlBodyText(text_window());
  // Set only after loading, because LoadMore serves from whole_text_ as soon as it is not empty.
  // The reset below makes the next load start at its first unit.
  whole_text_ = text.empty() ? u" " : text;
  decoder_.reset();
  pending_cr_ = false;
  ResetLoading();
}

// Expects the stream just behind the header line, where Prepare leaves it.
void TextDoc::ReadDeferredList(const PrepareContext& context) {
  const auto corrupt = [&] { return CorruptFile{{FileErrorInfo(ToUtf8(GetDisplayName()))}}; };
  for (std::size_t count = 0;; ++count) {
    std::optional<std::string> line = ReadListLine(stream(), kMaxListLineBytes);
    if (std::ferror(stream())) ThrowFileError(ToUtf8(GetDisplayName()), errno);
    if (!line) throw corrupt();  // over-long
    if (line->empty()) break;    // the settings end (or the file does)
    // Lines starting with ";" are not stored but still count towards the limit.
    if (count >= kMaxListSettingLines) throw corrupt();
    if ((*line)[0] != ';') AddSettingLine(*line);
  }
  // The text to translate starts behind the line that ended the settings, so range and size are
  // set anew without them.
  const long long body = std::ftell(stream());
  if (body < 0) ThrowFileError(ToUtf8(GetDisplayName()), errno);
  set_data_range(body, data_end_);
  total_size_ = GetTotalSize();

  const int dictionaries = GetSettingInt("NumberOfDictionaries", 0);
  if (dictionaries > kMaxListDictionaries) throw corrupt();
  // Gathered first and applied at the end, so a list found corrupt halfway leaves the style
  // untouched.
  std::vector<std::pair<std::string, std::string>> writes;
  for (int i = 1; i <= dictionaries; ++i) {
    const std::string value = GetSettingString("Dictionary" + std::to_string(i), "");
    if (value.empty()) continue;
    if (!IsInsideFolder(value, context.dictionary_folder)) throw corrupt();
    // The list counts from 1 and the style from 0: Dictionary1 becomes Dictionary_0. An empty
    // entry is skipped but keeps its number, which leaves a gap.
    writes.emplace_back("Dictionary_" + std::to_string(i - 1), value);
  }
  // A word other than "fastest" or "best" gives the middle value 50; the strength below falls back
  // to "1" in the same way.
  const std::string speed = GetSettingString("AVS", "normal");
  writes.emplace_back("TranslationSpeed",
                      speed == "fastest" ? "0" : speed == "best" ? "100" : "50");
  const std::string strength = GetSettingString("LSTR", "normal");
  writes.emplace_back("LearningStrength",
                      strength == "strong" ? "Strong" : strength == "weak" ? "Weak" : "1");
  if (context.style == nullptr) throw std::logic_error("a deferred list needs the job's style");
  for (const auto& [name, value] : writes) context.style->Set(ToUtf16(name), ToUtf16(value));

  const std::string url = GetSettingString("URL1", "");
  // A refused link becomes empty, and that also turns the header off, even where the list asks for
  // one.
  set_source_url(IsLinkableUrl(url) ? url : std::string());
  set_include_header(GetSettingBool("IncludeHeader", true) && !source_url().empty());
  // Opening the result and deleting the source are decided by the stored preferences, not by the
  // list.
  VantrelPrefFile prefs;
  set_open_after_translation(prefs.ReadBool(vantrel_pref::kLoadAfterDeferredTranslation, false));
  set_delete_source_after_translation(
      prefs.ReadBool(vantrel_pref::kDeleteSourceAfterDeferredTranslation, false));
}

// Does not refresh total_size_; Open and ReadDeferredList do so right after their calls.
void TextDoc::set_data_range(long long start, long long end) {
  data_start_ = start;
  data_end_ = end;
}

void TextDoc::AppendTranslatedText(std::u16string_view text, bool add_space) {
  pending_output_ += text;
  // Only the last character of this piece counts, and only the ASCII marks listed: "Yes." becomes
  // "Yes. ", while an ideographic full stop gets no blank.
  if (add_space && !text.empty() &&
      std::u16string_view(u"!\"'.?").find(text.back()) != std::u16string_view::npos)
    pending_output_ += u' ';
}

void TextDoc::FlushText() {
  // A workspace output is written as parts, never as text.
  if (kind() == DocumentKind::kPeldocWorkspace) return;
  // With a code page known the output is UTF-16LE, whatever that page is; with 0 it is UTF-8
  // without a byte order mark.
  if (code_page_ != 0) {
    std::u16string text = ToCRLFNewlines(pending_output_);
    // Written once, by the first flush that gets here, even if there is no text yet.
    if (bom_pending_) text.insert(text.begin(), u'\uFEFF');
    bom_pending_ = false;
    pending_output_.clear();
    // UTF-16LE is the units as they lie in memory.
    static_assert(std::endian::native == std::endian::little);
    if (!text.empty()) WriteChecked(text.data(), text.size() * sizeof(char16_t));
    return;
  }
  const std::string bytes = ToCRLFNewlines(ToUtf8(pending_output_));
  pending_output_.clear();
  if (!bytes.empty()) WriteChecked(bytes.data(), bytes.size());
}

void TextDoc::LoadMore(std::size_t consumed) {
  text_window_.erase(0, std::min(consumed, text_window_.size()));
  if (!whole_text_.empty()) {
    const std::size_t offset = static_cast<std::size_t>(loaded_);
    // The inner minimum keeps the subtraction from wrapping around if the offset lies past the
    // end.
    std::size_t count =
        std::min(chunk_size_, whole_text_.size() - std::min(offset, whole_text_.size()));
    // A surrogate pair is never cut.
    if (count > 0 && offset + count < whole_text_.size() &&
        IsHighSurrogate(whole_text_[offset + count - 1]))
      ++count;
    text_window_.append(whole_text_, offset, count);
    loaded_ += static_cast<long long>(count);
    // A text that fills its chunks exactly needs one more call to end: with chunks of 4, a text of
    // 8 loads 4, 4 and then 0.
    if (count < chunk_size_) end_of_input_ = true;
    return;
  }
  if (stream() == nullptr) {
    end_of_input_ = true;
    return;
  }
  // Made at the first load, since the code page may be known only after Prepare.
  if (decoder_ == nullptr) {
    try {
      decoder_ = std::make_unique<TextStreamDecoder>(static_cast<UINT>(code_page_));
    } catch (const std::invalid_argument&) {
      throw framework::CodePageNotInstalledException{code_page_};
    }
  }
  const long long left = std::max(0LL, total_size_ - loaded_);
  const std::size_t wanted = static_cast<std::size_t>(std::min<long long>(chunk_size_, left));
  std::string bytes(wanted, '\0');
  const std::size_t got = wanted == 0 ? 0 : std::fread(bytes.data(), 1, wanted, stream());
  if (got < wanted && std::ferror(stream())) ThrowFileError(ToUtf8(GetDisplayName()), errno);
  bytes.resize(got);
  loaded_ += static_cast<long long>(got);
  // Measured against the full chunk, not against wanted, so a read shortened by the end of the
  // range is the last one. When the range ends exactly on a chunk, a further call reads nothing
  // and lets the decoder finish.
  const bool last = got < chunk_size_;
  std::u16string text;
  // The CR held back by the previous call goes in front of the newly decoded text.
  if (pending_cr_) text = u"\r";
  pending_cr_ = false;
  decoder_->Decode(bytes, last, text);
  // A CR at the end may be the first half of a CR LF cut by the boundary.
  if (!last && !text.empty() && text.back() == u'\r') {
    text.pop_back();
    // With "a" CR in one chunk and LF "b" in the next, the CR waits and the pair is converted as
    // one line break instead of two. The last chunk holds nothing back, so a final CR is not lost.
    pending_cr_ = true;
  }
  text_window_ += ToCRLFNewlines(text);
  end_of_input_ = last;
}

void TextDoc::CollectSentences(std::vector<TranslatedSentence> sentences,
                               std::vector<std::filesystem::path>& part_paths) {
  for (TranslatedSentence& sentence : sentences) {
    // Checked before a sentence is added, so a part may pass the byte limit by its last sentence.
    // With a limit of 100 and sentences of 60 each, the first two share a part, and the third
    // causes it to be written.
    if (collected_bytes_ >= part_byte_limit() || collected_.size() >= part_line_limit()) {
      WriteSentencesAsPart(collected_, part_paths);
      collected_.clear();
      collected_bytes_ = 0;
    }
    collected_bytes_ += sentence.Size();
    collected_.push_back(std::move(sentence));
  }
}

void TextDoc::FlushSentences(std::vector<std::filesystem::path>& part_paths) {
  std::vector<TranslatedSentence> part;
  std::size_t part_bytes = 0;
  for (TranslatedSentence& sentence : collected_) {
    // The same limits are applied again to what is still collected, which may fill more than one
    // part.
    if (part_bytes >= part_byte_limit() || part.size() >= part_line_limit()) {
      WriteSentencesAsPart(part, part_paths);
      part.clear();
      part_bytes = 0;
    }
    part_bytes += sentence.Size();
    part.push_back(std::move(sentence));
  }
  // With nothing collected, no part is written.
  if (!part.empty()) WriteSentencesAsPart(part, part_paths);
  collected_.clear();
  collected_bytes_ = 0;
}

void TextDoc::WriteSentencesAsPart(const std::vector<TranslatedSentence>& sentences,
                                   std::vector<std::filesystem::path>& part_paths) {
  if (!workspace_writer_) throw std::logic_error("no workspace writer set");
  std::filesystem::path part = NextPartPath();
  // Listed once written: a part that fails left no file (the writer's
  // promise) and is not the run's to remove.
  try {
    workspace_writer_(sentences, part);
  } catch (const HresultException& e) {
    // A storage failure is a failed write of the output; anything else (the
    // engine's records) a failed translation.
    if (e.hr() == STG_E_MEDIUMFULL) throw FileNoSpaceError{{FileErrorInfo(part.string(), ENOSPC)}};
    // A full disk is a storage failure too, so it had to be tested first. The HRESULT brings no
    // errno, and EIO is reported for the others.
    if (HRESULT_FACILITY(e.hr()) == FACILITY_STORAGE)
      throw FileWriteError{{FileErrorInfo(part.string(), EIO)}};
    throw;
  }
  part_paths.push_back(std::move(part));
}

std::filesystem::path TextDoc::NextPartPath() {
  const std::filesystem::path folder = path().parent_path();
  const std::string stem = path().stem().string();
  const std::string extension = path().extension().string();
  for (;;) {
    char number[16];
    // Three digits are a minimum, so part 1000 becomes "-1000", and the buffer has room for any
    // int. The counter moves on even if the name is taken or the write fails later.
    std::snprintf(number, sizeof number, "-%03d", part_counter_++);
    std::filesystem::path candidate = folder / (stem + number + extension);
    std::error_code error;
    // Names in use are skipped: if report-000 exists, report-001 is next. A check that itself
    // fails counts as "not there", which also keeps the loop from running on.
    if (!std::filesystem::exists(candidate, error)) return candidate;
  }
}

void TextDoc::AddSettingLine(std::string_view line) {
  // Split at the first "=", so "A=b=c" gives the value "b=c". A line without one becomes a key
  // with an empty value, and a repeated key takes the later value.
  const std::size_t equals = line.find('=');
  std::string key(line.substr(0, equals));
  settings_[key] =
      equals == std::string_view::npos ? std::string() : std::string(line.substr(equals + 1));
}

bool TextDoc::GetSettingBool(const std::string& key, bool fallback) const {
  const auto it = settings_.find(key);
  if (it == settings_.end()) return fallback;
  // Exact words only: "Yes" or "1" gives the fallback.
  if (it->second == "yes") return true;
  if (it->second == "no") return false;
  return fallback;
}

int TextDoc::GetSettingInt(const std::string& key, int fallback) const {
  const auto it = settings_.find(key);
  // Without a digit in front, as in "-3" or " 3", the fallback applies instead of 0, so the result
  // is negative only if the fallback is.
  if (it == settings_.end() || it->second.empty() || it->second[0] < '0' || it->second[0] > '9')
    return fallback;
  return ParseLeadingDigits(it->second);
}

std::string TextDoc::GetSettingString(const std::string& key, std::string fallback) const {
  const auto it = settings_.find(key);
  // A key that is present but empty gives "", not the fallback.
  return it == settings_.end() ? fallback : it->second;
}

}  // namespace pellam::batch
