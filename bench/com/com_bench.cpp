// Costs of the COM core: value coercion, strings, and a call through the
// loopback proxy/stub path against the same call made directly.
#include <benchmark/benchmark.h>

#include "platform/com/error_info.h"
#include "platform/com/loopback_channel.h"
#include "platform/com/variant.h"

namespace {

// Each iteration times an allocation together with its release, so memory does not grow with the
// iteration count.
void BM_SysAllocString(benchmark::State& state) {
  for (auto _ : state) {
    BSTR s = SysAllocString(u"a short sentence to translate");
    benchmark::DoNotOptimize(s);
    SysFreeString(s);
  }
}
BENCHMARK(BM_SysAllocString);

// A new result is made in every iteration, so its construction and destruction are timed with the
// coercion.
void BM_ChangeType(benchmark::State& state, pellam::Variant from, VARTYPE to) {
  for (auto _ : state) {
    pellam::Variant out;
    benchmark::DoNotOptimize(VariantChangeType(out.get(), from.get(), 0, to));
  }
}
BENCHMARK_CAPTURE(BM_ChangeType, I4ToBstr, pellam::Variant(LONG{-123456}), VT_BSTR);
BENCHMARK_CAPTURE(BM_ChangeType, R8ToBstr, pellam::Variant(0.1), VT_BSTR);
BENCHMARK_CAPTURE(BM_ChangeType, BstrToI4, pellam::Variant(u"123456"), VT_I4);
BENCHMARK_CAPTURE(BM_ChangeType, BstrToR8, pellam::Variant(u"-1.5e10"), VT_R8);
// 2.5 lies halfway between two integers, so this conversion has to settle a tie.
BENCHMARK_CAPTURE(BM_ChangeType, R8ToI4, pellam::Variant(2.5), VT_I4);

// The description is written through ICreateErrorInfo and read through IErrorInfo, two interfaces
// of one object. The returned pointer holds its own reference, which keeps the object alive once
// create is gone.
pellam::ComPtr<IErrorInfo> MakeInfo() {
  pellam::ComPtr<ICreateErrorInfo> create;
  CreateErrorInfo(create.GetAddressOf());
  create->SetDescription(const_cast<LPOLESTR>(u"description"));
  pellam::ComPtr<IErrorInfo> info;
  create.As(&info);
  return info;
}

void BM_CallDirect(benchmark::State& state) {
  pellam::ComPtr<IErrorInfo> info = MakeInfo();
  for (auto _ : state) {
    pellam::Bstr text;
    benchmark::DoNotOptimize(info->GetDescription(text.Receive()));
  }
}
BENCHMARK(BM_CallDirect);

void BM_CallThroughLoopbackProxy(benchmark::State& state) {
  pellam::ComPtr<IErrorInfo> info = MakeInfo();
  pellam::ComPtr<IErrorInfo> proxy;
  // Wrapping happens once, before the loop, so only the calls are timed and the difference from
  // BM_CallDirect is the cost per call of the proxy path.
  pellam::LoopbackChannel::Wrap(info.Get(), IID_IErrorInfo,
                                reinterpret_cast<void**>(proxy.GetAddressOf()));
  for (auto _ : state) {
    pellam::Bstr text;
    benchmark::DoNotOptimize(proxy->GetDescription(text.Receive()));
  }
}
BENCHMARK(BM_CallThroughLoopbackProxy);

}  // namespace
