#include "tools/browser/info_server_services.h"

#include <memory>
#include <optional>

#include "framework/app/app_exceptions.h"
#include "framework/engines/translation_engine_locator.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/fs/file_paths.h"

namespace pellam::tools::browser {

InfoServerServices DefaultInfoServerServices() {
  InfoServerServices services;
  auto locator = std::make_shared<std::optional<framework::TranslationEngineLocator>>();
  services.language_pairs = [locator](bool with_composite) {
    if (!*locator) {
      try {
        locator->emplace();
      } catch (const framework::TranslationEngineLocatorCreationError&) {
        throw HresultException(CO_E_SERVER_EXEC_FAILURE);
      }
    }
    return (*locator)->GetLanguagePairs(with_composite);
  };
  services.make_filter = [] { return framework::LanguagePairFilter::Create(); };
  services.make_helper = [] {
    CLSID clsid;
    ThrowIfFailed(CLSIDFromProgID(u"P21Helper.XlateHelper", &clsid));
    ComPtr<IXlateHelper7> helper;
    ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXlateHelper7,
                                   reinterpret_cast<void**>(helper.GetAddressOf())));
    return helper;
  };
  services.desktop = DefaultToolDesktop();
  services.program_folder = ProgramFolder();
  return services;
}

}  // namespace pellam::tools::browser
