// The English grammar component, "P21EnglishGrammer.EnglishGrammer" (a
// stand-in for the outside component): a local server handing out one
// object per client.
#include "interfaces/browser_tools.h"
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "standins/browser_tools/english_grammar_object.h"

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterBrowserToolsIdl();
  LocalServerOptions options;
  options.classes.push_back(
      {{MakeGuid("6B2F1A9D-58C4-4E0B-A7D3-92E15C0F4B68"), u"P21EnglishGrammer.EnglishGrammer",
        u"English grammar (stand-in)"},
       [] { return ComPtr<IClassFactory>(MakeClassFactory<standins::EnglishGrammarObject>()); }});
  return RunLocalServer(argc, argv, options);
}
