/*
 * Serves the assistant as a local COM server: the interface descriptions are registered first,
 * then the class and its factory go to RunWindowServer, which takes the command line and gives the
 * exit status.
 */
#include "standins/browser_tools/assistant_program.h"

#include "interfaces/browser_tools.h"
#include "interfaces/info_store.h"
#include "platform/com/class_factory.h"
#include "standins/browser_tools/translation_assistant_object.h"
#include "standins/common/window_server.h"

namespace pellam::standins {
namespace {

constexpr CLSID kAssistantClsid = MakeGuid("0D6E4C55-3B1A-4E7B-9F20-6A8C2D41B7E3");

}  // namespace

int RunAssistantProgram(int argc, char** argv) {
  RegisterBrowserToolsIdl();
  RegisterInfoStoreIdl();
  LocalServerClass assistant;
  assistant.info = {kAssistantClsid, u"P21TranslationAssistant.Application",
                    u"Translation assistant (stand-in)"};
  // The factory hands out Instance(), so clients share one object and window while it lives.
  assistant.make_factory = [] {
    return ComPtr<IClassFactory>(
        MakeComObject<ClassFactory>([] { return TranslationAssistantObject::Instance(); }));
  };
  return RunWindowServer(argc, argv, assistant);
}

}  // namespace pellam::standins
