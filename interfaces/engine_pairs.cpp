/*
 * Turns the constant rows of the two engine tables into lookups, display names and type-library
 * descriptors. PairAt joins both tables under one index, and the array from Libraries uses the
 * same index, so IndexOf leads from a row to its library. The libraries are built together on
 * first use, by EngineTypeLibrary or RegisterEngineInterfaces, and kept for the rest of the
 * process. The Find functions return pointers into the tables themselves, which is the form
 * EngineTypeLibrary needs.
 */
#include "interfaces/engine_pairs.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/composite_engine.h"
#include "interfaces/dictionary_browsing.h"
#include "interfaces/engine_locator.h"
#include "interfaces/translation_engine.h"
#include "platform/com/interface_registry.h"

namespace pellam {
namespace {

constexpr std::size_t kPairCount = std::size(kEnginePairs) + std::size(kOutsideEnginePairs);

// Every row, the suite's first: the index of a row is its place here.
const EnginePair& PairAt(std::size_t index) {
  // With seven suite rows and two outside rows, index 6 is the last suite row, 7 is
  // kOutsideEnginePairs[0] and 8 is kOutsideEnginePairs[1].
  return index < std::size(kEnginePairs) ? kEnginePairs[index]
                                         : kOutsideEnginePairs[index - std::size(kEnginePairs)];
}

std::size_t IndexOf(const EnginePair& pair) {
  for (std::size_t i = 0; i < kPairCount; ++i) {
    // Rows are matched by address, not by content: a copy of an EnginePair is refused with the
    // exception below even if all its fields are equal.
    if (&PairAt(i) == &pair) return i;
  }
  throw std::invalid_argument("not a row of the engine tables");
}

// Differs from the next list only by IAlternateWord3 and IDictionaryBrowsingFinder. An interface
// added for every engine belongs in both lists, and a dictionary interface also in
// kDictionaryInterfaceNames.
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

// The local static is built by the first call, even when several threads call at once; later calls
// return the same array, so references into it stay good while the process runs.
std::array<PairLibrary, kPairCount>& Libraries() {
  static std::array<PairLibrary, kPairCount> libraries = [] {
    std::array<PairLibrary, kPairCount> out;
    for (std::size_t i = 0; i < kPairCount; ++i) {
      const EnginePair& pair = PairAt(i);
      PairLibrary& lib = out[i];
      // For the first row this gives "Halvorn J to Ct Translation Engine". It is set before the
      // coclasses because their descriptor refers to it.
      lib.engine_help = "Halvorn " + std::string(pair.short_tag) + " Translation Engine";
      for (const InterfaceDescriptor* descriptor : TranslationEngineInterfaceDescriptors()) {
        // A pair with dictionary services takes every descriptor; for the others, such as "Cs to
        // Ct", a descriptor is kept only if its name is not in the list. The match is by exact
        // name, so a renamed interface must be renamed there too.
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
      // Made last, since it refers to the finished interfaces and coclasses; adding to the vector
      // afterwards could move its elements.
      lib.library = TypeLibraryDescriptor{pair.libid,          pair.library, pair.library_major,
                                          kEngineLibraryMinor, pair.library, lib.interfaces,
                                          lib.coclasses};
    }
    return out;
  }();
  return libraries;
}

}  // namespace

const EnginePair* FindEnginePair(std::string_view program) {
  for (std::size_t i = 0; i < kPairCount; ++i) {
    // The comparison is exact, including case.
    if (PairAt(i).program == program) return &PairAt(i);
  }
  return nullptr;
}

const EnginePair* FindEngineByName(std::string_view name) {
  for (std::size_t i = 0; i < kPairCount; ++i) {
    const EnginePair& pair = PairAt(i);
    const std::string prog_id = EngineProgId(pair);
    // For the first row both "P21JCtTranslationEngine.TranslationEngine" and the same name with
    // ".1" match.
    if (name == prog_id || name == prog_id + ".1") return &pair;
    // An unlisted row is found by ProgID only: "ChineseS to English" gives null, although that row
    // exists.
    if (pair.listed && name == EngineLanguagePair(pair)) return &pair;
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
  // The version comes from the row, so the outside pair "E to J" gives "Pellam2020 E to J
  // Translation Engine 17.0", while rows that keep the default end in "11.0".
  return EngineVersionIndependentFullName(pair) + " " + std::string(pair.version);
}

const TypeLibraryDescriptor& EngineTypeLibrary(const EnginePair& pair) {
  // Takes a reference to a table row, as the Find functions return; anything else makes IndexOf
  // throw std::invalid_argument.
  return Libraries()[IndexOf(pair)].library;
}

void RegisterEngineInterfaces() {
  RegisterTranslationEngineIdl();
  RegisterCompositeEngineIdl();
  RegisterDictionaryBrowsingIdl();
  RegisterEngineLocatorIdl();
  // Registers the kept descriptors, not temporaries, and builds them here if nothing has asked for
  // one yet.
  for (const PairLibrary& lib : Libraries()) RegisterTypeLibrary(lib.library);
}

}  // namespace pellam
