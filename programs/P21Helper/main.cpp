// The translation helper server program, "P21Helper.XlateHelper": a local
// server handing out one helper object per client (a stand-in for the
// outside component).
#include "interfaces/engine_pairs.h"
#include "interfaces/info_store.h"
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "platform/storage/storage.h"
#include "standins/browser_tools/xlate_helper_object.h"

namespace {

constexpr CLSID kHelperClsid = pellam::MakeGuid("5B0E7925-4822-41C2-ADF6-907C48736B08");

}  // namespace

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterEngineInterfaces();
  RegisterInfoStoreIdl();
  RegisterStorageIdl();
  LocalServerOptions options;
  options.classes.push_back(
      {{kHelperClsid, u"P21Helper.XlateHelper", u"Translation helper"},
       [] { return ComPtr<IClassFactory>(MakeClassFactory<standins::XlateHelperObject>()); }});
  return RunLocalServer(argc, argv, options);
}
