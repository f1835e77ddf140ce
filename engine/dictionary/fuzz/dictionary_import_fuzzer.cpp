// libFuzzer target for reading dictionary import documents: any input, taken
// as UTF-8, must give entries or be refused with an HRESULT failure (a parse
// error, a foreign document, a value an entry refuses); nothing else may
// escape and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/testing/fake_preferences.h"
#include "engine/dictionary/dictionary_browsing_manager.h"
#include "engine/dictionary/dictionary_browsing_schema.h"
#include "engine/dictionary/dictionary_entries_importer.h"
#include "platform/text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellam;
  using namespace pellam::engine::dictionary;
  static const auto style = MakeComObject<engine::testing::FakePreferences>();
  static const auto browsing = DictionaryBrowsingFactory(JCtDictionaryRules())(style.Get());
  static const auto schema = MakeComObject<DictionaryBrowsingSchema>(JCtDictionaryRules());
  ComPtr<IDictionaryBrowsing_UDEditing> editing;
  browsing->QueryInterface(IID_IDictionaryBrowsing_UDEditing,
                           reinterpret_cast<void**>(editing.GetAddressOf()));
  const std::u16string text = ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    DictionaryEntriesImporter(editing.Get(), schema.Get(), nullptr).Read(text);
  } catch (const HresultException&) {
  }
  return 0;
}
