// A small wild-card locator server standing for the composite engine's
// locator in the locator tests: it offers the specification of one composite
// pair, "ChineseS to Korean", served by one engine in one version.
#include "interfaces/composite_engine.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/class_factory.h"
#include "platform/com/co_runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/local_server.h"
#include "standins/locator/engine_specification_object.h"

namespace pellam {
namespace {

constexpr CLSID kClsid = MakeGuid("82424E02-5D92-45A8-8699-E154E65B14C2");
constexpr std::u16string_view kName = u"Pellam2020 Composite S to K Translation Engine";

standins::EngineEntry Entry() {
  standins::EngineEntry entry;
  entry.name = kName;
  entry.version = u"11.0";
  // Joined after name and version are set, giving "Pellam2020 Composite S to K Translation Engine
  // 11.0".
  entry.full_name = entry.name + u" " + entry.version;
  entry.source = u"ChineseS";
  entry.target = u"Korean";
  return entry;
}

class FakeCompositeLocator final
    : public ComObject<FakeCompositeLocator, DispatchImpl<IWildCardTranslationEngineLocator>> {
 public:
  // Each live locator object counts as one reference on the server process, which keeps the server
  // from ending while a client still holds one. The destructor gives that reference back.
  FakeCompositeLocator() { CoAddRefServerProcess(); }
  ~FakeCompositeLocator() override { CoReleaseServerProcess(); }

  HRESULT get_AllTranslationEngineSpecs(VARIANT* specifications) override {
    SafeArray array = SafeArray::Vector(VT_DISPATCH, 1);
    LONG index = 0;
    ComPtr<IDispatch> specification(MakeComObject<standins::EngineSpecificationObject>(Entry()));
    // The array takes its own reference, so the local pointer may go. The result is returned only
    // after the array has been handed over, so the variant owns it on either outcome.
    const HRESULT hr = SafeArrayPutElement(array.Get(), &index, specification.Get());
    specifications->vt = VT_ARRAY | VT_DISPATCH;
    specifications->parray = array.Detach();
    return hr;
  }
};

}  // namespace
}  // namespace pellam

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterEngineInterfaces();
  LocalServerOptions options;
  // The ProgID must match the one the locator test writes into its wild-card entry, or the entry
  // leads nowhere.
  options.classes.push_back(
      {{kClsid, u"PellamTest.CompositeLocator", u"Test composite locator"},
       [] { return ComPtr<IClassFactory>(MakeClassFactory<FakeCompositeLocator>()); }});
  // The command line decides what the run does; the test calls the program with -RegServer and
  // expects exit status 0.
  return RunLocalServer(argc, argv, options);
}
