/*
 * Maps IIDs and LIBIDs to descriptors for the whole process. One shared_mutex guards both maps and
 * the order list: look-ups share it, registrations hold it alone. The maps keep bare pointers, so
 * a registered descriptor must live as long as the registry is used.
 */
#include "platform/com/interface_registry.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/com/idl/standard.h"

namespace pellam {

namespace {

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<IID, const InterfaceDescriptor*> interfaces;
  std::unordered_map<GUID, const TypeLibraryDescriptor*> libraries;
  std::vector<const TypeLibraryDescriptor*> library_order;
};

// Seeded with the standard interfaces on first use.
Registry& TheRegistry() {
  static Registry r;
  // Seeding needs no lock: C++ runs a local static's initialiser once and makes other threads
  // wait, so nobody gets `r` before the standard entries are in.
  static const bool seeded = [] {
    for (const InterfaceDescriptor* d : StandardInterfaceDescriptors()) r.interfaces[d->iid] = d;
    r.interfaces[IID_IUnknown] = &DescriptorOf<IUnknown>();
    r.interfaces[IID_IDispatch] = &DescriptorOf<IDispatch>();
    return true;
  }();
  (void)seeded;
  return r;
}

}  // namespace

void RegisterInterfaces(std::span<const InterfaceDescriptor* const> interfaces) {
  Registry& r = TheRegistry();
  std::unique_lock lock(r.mutex);
  // A later descriptor for the same IID replaces the earlier one.
  for (const InterfaceDescriptor* d : interfaces) r.interfaces[d->iid] = d;
}

void RegisterTypeLibrary(const TypeLibraryDescriptor& library) {
  // Called before the lock below is taken, as it locks the same non-recursive mutex itself.
  RegisterInterfaces(library.interfaces);
  Registry& r = TheRegistry();
  std::unique_lock lock(r.mutex);
  // The first library for a LIBID stays; emplace reports a repeat with false, which keeps
  // library_order free of duplicates.
  if (r.libraries.emplace(library.libid, &library).second) r.library_order.push_back(&library);
}

const InterfaceDescriptor* FindInterface(REFIID iid) {
  Registry& r = TheRegistry();
  std::shared_lock lock(r.mutex);
  auto it = r.interfaces.find(iid);
  return it == r.interfaces.end() ? nullptr : it->second;
}

const TypeLibraryDescriptor* FindTypeLibrary(REFGUID libid) {
  Registry& r = TheRegistry();
  std::shared_lock lock(r.mutex);
  auto it = r.libraries.find(libid);
  return it == r.libraries.end() ? nullptr : it->second;
}

std::vector<const TypeLibraryDescriptor*> RegisteredTypeLibraries() {
  Registry& r = TheRegistry();
  std::shared_lock lock(r.mutex);
  return r.library_order;
}

}  // namespace pellam
