// An applet of the older kind, "P21OlderApplet.Application" (a stand-in for
// the suite's earlier tools): a local server whose one object takes
// commands through the older applet interface.
#include "interfaces/browser_tools.h"
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "standins/browser_tools/older_applet_object.h"

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterBrowserToolsIdl();
  LocalServerOptions options;
  options.classes.push_back({{MakeGuid("C4A81E27-0F9B-4D36-8E5A-17B3D9C260F1"),
                              u"P21OlderApplet.Application", u"Older applet (stand-in)"},
                             [] {
                               return ComPtr<IClassFactory>(MakeComObject<ClassFactory>(
                                   [] { return standins::OlderAppletObject::Instance(); }));
                             }});
  return RunLocalServer(argc, argv, options);
}
