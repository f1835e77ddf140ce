// The engine locator server program, "P21TranslationEngineLocator.Locator":
// a local server handing out one locator object per client (a stand-in for
// the outside component).
#include "interfaces/engine_pairs.h"
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "standins/locator/engine_locator_object.h"

namespace {

constexpr CLSID kLocatorClsid = pellam::MakeGuid("9B9BAC55-D4E0-42B9-999F-2F25D46D0AE9");

}  // namespace

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterEngineInterfaces();
  LocalServerOptions options;
  options.classes.push_back(
      {{kLocatorClsid, u"P21TranslationEngineLocator.Locator", u"Translation engine locator"},
       [] { return ComPtr<IClassFactory>(MakeClassFactory<standins::EngineLocatorObject>()); }});
  return RunLocalServer(argc, argv, options);
}
