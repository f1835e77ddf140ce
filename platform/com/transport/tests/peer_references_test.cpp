// References counted at an object's owner on behalf of another peer: only a
// peer that is on the bus may be named, or the references would never be
// released.
#include <gtest/gtest.h>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/com_transport.h"
#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

TEST(PeerReferencesTest, OnlyPeersOnTheBusMayBeNamed) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  auto object = MakeComObject<testing::Counted>();
  ComTransport& transport = ComTransport::Get();
  // Exporting the object for ourselves gives its path on the bus.
  WireWriter exported;
  transport.MarshalInterface(exported, object->Identity(), IID_IUnknown, transport.UniqueName());
  WireReader reader(exported.bytes());
  ASSERT_EQ(reader.Get<std::uint8_t>(), 1);
  const std::string owner = reader.GetString();
  const std::string path = reader.GetString();

  const struct {
    std::string peer;
    HRESULT expected;
  } cases[] = {
      {"", S_OK},                      // the caller itself
      {transport.UniqueName(), S_OK},  // a peer on the bus
      {":1.99999", E_INVALIDARG},      // a unique name nobody holds
      {"org.example.Made.Up", E_INVALIDARG},
  };
  for (const auto& c : cases) {
    WireWriter add;
    add.Put<std::uint32_t>(1);
    add.PutString(c.peer);
    bus::Reply reply = transport.Call(owner, path, member::kAddRef, add.bytes());
    ASSERT_TRUE(reply.ok()) << c.peer;
    HRESULT hr = S_OK;
    if (!reply.payload.empty()) hr = WireReader(reply.payload).Get<HRESULT>();
    EXPECT_EQ(hr, c.expected) << "peer \"" << c.peer << "\"";
  }
}

}  // namespace
}  // namespace pellam
