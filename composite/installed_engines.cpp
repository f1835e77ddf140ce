#include "composite/installed_engines.h"

#include <algorithm>

#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"
#include "platform/text/char_class.h"

namespace pellam::composite {
namespace {

constexpr std::u16string_view kEnginesKey =
    u"Software\\" PELLAM_PRODUCT_PATH "\\TranslationEngines";

// A REG_SZ value's text; empty when it is missing or of another type.
std::u16string TextValue(const RegKey& key, std::u16string_view name) {
  for (const RegValue& value : key.Values()) {
    if (EqualsIgnoreAsciiCase(value.name, name)) {
      return value.type == REG_SZ ? key.ReadString(name).value_or(u"") : u"";
    }
  }
  return u"";
}

void AddOnce(std::vector<std::u16string>& list, const std::u16string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

InstalledEngines InstalledEngines::Read() {
  InstalledEngines engines;
  const auto root = RegKey::Open(HKEY_LOCAL_MACHINE, kEnginesKey);
  if (!root) return engines;
  for (const std::u16string& name : root->SubkeyNames()) {
    const auto entry = RegKey::Open(root->get(), name);
    if (!entry) continue;
    if (entry->ReadDword(u"WildCard").value_or(0) != 0) continue;
    const std::u16string source = TextValue(*entry, u"SourceLanguage");
    const std::u16string target = TextValue(*entry, u"TranslationLanguage");
    // An engine without both languages translates no pair anyone can name.
    if (source.empty() || target.empty()) continue;
    engines.pair_names_.push_back(MakePairName(source, target));
    AddOnce(engines.sources_, source);
    AddOnce(engines.targets_, target);
  }
  std::sort(engines.pair_names_.begin(), engines.pair_names_.end());
  return engines;
}

const InstalledEngines& InstalledEngines::Cached() {
  static const InstalledEngines engines = Read();
  return engines;
}

}  // namespace pellam::composite
