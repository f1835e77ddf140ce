#include "composite/direct_engine_table.h"

#include "composite/language_pair.h"
#include "interfaces/engine_pairs.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/text/utf.h"

namespace pellam::composite {
namespace {

struct OutsideEngine {
  std::u16string_view pair_name;
  std::u16string_view progid;
};

// Engines of other language pairs, made by other products.
constexpr OutsideEngine kOutsideEngines[] = {
    {u"English to Japanese", u"P21EJTranslationEngine.TranslationEngine"},
    {u"Japanese to English", u"P21JETranslationEngine.TranslationEngine"},
    {u"English to French", u"P21EFTranslationEngine.TranslationEngine"},
    {u"French to English", u"P21FETranslationEngine.TranslationEngine"},
    {u"English to German", u"P21EGTranslationEngine.TranslationEngine"},
    {u"German to English", u"P21GETranslationEngine.TranslationEngine"},
    {u"English to Italian", u"P21EITranslationEngine.TranslationEngine"},
    {u"Italian to English", u"P21IETranslationEngine.TranslationEngine"},
    {u"English to Portuguese", u"P21EPTranslationEngine.TranslationEngine"},
    {u"Portuguese to English", u"P21PETranslationEngine.TranslationEngine"},
    {u"English to Spanish", u"P21ESTranslationEngine.TranslationEngine"},
    {u"Spanish to English", u"P21SETranslationEngine.TranslationEngine"},
    {u"English to Korean", u"P21EKTranslationEngine.TranslationEngine"},
    {u"Korean to English", u"P21KETranslationEngine.TranslationEngine"},
    {u"Japanese to Korean", u"P21JKTranslationEngine.TranslationEngine"},
    {u"Korean to Japanese", u"P21KJTranslationEngine.TranslationEngine"},
    {u"English to ChineseS", u"P21ECsTranslationEngine.TranslationEngine"},
    {u"ChineseT to English", u"P21CtETranslationEngine.TranslationEngine"},
    {u"English to ChineseT", u"P21ECtTranslationEngine.TranslationEngine"},
    {u"English to Russian", u"P21ERTranslationEngine.TranslationEngine"},
    {u"Russian to English", u"P21RETranslationEngine.TranslationEngine"},
};

// The script converters between the two Chinese scripts do not translate, so
// no chain uses them as a leg.
bool IsScriptConversion(const EnginePair& pair) {
  auto chinese = [](std::string_view language) { return language.starts_with("Chinese"); };
  return chinese(pair.source_language) && chinese(pair.target_language);
}

}  // namespace

std::optional<std::u16string> DirectEngineProgId(std::u16string_view pair_name) {
  for (const OutsideEngine& engine : kOutsideEngines) {
    if (engine.pair_name == pair_name) return std::u16string(engine.progid);
  }
  for (const EnginePair& pair : kEnginePairs) {
    if (!IsScriptConversion(pair) && ToUtf16(EngineLanguagePair(pair)) == pair_name) {
      return ToUtf16(EngineProgId(pair));
    }
  }
  return std::nullopt;
}

ComPtr<IDispatch> CreateEngineForLanguagePair(std::u16string_view source,
                                              std::u16string_view target) {
  const auto progid = DirectEngineProgId(MakePairName(source, target));
  if (!progid) return nullptr;
  CLSID clsid{};
  ThrowIfFailed(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progid->c_str()), &clsid));
  ComPtr<IDispatch> engine;
  ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER | CLSCTX_INPROC_HANDLER,
                                 IID_IDispatch, reinterpret_cast<void**>(engine.GetAddressOf())));
  return engine;
}

}  // namespace pellam::composite
