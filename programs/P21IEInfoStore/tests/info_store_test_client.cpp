// A client of the information server for its process tests: it registers a
// callback on a cookie that appends what it hears to a file ("engine
// <pair>", "style <pair>/<style>"), sets a style when asked, writes "ready"
// and then lives until it is killed.
//
// Usage: info_store_test_client <file> <cookie> [<pair> <style>]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "interfaces/info_store.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/transport/class_registration.h"
#include "platform/text/utf.h"

namespace {

using namespace pellam;

void Append(const std::string& file, const std::string& line) {
  std::ofstream out(file, std::ios::app);
  out << line << '\n';
}

class FileCallback final : public ComObject<FileCallback, DispatchImpl<IIEInfoServerCallback>> {
 public:
  explicit FileCallback(std::string file) : file_(std::move(file)) {}
  HRESULT TranslationEngineChanged(BSTR pair) override {
    Append(file_, "engine " + ToUtf8(BstrView(pair)));
    return S_OK;
  }
  HRESULT TranslationStyleChanged(BSTR pair, BSTR style) override {
    Append(file_, "style " + ToUtf8(BstrView(pair)) + "/" + ToUtf8(BstrView(style)));
    return S_OK;
  }

 private:
  std::string file_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return 2;
  const std::string file = argv[1];
  const LONG cookie = std::atoi(argv[2]);
  RegisterInfoStoreIdl();
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  CLSID clsid;
  ComPtr<IIEInfoServer3> server;
  HRESULT hr = CLSIDFromProgID(u"P21InfoStore.IEInfoServer", &clsid);
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IIEInfoServer3,
                          reinterpret_cast<void**>(server.GetAddressOf()));
  }
  auto callback = MakeComObject<FileCallback>(file);
  if (SUCCEEDED(hr)) hr = server->RegisterCallback(cookie, callback.Get());
  if (SUCCEEDED(hr) && argc == 5) {
    hr = server->put_CurrentStyleName(cookie, Bstr(ToUtf16(argv[3])).Get(),
                                      Bstr(ToUtf16(argv[4])).Get());
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "info_store_test_client: 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  Append(file, "ready");
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}
