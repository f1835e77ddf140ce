// A local server for the transport's tests. Its automation class,
// "Pellam.TransportTest", has an object that echoes values, fails on request,
// blocks until released, calls back into its caller's objects from a worker
// thread and keeps named preferences; its second class is the sample object
// of the descriptor tests, for typed calls; its third, "Pellam.TransportOnce",
// has a single-use class object. Each object it hands out holds a server lock
// for its life. Built with PELLAM_SINGLE_USE_SERVER it is the single-use
// server instead, whose one class, "Pellam.TransportSingleUse", is single-use.
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/interface_registry.h"
#include "platform/com/invoke_by_name.h"
#include "platform/com/transport/local_server.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/testing/sample_object.h"
#include "platform/testing/test_server_ids.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// Where kBlock waits for kUnblock. `open` is guarded by `mu` and is used up by the waiter that
// sees it, so one opening lets one call through.
struct Gate {
  std::mutex mu;
  std::condition_variable opened;
  bool open = false;
};

// One gate for the whole process, made on first use: a kUnblock on one object can release a kBlock
// on another.
Gate& SharedGate() {
  static Gate gate;
  return gate;
}

HRESULT CallPing(IDispatch* target, LONG round, VARIANT* result) {
  return InvokeByName(target, u"Ping", DISPATCH_METHOD, {Variant(round)}, result);
}

// An automation object without type information: callers turn names into ids with GetIDsOfNames
// and pass them to Invoke, which checks the count and types of the arguments itself. Its
// constructor and destructor must stay paired, or the server's process count would never return to
// zero.
class TestObject : public ComObject<TestObject, IDispatch, SupportErrorInfoFor<IDispatch>> {
 public:
  TestObject() { CoAddRefServerProcess(); }
  ~TestObject() override { CoReleaseServerProcess(); }

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

  // Looks up each name even after one has failed, so the caller gets every id that is known,
  // DISPID_UNKNOWN for the rest, and DISP_E_UNKNOWNNAME if there was at least one of those.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (const auto& [name, id] : test_server::kMembers) {
        if (EqualsIgnoreAsciiCase(names[i], name)) ids[i] = id;
      }
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT*) override {
    using namespace test_server;
    // DISPPARAMS holds its arguments last to first; this counts from the first. With two
    // arguments, arg(0) is rgvarg[1] and arg(1) is rgvarg[0]. Check cArgs before using it: with no
    // arguments the unsigned index would wrap around.
    auto arg = [&](UINT i) -> VARIANT& { return params->rgvarg[params->cArgs - 1 - i]; };
    switch (id) {
      case kEcho:
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        return result ? VariantCopy(result, &arg(0)) : S_OK;
      case kPid:
        if (result) Variant(static_cast<LONG>(::getpid())).Detach(result);
        return S_OK;
      case kFail: {
        if (params->cArgs != 2 || arg(0).vt != VT_I4 || arg(1).vt != VT_BSTR) {
          return DISP_E_TYPEMISMATCH;
        }
        return ReportError(arg(0).lVal, BstrView(arg(1).bstrVal), IID_IDispatch,
                           u"Pellam.TransportTest");
      }
      case kBlock: {
        auto& gate = SharedGate();
        std::unique_lock lock(gate.mu);
        // The mutex is free while waiting, so kUnblock can get in. The predicate makes an earlier
        // kUnblock count: the wait then returns at once. After 60 seconds without one the caller
        // gets False, still with S_OK.
        const bool opened =
            gate.opened.wait_for(lock, std::chrono::seconds(60), [&] { return gate.open; });
        // Shuts the gate again before the mutex is let go. With two calls blocked, one kUnblock
        // wakes both, but the second finds `open` false and waits on.
        gate.open = false;
        if (result) Variant(opened).Detach(result);
        return S_OK;
      }
      case kUnblock: {
        auto& gate = SharedGate();
        std::lock_guard lock(gate.mu);
        gate.open = true;
        gate.opened.notify_all();
        return S_OK;
      }
      case kCallBack: {
        // Calls the caller's object `rounds` times from a thread of ours and
        // returns the sum of what it answered.
        if (params->cArgs != 2 || arg(0).vt != VT_DISPATCH || arg(1).vt != VT_I4) {
          return DISP_E_TYPEMISMATCH;
        }
        ComPtr<IDispatch> target(arg(0).pdispVal);
        const LONG rounds = arg(1).lVal;
        HRESULT hr = S_OK;
        LONG sum = 0;
        // The worker shares `hr` and `sum` with this frame by reference; the join below must come
        // before either is read or the frame is left. A new thread needs its own CoInitializeEx.
        std::thread worker([&] {
          CoInitializeEx(nullptr, COINIT_MULTITHREADED);
          // Ends at the first failed call or conversion, and its HRESULT becomes the result. If
          // the target answers with the round it is given, 3 rounds make 0 + 1 + 2 = 3; 0 rounds
          // give 0.
          for (LONG i = 0; i < rounds && SUCCEEDED(hr); ++i) {
            Variant answer;
            hr = CallPing(target.Get(), i, answer.get());
            if (SUCCEEDED(hr)) hr = answer.ChangeType(VT_I4);
            if (SUCCEEDED(hr)) sum += answer.get()->lVal;
          }
          CoUninitialize();
        });
        worker.join();
        if (result && SUCCEEDED(hr)) Variant(sum).Detach(result);
        return hr;
      }
      case kSwap: {
        if (params->cArgs != 2 || arg(0).vt != (VT_VARIANT | VT_BYREF) ||
            arg(1).vt != (VT_BSTR | VT_BYREF)) {
          return DISP_E_TYPEMISMATCH;
        }
        // The variant takes the string, the string gets "swapped".
        Variant text(BstrView(*arg(1).pbstrVal));
        // `text` was built from the caller's string above, before that string is freed below. The
        // old content of the variant is cleared before the new one moves in.
        VariantClear(arg(0).pvarVal);
        text.Detach(arg(0).pvarVal);
        // For a BSTR passed by reference, the callee frees the old string and the caller owns the
        // new one.
        SysFreeString(*arg(1).pbstrVal);
        *arg(1).pbstrVal = SysAllocString(u"swapped");
        return S_OK;
      }
      case kPreference: {
        if (params->cArgs < 1 || arg(0).vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        std::u16string name(BstrView(arg(0).bstrVal));
        std::lock_guard lock(mu_);
        // In a property put the new value is the last argument and the one named argument, so it
        // stands at rgvarg[0], with the name at rgvarg[1].
        if (flags & DISPATCH_PROPERTYPUT) {
          if (params->cArgs != 2 || params->cNamedArgs != 1) return DISP_E_BADPARAMCOUNT;
          Variant value(params->rgvarg[0]);
          // Values are kept as strings. One that can't be converted leaves the stored preference
          // as it was.
          if (HRESULT hr = value.ChangeType(VT_BSTR); FAILED(hr)) return hr;
          preferences_[name] = std::u16string(BstrView(value.get()->bstrVal));
          return S_OK;
        }
        auto found = preferences_.find(name);
        // A name that was never set reads as an empty string, not as an error.
        if (result) Variant(found == preferences_.end() ? u"" : found->second).Detach(result);
        return S_OK;
      }
      case kRegisterRunning: {
        // Offers this object by its class and as the object of a file;
        // strongly unless a second argument says False.
        if (params->cArgs < 1 || params->cArgs > 2 || arg(0).vt != VT_BSTR)
          return DISP_E_TYPEMISMATCH;
        if (params->cArgs == 2 && arg(1).vt != VT_BOOL) return DISP_E_TYPEMISMATCH;
        const bool strong = params->cArgs == 1 || arg(1).boolVal != VARIANT_FALSE;
        const std::u16string file(BstrView(arg(0).bstrVal));
        DWORD by_class = 0, by_file = 0;
        // Uses kClsid even for an object that was created through another of the server's classes.
        HRESULT hr = RegisterActiveObject(
            Identity(), kClsid, strong ? ACTIVEOBJECT_STRONG : ACTIVEOBJECT_WEAK, &by_class);
        if (SUCCEEDED(hr)) {
          hr = RegisterActiveFileObject(Identity(), kClsid, ToUtf8(file),
                                        strong ? ROTFLAGS_REGISTRATIONKEEPSALIVE : 0, &by_file);
        }
        // Both cookies are kept whatever `hr` says, so that kRevokeRunning can still end the class
        // entry when the file entry failed.
        std::lock_guard lock(mu_);
        running_.push_back(by_class);
        running_.push_back(by_file);
        return hr;
      }
      case kRevokeRunning: {
        std::vector<DWORD> running;
        {
          std::lock_guard lock(mu_);
          // Takes the cookies out under the lock and revokes them after it is released, so `mu_`
          // isn't held during those calls. A second kRevokeRunning finds the list empty.
          running.swap(running_);
        }
        for (DWORD cookie : running) RevokeActiveObject(cookie, nullptr);
        return S_OK;
      }
      case kKeyedEcho:  // (number, text): the text, as a keyed look-up answers
        if (params->cArgs != 2 || arg(0).vt != VT_I4 || arg(1).vt != VT_BSTR) {
          return DISP_E_TYPEMISMATCH;
        }
        return result ? VariantCopy(result, &arg(1)) : S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // Guards `preferences_` and `running_`, which belong to this object alone, unlike the gate.
  std::mutex mu_;
  std::map<std::u16string, std::u16string> preferences_;
  std::vector<DWORD> running_;
};

// The sample object plus the server lock, held from construction to destruction as in TestObject.
class ServedSample final : public testing::SampleObject {
 public:
  ServedSample() { CoAddRefServerProcess(); }
  ~ServedSample() override { CoReleaseServerProcess(); }
};

}  // namespace
}  // namespace pellam

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterSampleIdl();
  LocalServerOptions options;
  auto test_objects = [] { return ComPtr<IClassFactory>(MakeClassFactory<TestObject>()); };
#ifdef PELLAM_SINGLE_USE_SERVER
  options.classes.push_back({{test_server::kSingleUseClsid, test_server::kSingleUseProgId,
                              u"Single-use server's test object"},
                             test_objects,
                             REGCLS_SINGLEUSE});
#else
  // With no REGCLS value given, this class takes the default of the options; the last entry below
  // asks for REGCLS_SINGLEUSE, though both make TestObjects from the same factory function.
  options.classes.push_back(
      {{test_server::kClsid, test_server::kProgId, u"Transport test object"}, test_objects});
  options.classes.push_back({{CLSID_Sample, test_server::kSampleProgId, u"Sample object"}, [] {
                               return ComPtr<IClassFactory>(MakeClassFactory<ServedSample>());
                             }});
  options.classes.push_back(
      {{test_server::kOnceClsid, test_server::kOnceProgId, u"Single-use test object"},
       test_objects,
       REGCLS_SINGLEUSE});
#endif
  // The command line is passed on whole, so a run with -RegServer goes through here too, and the
  // result is the exit code that callers check.
  return RunLocalServer(argc, argv, options);
}
