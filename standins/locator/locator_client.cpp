/*
 * Resolves the locator's ProgID to a class and creates an object of it, raising the HRESULT of
 * whichever step fails.
 */
#include "standins/locator/locator_client.h"

#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"

namespace pellam::standins {

ComPtr<ITranslationEngineLocator> CreateEngineLocator() {
  CLSID clsid;
  ThrowIfFailed(CLSIDFromProgID(u"P21TranslationEngineLocator.Locator", &clsid));
  ComPtr<ITranslationEngineLocator> locator;
  // The class may live in this process or in a server of its own.
  ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC | CLSCTX_LOCAL_SERVER,
                                 IID_ITranslationEngineLocator,
                                 reinterpret_cast<void**>(locator.GetAddressOf())));
  return locator;
}

}  // namespace pellam::standins
