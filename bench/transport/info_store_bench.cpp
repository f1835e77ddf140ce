// CurrentStyleName from a client process, as the web-page translator's proxy
// asks it once per translated page: the information server (a Qt
// single-threaded apartment) against the transport's test server answering
// a call of the same shape (a number and a text in, a text out) from its
// multithreaded apartment. Both through IDispatch::Invoke with the id looked
// up once; run with --benchmark_repetitions to interleave them.
// Run inside scripts/sandbox: scripts/sandbox build/bench/info_store_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/transport/class_registration.h"
#include "platform/testing/test_server_ids.h"

namespace {

using pellam::ComPtr;
using pellam::Variant;

ComPtr<IDispatch> Create(const std::string& program, const char16_t* progid) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const std::string registration = std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer";
  if (std::system(registration.c_str()) != 0) std::abort();
  CLSID clsid{};
  ComPtr<IDispatch> made;
  if (FAILED(CLSIDFromProgID(progid, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(made.GetAddressOf())))) {
    std::abort();
  }
  return made;
}

// Invokes `member` with (1, "English to Japanese") `flags`-wise, over and over.
void InvokeKeyed(benchmark::State& state, IDispatch* object, const char16_t* member, WORD flags) {
  LPOLESTR name = const_cast<LPOLESTR>(member);
  DISPID id = 0;
  if (FAILED(object->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id))) {
    state.SkipWithError("no such member");
    return;
  }
  // Arguments right to left: the text, then the number.
  Variant args[2] = {Variant(std::u16string(u"English to Japanese")), Variant(LONG{1})};
  DISPPARAMS params{args[0].get(), nullptr, 2, 0};
  for (auto _ : state) {
    Variant back;
    if (FAILED(object->Invoke(id, GUID_NULL, 0, flags, &params, back.get(), nullptr, nullptr))) {
      state.SkipWithError("Invoke failed");
      return;
    }
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
}

void InfoStoreCurrentStyleName(benchmark::State& state) {
  static ComPtr<IDispatch> server = [] {
    // The server's language lists come from these.
    for (const char* program : {"P21TranslationEngineLocator", "P21FilterLanguages"}) {
      const std::string registration = std::string(PELLAM_BIN_DIR) + "/" + program + " -RegServer";
      if (std::system(registration.c_str()) != 0) std::abort();
    }
    return Create("P21IEInfoStore", u"P21InfoStore.IEInfoServer");
  }();
  InvokeKeyed(state, server.Get(), u"CurrentStyleName", DISPATCH_PROPERTYGET);
}
BENCHMARK(InfoStoreCurrentStyleName)->UseRealTime();

void TestServerKeyedEcho(benchmark::State& state) {
  static ComPtr<IDispatch> server =
      Create(pellam::test_server::kProgram, pellam::test_server::kProgId);
  InvokeKeyed(state, server.Get(), u"KeyedEcho", DISPATCH_METHOD);
}
BENCHMARK(TestServerKeyedEcho)->UseRealTime();

}  // namespace
