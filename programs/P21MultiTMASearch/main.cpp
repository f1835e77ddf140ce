// The example-sentence search server program, "P21MultiTMASearch.Application":
// a local server handing out one search object per client.
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "standins/tmsearch/example_sentence_search_object.h"

namespace {

constexpr CLSID kSearchClsid = pellam::MakeGuid("D5CE8472-0D55-430D-832E-FBF6B6B5BD66");

}  // namespace

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterTranslationEngineIdl();
  LocalServerOptions options;
  options.classes.push_back(
      {{kSearchClsid, u"P21MultiTMASearch.Application", u"Example-sentence search"}, [] {
         return ComPtr<IClassFactory>(MakeClassFactory<standins::ExampleSentenceSearchObject>());
       }});
  return RunLocalServer(argc, argv, options);
}
