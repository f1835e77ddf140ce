#include "interfaces/engine_pairs.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "interfaces/composite_engine.h"
#include "interfaces/dictionary_browsing.h"
#include "interfaces/engine_locator.h"
#include "interfaces/translation_engine.h"
#include "platform/com/interface_registry.h"

namespace pellam {
namespace {

constexpr std::size_t kPairCount = std::size(kEnginePairs);

const CoclassInterface kEngineInterfaces[] = {
    {&ITranslationEngine3::kIid, true, false},
    {&IAlternateWord3::kIid, false, false},
    {&IFinePOSInfo::kIid, false, false},
    {&ISentenceEndFinder3::kIid, false, false},
    {&IFeaturesSupported::kIid, false, false},
    {&IHalvornFileAnalyzer::kIid, false, false},
    {&IDictionaryBrowsingFinder::kIid, false, false},
    {&ITranslationContextProducer::kIid, false, false},
    {&IHNDictionaryInformation::kIid, false, false},
};
// The engine of a pair without dictionary services.
const CoclassInterface kEngineInterfacesWithoutDictionaries[] = {
    {&ITranslationEngine3::kIid, true, false},
    {&IFinePOSInfo::kIid, false, false},
    {&ISentenceEndFinder3::kIid, false, false},
    {&IFeaturesSupported::kIid, false, false},
    {&IHalvornFileAnalyzer::kIid, false, false},
    {&ITranslationContextProducer::kIid, false, false},
    {&IHNDictionaryInformation::kIid, false, false},
};
// What the type library of a pair without dictionary services leaves out.
constexpr std::string_view kDictionaryInterfaceNames[] = {
    "IDictionaryBrowsingFinder",
    "IDictionaryBrowsing",
    "IDictionaryBrowsingSchema",
    "IDictionaryBrowsing_DictionaryInfo",
    "IDictionaryBrowsing_DictionaryWatcher",
    "IDictionaryBrowsing_EntryDetailsView",
    "IDictionaryBrowsing_ExportEntry",
    "IDictionaryBrowsing_ExportImport",
    "IDictionaryBrowsing_Lookup",
    "IDictionaryBrowsing_UDEditing",
    "IDictionaryBrowsingLookupResultCallback",
    "IDictionaryChangeWatcher",
    "IDictionaryLookupResultEntry",
    "IDictionaryLookupResultEntry_UDEntry",
    "IUDValidationErrorDetails",
    "IAlternateWord3",
    "IAlternateWordsInfo2",
};

const CoclassInterface kPreferencesInterfaces[] = {
    {&ITranslationPreferences2::kIid, true, false},
    {&IDictionaryNameInfo::kIid, false, false},
};

// Storage behind the descriptors' views, built once.
struct PairLibrary {
  std::string engine_help;
  std::vector<const InterfaceDescriptor*> interfaces;
  std::array<CoclassDescriptor, 2> coclasses;
  TypeLibraryDescriptor library;
};

std::array<PairLibrary, kPairCount>& Libraries() {
  static std::array<PairLibrary, kPairCount> libraries = [] {
    std::array<PairLibrary, kPairCount> out;
    for (std::size_t i = 0; i < kPairCount; ++i) {
      const EnginePair& pair = kEnginePairs[i];
      PairLibrary& lib = out[i];
      lib.engine_help = "Halvorn " + std::string(pair.short_tag) + " Translation Engine";
      for (const InterfaceDescriptor* descriptor : TranslationEngineInterfaceDescriptors()) {
        if (pair.dictionary_interfaces ||
            std::find(std::begin(kDictionaryInterfaceNames), std::end(kDictionaryInterfaceNames),
                      descriptor->name) == std::end(kDictionaryInterfaceNames)) {
          lib.interfaces.push_back(descriptor);
        }
      }
      lib.coclasses = {CoclassDescriptor{pair.engine_clsid, "TranslationEngine", lib.engine_help,
                                         pair.dictionary_interfaces
                                             ? std::span<const CoclassInterface>(kEngineInterfaces)
                                             : kEngineInterfacesWithoutDictionaries},
                       CoclassDescriptor{pair.preferences_clsid, "TranslationPreferences",
                                         "TranslationPreferences Class", kPreferencesInterfaces}};
      lib.library = TypeLibraryDescriptor{pair.libid,          pair.library, kEngineLibraryMajor,
                                          kEngineLibraryMinor, pair.library, lib.interfaces,
                                          lib.coclasses};
    }
    return out;
  }();
  return libraries;
}

}  // namespace

const EnginePair* FindEnginePair(std::string_view program) {
  for (const EnginePair& pair : kEnginePairs) {
    if (pair.program == program) return &pair;
  }
  return nullptr;
}

std::string EngineProgId(const EnginePair& pair) {
  return std::string(pair.program) + ".TranslationEngine";
}

std::string EngineLanguagePair(const EnginePair& pair) {
  return std::string(pair.source_language) + " to " + std::string(pair.target_language);
}

std::string EngineVersionIndependentFullName(const EnginePair& pair) {
  return std::string(kEngineFamilyName) + " " + std::string(pair.short_tag) + " Translation Engine";
}

std::string EngineFullName(const EnginePair& pair) {
  return EngineVersionIndependentFullName(pair) + " " + std::string(kEngineMajorVersion);
}

const TypeLibraryDescriptor& EngineTypeLibrary(const EnginePair& pair) {
  return Libraries()[static_cast<std::size_t>(&pair - kEnginePairs)].library;
}

void RegisterEngineInterfaces() {
  RegisterTranslationEngineIdl();
  RegisterCompositeEngineIdl();
  RegisterDictionaryBrowsingIdl();
  RegisterEngineLocatorIdl();
  for (const PairLibrary& lib : Libraries()) RegisterTypeLibrary(lib.library);
}

}  // namespace pellam
