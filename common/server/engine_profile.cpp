/*
 * Supplies the fixed settings of the JCt engine as one shared, read-only profile.
 */
#include "common/server/engine_profile.h"

namespace pellam {
namespace {

constexpr std::u16string_view kJCtDictionaries[] = {
    u"file:///_PellamUser.zdmjct",
    u"file:///User.zdujct",
    u"builtin://Halvorn J to Ct Dictionary.sdjct",
};

}  // namespace

const EngineProfile& JCtEngineProfile() {
  // Built on the first call, with concurrent first callers waiting for it; later calls return the
  // same object.
  static const EngineProfile profile{
      .pair = *FindEnginePair("P21JCtTranslationEngine"),
      .product_version = "21.0.0.3",
      .build_date = "Jun 26 2019",
      .default_dictionaries = kJCtDictionaries,
      .learning_folder = u"file:///User.lrnjct",
      .default_examples_file = "_PELLAMUSER.zdmjct",
  };
  return profile;
}

}  // namespace pellam
