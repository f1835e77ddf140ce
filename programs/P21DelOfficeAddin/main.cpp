// The Office add-in remover, "P21DelOfficeAddin.DelOfficeAddinClass": a
// local server handing out one remover object per client (a stand-in for
// the outside component).
#include "interfaces/office_addin_remover.h"
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "standins/addin_hosts/office_addin_remover_object.h"

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterOfficeAddinRemoverIdl();
  LocalServerOptions options;
  options.classes.push_back({{CLSID_DelOfficeAddinClass, u"P21DelOfficeAddin.DelOfficeAddinClass",
                              u"Office add-in remover"},
                             [] {
                               return ComPtr<IClassFactory>(
                                   MakeClassFactory<standins::OfficeAddinRemoverObject>());
                             }});
  return RunLocalServer(argc, argv, options);
}
