// P21CompoTransEngine: the composite engine server, which chains two
// installed engines through a pivot language.
#include "composite/composite_engine_locator.h"
#include "composite/composite_server.h"
#include "interfaces/composite_engine.h"
#include "platform/com/class_factory.h"

int main(int argc, char** argv) {
  using pellam::composite::CompositeEngineLocator;
  return pellam::composite::RunCompositeServer(
      argc, argv,
      {{{CLSID_CompositeEngineLocator, u"P21CompositeTranslationEngine.CompositeEngineLocator.1",
         u"Pellam2020 Composite Translation Engine Locator Class"},
        [] {
          return pellam::ComPtr<IClassFactory>(pellam::MakeClassFactory<CompositeEngineLocator>());
        }}});
}
