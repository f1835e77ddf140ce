/*
 * Implements the COM converter for old user data. CanConvert reads just the header, while Convert
 * parses the whole file, converts it in memory and then writes the target. A Reporter passes
 * messages, counts and progress to the client's callbacks and skips those that are missing.
 * Failures inside the work are thrown or returned within GuardComCall, so that the caller gets an
 * HRESULT, and Convert signals Done after success and failure alike.
 */
#include "standins/old_versions/user_data_converter_object.h"

#include <fstream>
#include <string>

#include "platform/base/hresult.h"
#include "platform/base/win_error.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "platform/fs/suite_paths.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"
#include "standins/old_versions/old_data_conversion.h"

namespace pellam::standins {
namespace {

constexpr char16_t kProductInfoKey[] = u"SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo";

// The user's "AmbBrowser" folder, made when missing: the per-user base folder
// (HKCU "UserPathRoot", else the documents folder) and the product's data
// path below it (HKLM "UserPathRoot", else none).
std::filesystem::path ExampleBrowserFolder() {
  // A missing key and a missing value both read as empty text, which the code below treats as not
  // set.
  auto read = [](HKEY root) -> std::u16string {
    std::optional<RegKey> key = RegKey::Open(root, kProductInfoKey, KEY_READ);
    if (!key) return {};
    return key->ReadString(u"UserPathRoot").value_or(u"");
  };
  // Registry paths may use backslashes, which are turned into slashes before the path is built.
  auto native = [](std::u16string text) {
    for (char16_t& unit : text) {
      if (unit == u'\\') unit = u'/';
    }
    return std::filesystem::path(ToUtf8(text));
  };
  std::filesystem::path base = native(read(HKEY_CURRENT_USER));
  // An empty or relative user path is not usable as a base, so the documents folder takes its
  // place.
  if (!base.is_absolute()) base = ShellFolderPath(ShellFolder::kPersonal);
  // relative_path drops a leading root: "/Data/User" becomes "Data/User". Joining an absolute path
  // with the / operator would discard base altogether.
  std::filesystem::path relative = native(read(HKEY_LOCAL_MACHINE)).relative_path();
  const std::filesystem::path folder = base / relative / "AmbBrowser";
  std::error_code error;
  // The error_code overload does not throw for file system errors, so each of them can be reported
  // as STG_E_PATHNOTFOUND. A folder that already exists is no error.
  std::filesystem::create_directories(folder, error);
  if (error) throw HresultException(STG_E_PATHNOTFOUND);
  return folder;
}

// The two callbacks of one conversion; each may be missing.
class Reporter {
 public:
  Reporter(IDispatch* error_callback, IDispatch* progress_callback) {
    ComPtr<IDispatch>(error_callback).As(&errors_);
    ComPtr<IDispatch>(progress_callback).As(&progress_);
  }

  void Start() {
    float frequency = 0;
    if (progress_) progress_->get_NotificationFrequency(&frequency);
  }
  void Message(std::u16string_view text) {
    if (!errors_) return;
    Variant empty;
    // The second argument tells the two uses of LogError apart: 0 here with text and empty
    // variants, 1 in Counts with four numbers and empty text.
    errors_->LogError(0, 0, *empty, *empty, *empty, *empty, Bstr(text).Get());
  }
  void Counts(const ConversionCounts& counts) {
    if (!errors_) return;
    errors_->LogError(0, 1, *Variant(LONG{counts.processed}), *Variant(LONG{counts.registered}),
                      *Variant(LONG{counts.duplicates}), *Variant(LONG{counts.errors}),
                      Bstr(u"").Get());
  }
  void Progress(int32_t processed) {
    if (progress_) progress_->NoteBytesProcessed(processed);
  }
  void Done(bool normally) {
    if (progress_) progress_->Done(normally ? 1 : 0);
  }

 private:
  ComPtr<ITranslationError> errors_;
  ComPtr<ISimpleTranslationProgress> progress_;
};

// Text with a lone surrogate is refused, because replacing the bad unit would yield a path the
// caller did not name. It throws, so callers run it inside GuardComCall.
std::filesystem::path PathOf(BSTR text) {
  std::optional<std::string> utf8 = Utf16ToUtf8(BstrView(text), BadUnits::kRefuse);
  if (!utf8) throw HresultException(E_INVALIDARG);
  return std::filesystem::path(*utf8);
}

}  // namespace

std::u16string_view ConverterProgId(OldDataKind kind) {
  switch (kind) {
    case OldDataKind::kEnglishJapaneseDictionary:
      return u"P21EJV6UDConverter.Converter";
    case OldDataKind::kJapaneseEnglishDictionary:
      return u"P21JEV4UDConverter.Converter";
    case OldDataKind::kExampleSentences:
      return u"P21JETMAV4Converter.Converter";
    case OldDataKind::kExampleBrowserData:
      return u"P21EWAmbConverter.FromV4ToV5";
  }
  // Reached only for a value outside the four enumerators.
  return {};
}

UserDataConverterObject::UserDataConverterObject(OldDataKind kind) : kind_(kind) {
  CoAddRefServerProcess();
}

UserDataConverterObject::~UserDataConverterObject() {
  CoReleaseServerProcess();
}

HRESULT UserDataConverterObject::CanConvert(BSTR old_file) {
  return GuardComCall({}, [&]() -> HRESULT {
    std::ifstream in(PathOf(old_file), std::ios::binary);
    if (!in) return STG_E_FILENOTFOUND;
    uint8_t header[OldDataFile::kHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // Passes on only the bytes actually read, so a file shorter than a header is not judged by the
    // zeros that fill the rest of the buffer.
    const auto found = OldDataFile::PeekHeader(std::span(header, static_cast<size_t>(in.gcount())));
    // Looks no further than the header: a file accepted here can still fail in Convert when its
    // entries are damaged.
    if (found && found->kind == kind_) return S_OK;
    return ReportError(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED),
                       u"Not a file this converter takes: " + std::u16string(BstrView(old_file)),
                       IID_IUserDataConverter, ConverterProgId(kind_));
  });
}

HRESULT UserDataConverterObject::Convert(BSTR old_file, BSTR target_file, ITranslationEngine3*,
                                         IDispatch* error_callback, IDispatch* progress_callback) {
  // Lives outside the guarded call so that Done can still be sent after the work has failed.
  Reporter reporter(error_callback, progress_callback);
  reporter.Start();
  const HRESULT hr = GuardComCall({}, [&]() -> HRESULT {
    try {
      const OldDataFile file = ReadOldDataFile(PathOf(old_file));
      // Thrown rather than returned, so that the handler below gives it the same message and error
      // information as a damaged file.
      if (file.kind != kind_) throw OldDataError("a file of another kind");
      std::filesystem::path target = PathOf(target_file);
      // Only the example-browser kind has a default target; for the other kinds an empty path is
      // an invalid argument.
      if (target.empty()) {
        if (kind_ != OldDataKind::kExampleBrowserData) return E_INVALIDARG;
        target = ExampleBrowserFolder() / "UserDict.am2";
      }
      const ConvertedData converted = ConvertOldData(
          file, [&](std::u16string_view line) { reporter.Message(line); },
          [&](int32_t processed) { reporter.Progress(processed); });
      // Reading and conversion are complete by now, so a file that cannot be parsed never gets as
      // far as touching the target. The counts go out only once the write has succeeded.
      WriteConvertedData(target, converted.text);
      reporter.Counts(converted.counts);
      return S_OK;
    } catch (const OldDataError& error) {
      // The client hears the reason twice, through its callback and through the COM error
      // information. Other exceptions, such as the one for a missing file, pass by this handler to
      // GuardComCall.
      reporter.Message(u"The old file cannot be converted: " + ToUtf16(error.what()));
      return ReportError(error.hr(), ToUtf16(error.what()), IID_IUserDataConverter,
                         ConverterProgId(kind_));
    }
  });
  reporter.Done(SUCCEEDED(hr));
  return hr;
}

}  // namespace pellam::standins
