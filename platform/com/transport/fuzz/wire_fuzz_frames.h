// The frames the wire-reader fuzzer reads, shared with the program that makes
// its corpus from real calls: an input is one kind byte, then the payload.
// Kinds below kFirstMember are single values; from kFirstMember on, two kinds
// per member of the sample interfaces (request, then reply), in the order
// FuzzMembers() gives.
//
// Threading: any. Not guaranteed: kinds stay stable across changes of the
// sample interfaces (the corpus is then made again).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/com/interface_descriptor.h"

namespace pellam::fuzz {

enum Kind : std::uint8_t {
  kVariant,
  kBstr,
  kErrorInfo,
  kFirstMember,
};

// Every member with a stub of the sample interfaces.
inline std::vector<std::pair<const InterfaceDescriptor*, const MemberDescriptor*>> FuzzMembers(
    const std::vector<const InterfaceDescriptor*>& interfaces) {
  std::vector<std::pair<const InterfaceDescriptor*, const MemberDescriptor*>> members;
  for (const InterfaceDescriptor* d : interfaces) {
    for (const MemberDescriptor& m : d->members) {
      if (m.stub) members.emplace_back(d, &m);
    }
  }
  return members;
}

}  // namespace pellam::fuzz
