/*
 * Lets processes find each other's objects under a class, or a class and a file. A registration
 * goes into the process's one table and then claims a bus name hashed from its text name, so a
 * look-up elsewhere can compute whom to ask. Find tries its own table first, then calls the owner
 * of the bus name, whose Serve looks the object up and marshals it back. mu_ guards the table and
 * is not held while an object is queried or a revoked one let go, since the object's code may call
 * back in.
 */
#include "platform/com/transport/running_object_table.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/com/transport/com_transport.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

constexpr char kRunningPath[] = "/pellam/running";
constexpr char kGetObject[] = "GetObject";

// The normalised name of a registration.
std::string ClassName(REFCLSID clsid) {
  return "clsid:" + GuidToString(clsid);
}

// Makes the path absolute and folds dots by text alone: with /data as the current directory,
// x/../b.txt becomes /data/b.txt. Links are not resolved, so a symbolic link and its target get
// different names.
std::string FileName(REFCLSID clsid, const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  if (error) absolute = file;
  return "file:" + GuidToString(clsid) + ":" + absolute.lexically_normal().string();
}

// FNV-1a: the bus name only has to be the same in every process.
std::string BusNameFor(const std::string& name) {
  // Two names with the same hash would share a bus name, but the request carries the full name, so
  // the owner answers MK_E_UNAVAILABLE rather than with the wrong object.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("org.pellam.Running.h") + text;
}

struct Registration {
  std::string name;
  ComPtr<IUnknown> object;
  ComPtr<IUnknown> identity;  // to find the weak registrations of an object
  // A weak registration holds counted references too; the flag lets RevokeWeak end it.
  bool weak;
  // False for a registration that did not get the bus name, so that revoking it leaves the name
  // with its holder.
  bool owns_name;
};

class RunningObjectTable {
 public:
  // Never destroyed: the bus thread may still hand it calls while the
  // process exits.
  static RunningObjectTable& Get() {
    static auto* table = new RunningObjectTable;
    return *table;
  }

  HRESULT Register(IUnknown* object, const std::string& name, bool weak, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!object) return E_INVALIDARG;
    // COM gives one IUnknown pointer per object whatever interface was passed in, so RevokeWeak
    // can compare plain pointers.
    ComPtr<IUnknown> identity;
    HRESULT hr =
        object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()));
    if (FAILED(hr)) return hr;
    try {
      auto& transport = ComTransport::Get();
      {
        std::lock_guard lock(mu_);
        // The first registration exports the service that later ones share, under the lock so that
        // two threads cannot both export it.
        if (!service_) {
          service_ =
              transport.ExportService(kRunningPath, {kGetObject},
                                      [this](bus::IncomingCall call) { Serve(std::move(call)); });
          transport.OnDisconnected([this](IUnknown* gone) { RevokeWeak(gone); });
        }
      }
      // The object must be findable before its name appears.
      DWORD id;
      bool first = true;
      {
        std::lock_guard lock(mu_);
        // Searched before the new entry goes in, or the registration would find itself. A
        // duplicate within the process does not ask for the bus name.
        for (const auto& [cookie, registration] : registrations_) {
          if (registration.name == name) first = false;
        }
        id = next_cookie_++;
        registrations_[id] =
            Registration{name, ComPtr<IUnknown>(object), std::move(identity), weak, false};
      }
      const bool owns = first && transport.bus().RequestName(BusNameFor(name));
      {
        std::lock_guard lock(mu_);
        registrations_[id].owns_name = owns;
      }
      *cookie = id;
      // Both are success codes: a registration without the name stays in the table, and its cookie
      // still has to be revoked.
      return owns ? S_OK : MK_S_MONIKERALREADYREGISTERED;
    } catch (const bus::BusError&) {
      return CO_E_SERVER_EXEC_FAILURE;
    }
  }

  HRESULT Revoke(DWORD cookie) {
    Registration gone;
    {
      std::lock_guard lock(mu_);
      auto found = registrations_.find(cookie);
      if (found == registrations_.end()) return E_INVALIDARG;
      // Moved out so that the references drop after the lock is released: the object's destructor
      // may run then, and a Revoke from it would deadlock on mu_.
      gone = std::move(found->second);
      registrations_.erase(found);
    }
    if (gone.owns_name) ComTransport::Get().bus().ReleaseName(BusNameFor(gone.name));
    return S_OK;
  }

  // Revokes the weak registrations of an object other processes let go of.
  void RevokeWeak(IUnknown* identity) {
    // The cookies are gathered first because Revoke locks mu_ itself and erases from the map
    // walked here. One revoked in between just yields E_INVALIDARG.
    std::vector<DWORD> cookies;
    {
      std::lock_guard lock(mu_);
      for (const auto& [cookie, registration] : registrations_) {
        if (registration.weak && registration.identity.Get() == identity) cookies.push_back(cookie);
      }
    }
    for (DWORD cookie : cookies) Revoke(cookie);
  }

  // Request: name, IID. Reply: HRESULT, then the object's reference.
  HRESULT Find(const std::string& name, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (ComPtr<IUnknown> local = FindLocal(name)) return local->QueryInterface(iid, out);
    try {
      auto& transport = ComTransport::Get();
      WireWriter request;
      request.PutString(name);
      request.PutGuid(iid);
      bus::Reply reply =
          transport.Call(BusNameFor(name), kRunningPath, kGetObject, request.bytes(), false);
      if (!reply.ok()) return MK_E_UNAVAILABLE;
      WireReader in(reply.payload);
      const auto hr = in.Get<HRESULT>();
      if (SUCCEEDED(hr)) *out = transport.UnmarshalInterface(in, iid);
      return hr;
    } catch (const CodecError& e) {
      return e.hr();
    } catch (const WireError&) {
      return RPC_E_INVALID_DATA;
    } catch (const bus::BusError&) {
      return MK_E_UNAVAILABLE;
    }
  }

 private:
  ComPtr<IUnknown> FindLocal(const std::string& name) {
    std::lock_guard lock(mu_);
    // The map runs in cookie order, so of registrations 3 and 5 under one name, that of 3 is found
    // until it is revoked. The returned ComPtr keeps the object alive if a Revoke follows at once.
    for (const auto& [cookie, registration] : registrations_) {
      if (registration.name == name) return registration.object;
    }
    return nullptr;
  }

  void Serve(bus::IncomingCall call) {
    // Marshalling may call out: not on the bus thread.
    auto shared = std::make_shared<bus::IncomingCall>(std::move(call));
    // The posted work shares ownership of the call, which has to live until it is answered, when
    // Serve may long have returned.
    ApartmentContext::Multithreaded()->Post([this, shared] {
      WireWriter out;
      try {
        WireReader in(shared->payload());
        const std::string name = in.GetString();
        const IID iid = in.GetGuid();
        ComPtr<IUnknown> object = FindLocal(name);
        ComPtr<IUnknown> face;
        HRESULT hr =
            object ? object->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf()))
                   : MK_E_UNAVAILABLE;
        out.Put<HRESULT>(hr);
        if (SUCCEEDED(hr)) {
          ComTransport::Get().MarshalInterface(out, face.Get(), iid, shared->sender());
        }
      } catch (const CodecError& e) {
        // Marshalling can fail after the success code was written, so the reply starts afresh with
        // just the error.
        out.bytes().clear();
        out.Put<HRESULT>(e.hr());
      } catch (const WireError& e) {
        shared->ReplyError(bus::kErrorFailed, e.what());
        return;
      }
      shared->Reply(out.bytes());
    });
  }

  std::mutex mu_;
  std::map<DWORD, Registration> registrations_;
  // Starts at 1, since Register sets the cookie to 0 before it tries anything.
  DWORD next_cookie_ = 1;
  std::unique_ptr<bus::BusExport> service_;
};

}  // namespace

HRESULT RegisterActiveFileObject(IUnknown* object, REFCLSID clsid,
                                 const std::filesystem::path& file, DWORD rot_flags,
                                 DWORD* cookie) {
  // The two flags have opposite senses: with rot_flags 0 a file registration is weak and with 1
  // strong, while RegisterActiveObject takes 0 as strong and 1 as weak.
  return RunningObjectTable::Get().Register(
      object, FileName(clsid, file), !(rot_flags & ROTFLAGS_REGISTRATIONKEEPSALIVE), cookie);
}

HRESULT GetActiveFileObject(REFCLSID clsid, const std::filesystem::path& file, IUnknown** out) {
  return RunningObjectTable::Get().Find(FileName(clsid, file), IID_IUnknown,
                                        reinterpret_cast<void**>(out));
}

}  // namespace pellam

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* cookie) {
  return pellam::RunningObjectTable::Get().Register(object, pellam::ClassName(clsid),
                                                    (flags & ACTIVEOBJECT_WEAK) != 0, cookie);
}

HRESULT RevokeActiveObject(DWORD cookie, void*) {
  return pellam::RunningObjectTable::Get().Revoke(cookie);
}

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** out) {
  return pellam::RunningObjectTable::Get().Find(pellam::ClassName(clsid), IID_IUnknown,
                                                reinterpret_cast<void**>(out));
}
