// The class and dispatch ids of the transport's test server, shared by the
// server and the tests that drive it.
#pragma once

#include <string_view>
#include <utility>

#include "platform/base/guid.h"

namespace pellam::test_server {

inline constexpr CLSID kClsid = MakeGuid("8E4B2C61-3A5D-4F7E-9C10-2B6D8A4E1F37");
inline constexpr char16_t kProgId[] = u"Pellam.TransportTest";
inline constexpr char16_t kSampleProgId[] = u"Pellam.TransportSample";
inline constexpr char kProgram[] = "transport_test_server";
// A single-use class of the test server, beside its other classes.
inline constexpr CLSID kOnceClsid = MakeGuid("8E4B2C61-3A5D-4F7E-9C10-2B6D8A4E1F38");
inline constexpr char16_t kOnceProgId[] = u"Pellam.TransportOnce";
// The single-use server: the same objects, its one class single-use.
inline constexpr CLSID kSingleUseClsid = MakeGuid("8E4B2C61-3A5D-4F7E-9C10-2B6D8A4E1F39");
inline constexpr char16_t kSingleUseProgId[] = u"Pellam.TransportSingleUse";
inline constexpr char kSingleUseProgram[] = "transport_single_use_server";

enum : int {
  kEcho = 1,
  kPid,
  kFail,
  kBlock,
  kUnblock,
  kCallBack,
  kSwap,
  kPreference,
  kRegisterRunning,
  kRevokeRunning,
  kKeyedEcho,
};

inline constexpr std::pair<std::u16string_view, int> kMembers[] = {
    {u"Echo", kEcho},
    {u"Pid", kPid},
    {u"Fail", kFail},
    {u"Block", kBlock},
    {u"Unblock", kUnblock},
    {u"CallBack", kCallBack},
    {u"Swap", kSwap},
    {u"Preference", kPreference},
    {u"RegisterRunning", kRegisterRunning},
    {u"RevokeRunning", kRevokeRunning},
    {u"KeyedEcho", kKeyedEcho},
};

}  // namespace pellam::test_server
