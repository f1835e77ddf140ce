// The language-pair filter server program,
// "P21FilterLanguages.FilterLanguagePair": a local server handing out one
// filter object per client (a stand-in for the outside component).
#include "interfaces/engine_pairs.h"
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "standins/filter/language_pair_filter_object.h"

namespace {

constexpr CLSID kFilterClsid = pellam::MakeGuid("437E10B3-BCB9-42B4-A325-AB62BA0821A2");

}  // namespace

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterEngineInterfaces();
  LocalServerOptions options;
  options.classes.push_back(
      {{kFilterClsid, u"P21FilterLanguages.FilterLanguagePair", u"Language-pair filter"}, [] {
         return ComPtr<IClassFactory>(MakeClassFactory<standins::LanguagePairFilterObject>());
       }});
  return RunLocalServer(argc, argv, options);
}
