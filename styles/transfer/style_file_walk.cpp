/*
 * Turns a style's references into the list of files they stand for, companion files included. Run
 * gathers the references, sorts each by the accessor's name tests, gets paths from the engine's
 * helper and hands the results to Add, which applies the existence filter. Each entry records its
 * reference and the step from there to the file, so Rebase can repeat that step from another base
 * path.
 */
#include "styles/transfer/style_file_walk.h"

#include <cstdlib>
#include <system_error>

#include "common/style/preferences_accessor.h"
#include "framework/engines/hn_dictionary_information_helper.h"
#include "platform/base/hresult_exception.h"
#include "platform/text/utf.h"
#include "styles/transfer/user_data_kind.h"

namespace pellam::styles {
namespace {

constexpr std::string_view kEnglishToJapanese = "English to Japanese";
constexpr std::string_view kJapaneseToEnglish = "Japanese to English";
constexpr const char* kLearningWeights[] = {"Halvorn E to J Dictionary- Weights.xml",
                                            "Halvorn E to J Proper Noun- Weights.xml"};
constexpr std::string_view kWeightsSuffix = "- Weights.xml";

using Part = StyleFile::Part;

// The one derivation behind both the walk's entries and Rebase. From "u/memo.x", kReplaceExtension
// with ".pri" gives "u/memo.pri" and kAppend with "2" gives "u/memo.x2". Appending goes through
// the string because operator/ would put a separator before the tail.
std::filesystem::path DerivedPath(Part part, const std::string& tail,
                                  const std::filesystem::path& reference_path) {
  switch (part) {
    case Part::kSelf:
      return reference_path;
    case Part::kReplaceExtension:
      return std::filesystem::path(reference_path).replace_extension(tail);
    case Part::kAppend:
      return std::filesystem::path(reference_path.string() + tail);
    case Part::kInFolder:
      return reference_path / tail;
  }
  return reference_path;
}

class Walk {
 public:
  Walk(std::string_view direction, IDispatch* engine, IDispatch* prefs, StyleWalkOptions options)
      : direction_(direction), info_(engine), style_(prefs), options_(options) {}

  std::vector<StyleFile> Run() {
    // The order of gathering sets the order of the files, and with it the stream numbers of an
    // export. Export files without a manifest are paired by position, so a changed order would
    // mismatch them.
    std::vector<std::u16string> references = style_.ReadNumberedList(kDictionaryPrefix);
    for (std::u16string_view list : {u"UserSEFFile_", u"PreEditFile_", u"PostEditFile_"}) {
      Append(references, style_.ReadNumberedList(list));
    }
    std::u16string learning_folder;
    if (direction_ == kEnglishToJapanese) {
      const std::string use = ToUtf8(style_.GetPreference(u"UseLearning"));
      // atol gives 0 for empty or non-numeric text, which counts as off. The folder then stays
      // empty and no weights files are listed.
      if (std::atol(use.c_str()) != 0) learning_folder = style_.GetPreference(u"LearningDirectory");
    } else if (direction_ == kJapaneseToEnglish) {
      Append(references, style_.ReadNumberedList(u"LearningFile_"));
    }
    // Without the engine's dictionary information no path can be found; the answer is then an
    // empty list, not an error.
    if (!info_.available()) return {};
    std::filesystem::path learning_path;
    if (!learning_folder.empty()) learning_path = PathOf(kLearningFiles, learning_folder);

    for (const std::u16string& reference : references) {
      if (style_.IsSystemDictionaryName(reference)) {
        if (learning_path.empty()) continue;
        for (const char* weights : kLearningWeights) {
          Add({learning_path / weights, kLearningFiles, learning_folder, kLearningFiles,
               Part::kInFolder, weights});
        }
      } else if (style_.IsTechnicalDictionaryName(reference)) {
        const std::filesystem::path path = PathOf(kTechnicalDictionaries, reference);
        if (!learning_path.empty()) {
          // A dictionary file "Law.dic" gives "Law- Weights.xml". The weights are listed whether
          // or not include_technical asks for the dictionary itself.
          const std::string weights = path.stem().string() + std::string(kWeightsSuffix);
          Add({learning_path / weights, kLearningFiles, learning_folder, kLearningFiles,
               Part::kInFolder, weights});
        }
        if (options_.include_technical) {
          Add({path, kTechnicalDictionaries, reference, kTechnicalDictionaries, Part::kSelf, {}});
        }
      } else if (style_.IsUserDictionaryName(reference)) {
        const std::filesystem::path path = PathOf(kUserDictionaries, reference);
        const bool je = direction_ == kJapaneseToEnglish;
        // A Japanese-to-English user dictionary named "..._" is learning data.
        const LONG kind =
            je && path.stem().string().ends_with('_') ? kLearningFiles : kUserDictionaries;
        // When Add refuses the main file, its companions are not tried; otherwise each companion
        // passes the existence filter by itself.
        if (Add({path, kind, reference, kUserDictionaries, Part::kSelf, {}}) && je) {
          for (const char* extension : {".pri", ".tem"}) {
            Add({DerivedPath(Part::kReplaceExtension, extension, path), kind, reference,
                 kUserDictionaries, Part::kReplaceExtension, extension});
          }
        }
      } else if (style_.IsTMADictionaryName(reference)) {
        const std::filesystem::path path = PathOf(kTmaFiles, reference);
        if (Add({path, kTmaFiles, reference, kTmaFiles, Part::kSelf, {}}) &&
            direction_ == kJapaneseToEnglish) {
          for (const char* number : {"2", "3", "4"}) {
            Add({DerivedPath(Part::kAppend, number, path), kTmaFiles, reference, kTmaFiles,
                 Part::kAppend, number});
          }
        }
      } else {
        // References from "LearningFile_" have no branch of their own: one is listed if some name
        // test accepts it. The first match wins, and a reference that fits no test is passed over.
        for (LONG kind : {kSefFiles, kPreEditFiles, kPostEditFiles}) {
          if (IsKind(kind, reference)) {
            Add({PathOf(kind, reference), kind, reference, kind, Part::kSelf, {}});
            break;
          }
        }
      }
    }
    return std::move(files_);
  }

 private:
  static void Append(std::vector<std::u16string>& to, std::vector<std::u16string> items) {
    for (std::u16string& item : items) to.push_back(std::move(item));
  }

  bool IsKind(LONG kind, std::u16string_view reference) const {
    switch (kind) {
      case kSefFiles:
        return style_.IsSEFDictionaryName(reference);
      case kPreEditFiles:
        return style_.IsPreEditDictionaryName(reference);
      default:
        return style_.IsPostEditDictionaryName(reference);
    }
  }

  // The engine's path of a reference; a reference it cannot place fails the walk.
  std::filesystem::path PathOf(LONG kind, std::u16string_view reference) const {
    const std::u16string path = info_.GetDictionaryFilePath(kind, reference);
    if (path.empty()) throw HresultException(E_FAIL);
    return std::filesystem::path(ToUtf8(path));
  }

  bool Add(StyleFile file) {
    if (options_.only_existing && !FileExists(file.path)) return false;
    files_.push_back(std::move(file));
    return true;
  }

  // A view of the caller's text, which must outlive the walk; CollectStyleFiles finishes the walk
  // within one expression.
  std::string_view direction_;
  framework::HNDictionaryInformationHelper info_;
  PreferencesAccessor style_;
  StyleWalkOptions options_;
  std::vector<StyleFile> files_;
};

}  // namespace

std::filesystem::path Rebase(const StyleFile& file, const std::filesystem::path& reference_path) {
  return DerivedPath(file.part, file.tail, reference_path);
}

// Uses the error_code overload, so a path whose status cannot be read answers false and raises no
// filesystem error. Directories do not count as files.
bool FileExists(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::vector<StyleFile> CollectStyleFiles(std::string_view direction, IDispatch* engine,
                                         IDispatch* prefs, StyleWalkOptions options) {
  return Walk(direction, engine, prefs, options).Run();
}

}  // namespace pellam::styles
