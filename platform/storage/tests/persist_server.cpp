// A local server for the persistence tests across processes: its class
// "Pellam.StorageTestRecord" is the test's persistent object, which starts
// holding a few bytes and this process's id, and saves into and loads from
// the streams and storages of whoever calls it.
#include <unistd.h>

#include <string>

#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "platform/storage/tests/persist_server_ids.h"
#include "platform/storage/tests/style_record.h"

namespace pellam {
namespace {

class ServedRecord final : public testing::StyleRecord {
 public:
  ServedRecord() {
    CoAddRefServerProcess();
    const std::string pid = std::to_string(::getpid());
    data = {'s', 't', 0, 'y', 0xFF, 'e', ':'};
    data.insert(data.end(), pid.begin(), pid.end());
  }
  ~ServedRecord() override { CoReleaseServerProcess(); }
};

}  // namespace
}  // namespace pellam

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterStorageIdl();
  LocalServerOptions options;
  options.classes.push_back(
      {{testing::kStyleRecordClass, persist_server::kProgId, u"Storage test record"},
       [] { return ComPtr<IClassFactory>(MakeClassFactory<ServedRecord>()); }});
  return RunLocalServer(argc, argv, options);
}
