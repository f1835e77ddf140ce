/*
 * Turns a class id into an object. A class registered in this process is used directly; otherwise
 * CoCreateInstance, when the context allows a local server, reads the server's bus name from the
 * registry, sends it the class and interface ids in one call and unmarshals the interface from the
 * reply. Bus exceptions become an HRESULT at that outer call. CLSIDFromProgID shares the registry
 * reader but activates nothing.
 */
#include "platform/com/transport/activation.h"

#include <chrono>
#include <thread>

#include "platform/com/transport/class_table.h"
#include "platform/com/transport/com_transport.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using namespace std::chrono_literals;

// How long an activation keeps retrying a server that is shutting down.
constexpr auto kStoppingRetryLimit = 10s;

// The default (or named) string value of HKEY_CLASSES_ROOT\<key>.
std::optional<std::u16string> ReadClassesString(const std::u16string& key, LPCWSTR name) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::u16string> value;
  DWORD type = 0, size = 0;
  // The first query passes no buffer and yields only the size in bytes. A value of another type
  // than REG_SZ counts as missing.
  if (RegQueryValueEx(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    std::u16string text(size / sizeof(char16_t), u'\0');
    if (RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                        &size) == ERROR_SUCCESS) {
      // The stored size may include the terminator: "ab" with it is 6 bytes, so three units,
      // trimmed to two. A terminator left in would end up in the bus name or the GUID text.
      text.resize(size / sizeof(char16_t));
      while (!text.empty() && text.back() == u'\0') text.pop_back();
      value = std::move(text);
    }
  }
  RegCloseKey(handle);
  return value;
}

std::optional<std::string> ServerBusName(REFCLSID clsid) {
  const std::u16string key = u"CLSID\\" + GuidToU16String(clsid) + u"\\LocalServer32";
  // An empty BusName counts as missing, and the name is then derived from the program.
  if (auto name = ReadClassesString(key, u"BusName"); name && !name->empty()) {
    return ToUtf8(*name);
  }
  auto program = ReadClassesString(key, nullptr);
  if (!program || program->empty()) return std::nullopt;
  std::string path = ToUtf8(*program);
  // The command line may carry switches after a quoted program.
  if (path.front() == '"') {
    // For "/a b/s" -x in quotes as shown, the closing quote is at index 7, so 6 characters from
    // index 1 give /a b/s.
    path = path.substr(1, path.find('"', 1) - 1);
  }
  return BusNameForProgram(path);
}

HRESULT ActivateLocal(REFCLSID clsid, REFIID iid, void** object) {
  const auto bus_name = ServerBusName(clsid);
  if (!bus_name) return REGDB_E_CLASSNOTREG;
  auto& transport = ComTransport::Get();
  WireWriter request;
  request.PutGuid(clsid);
  request.PutGuid(iid);
  // Set once, before the loop: it limits the retries together and does not cut short a call in
  // progress.
  const auto give_up = std::chrono::steady_clock::now() + kStoppingRetryLimit;
  while (true) {
    bus::Reply reply =
        transport.Call(*bus_name, kClassTablePath, kCreateInstanceMember, request.bytes());
    HRESULT hr = S_OK;
    if (!reply.ok()) {
      // The bus could not start the server or knows no such name; asking again would not change
      // that, so these errors end the loop.
      if (reply.error_name.starts_with("org.freedesktop.DBus.Error.Spawn") ||
          reply.error_name == "org.freedesktop.DBus.Error.ServiceUnknown") {
        return CO_E_SERVER_EXEC_FAILURE;
      }
      // The server ended while we asked: a new one will be started.
      hr = CO_E_SERVER_STOPPING;
    } else {
      // The reply starts with the server's HRESULT; the marshalled interface follows only on
      // success, so the result must be read first.
      try {
        WireReader in(reply.payload);
        hr = in.Get<HRESULT>();
        if (SUCCEEDED(hr)) {
          *object = transport.UnmarshalInterface(in, iid);
          return hr;
        }
      } catch (const CodecError& e) {
        return e.hr();
      } catch (const WireError&) {
        return RPC_E_UNEXPECTED;
      }
    }
    // Reached by a failed call and by a server that itself answered CO_E_SERVER_STOPPING; other
    // failures return at once.
    if (hr != CO_E_SERVER_STOPPING || std::chrono::steady_clock::now() > give_up) return hr;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

std::string BusNameForProgram(const std::filesystem::path& program) {
  std::string name = program.stem().string();
  for (char& c : name) {
    // Plain ASCII ranges, tested byte by byte: "my-app.exe" gives "my_app", and a two-byte UTF-8
    // letter becomes two underscores.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) c = '_';
  }
  // An element of a bus name may be neither empty nor start with a digit: "3d-view.exe" gives
  // "_3d_view".
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name = "_" + name;
  return "org.pellam.Server." + name;
}

}  // namespace pellam

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (auto local = pellam::FindRegisteredClass(clsid, context)) {
    return local->QueryInterface(iid, object);
  }
  // A class object of another process is reached through CoCreateInstance;
  // the transport does not hand out remote class objects.
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (auto local = pellam::FindRegisteredClass(clsid, context)) {
    pellam::ComPtr<IClassFactory> factory;
    HRESULT hr =
        local->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    return SUCCEEDED(hr) ? factory->CreateInstance(outer, iid, object) : hr;
  }
  if (!(context & CLSCTX_LOCAL_SERVER)) return REGDB_E_CLASSNOTREG;
  // Aggregation needs the outer and inner object in one process, so `outer` is passed on only to a
  // local factory.
  if (outer) return CLASS_E_NOAGGREGATION;
  try {
    return pellam::ActivateLocal(clsid, iid, object);
  } catch (const pellam::bus::BusError&) {
    return CO_E_SERVER_EXEC_FAILURE;
  }
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  auto text = pellam::ReadClassesString(std::u16string(progid) + u"\\CLSID", nullptr);
  if (!text) return CO_E_CLASSSTRING;
  // A missing key and malformed GUID text give the same error, and `*clsid` is left unchanged in
  // both cases.
  auto parsed = pellam::ParseGuid(std::u16string_view(*text));
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}
