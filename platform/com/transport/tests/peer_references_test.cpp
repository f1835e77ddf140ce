// References counted at an object's owner on behalf of another peer: only a
// peer that is on the bus may be named, or the references would never be
// released. Object paths cannot be guessed, and a peer holding no reference
// to an object may not call it.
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

// Exports `object` with a reference counted for `peer`; returns its path.
std::string Export(IUnknown* object, const std::string& peer) {
  WireWriter exported;
  ComTransport::Get().MarshalInterface(exported, object, IID_IUnknown, peer);
  WireReader reader(exported.bytes());
  EXPECT_EQ(reader.Get<std::uint8_t>(), 1);
  reader.GetString();
  return reader.GetString();
}

// The HRESULT a reply starts with (S_OK for an empty one).
HRESULT ReplyHresult(const bus::Reply& reply) {
  EXPECT_TRUE(reply.ok()) << reply.error_message;
  if (reply.payload.size() < sizeof(HRESULT)) return S_OK;
  return WireReader(reply.payload).Get<HRESULT>();
}

TEST(PeerReferencesTest, ObjectPathsAreRandom) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  auto first = MakeComObject<testing::Counted>();
  auto second = MakeComObject<testing::Counted>();
  const std::string me = ComTransport::Get().UniqueName();
  const std::string a = Export(first->Identity(), me);
  const std::string b = Export(second->Identity(), me);
  const std::string prefix = "/pellam/o/";
  ASSERT_TRUE(a.starts_with(prefix) && b.starts_with(prefix)) << a << " " << b;
  EXPECT_EQ(a.size(), prefix.size() + 32) << a;
  EXPECT_EQ(b.size(), prefix.size() + 32) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos) << a;
  // The same object keeps its path.
  EXPECT_EQ(Export(first->Identity(), me), a);
}

TEST(PeerReferencesTest, APeerWithoutAReferenceIsRefused) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  auto object = MakeComObject<testing::Counted>();
  ComTransport& transport = ComTransport::Get();
  const std::string path = Export(object->Identity(), transport.UniqueName());
  // Another connection to the bus: a peer that was handed nothing.
  auto stranger = bus::BusConnection::OpenSession();
  WireWriter query;
  query.PutGuid(testing::ISecond::kIid);
  WireWriter add;
  add.Put<std::uint32_t>(1);
  add.PutString("");
  WireWriter invoke;
  invoke.PutGuid(IID_IDispatch);
  invoke.Put<DISPID>(1);
  invoke.Put<LCID>(0);
  invoke.Put<WORD>(DISPATCH_METHOD);
  invoke.Put<std::uint32_t>(0);
  invoke.Put<std::uint32_t>(0);
  invoke.Put<std::uint8_t>(1);
  WireWriter call;
  call.PutGuid(testing::IFirst::kIid);
  call.Put<UINT>(3);
  const struct {
    const char* member;
    const bus::Bytes& payload;
  } calls[] = {{member::kQueryInterface, query.bytes()},
               {member::kAddRef, add.bytes()},
               {member::kInvoke, invoke.bytes()},
               {member::kGetIDsOfNames, invoke.bytes()},
               {member::kCall, call.bytes()}};
  for (const auto& c : calls) {
    bus::Reply reply =
        stranger->CallAsync(transport.UniqueName(), path, c.member, c.payload, {}).Take();
    EXPECT_EQ(ReplyHresult(reply), E_ACCESSDENIED) << c.member;
  }
  // Once handed a reference, the same peer is served.
  EXPECT_EQ(Export(object->Identity(), stranger->UniqueName()), path);
  bus::Reply reply =
      stranger->CallAsync(transport.UniqueName(), path, member::kQueryInterface, query.bytes(), {})
          .Take();
  EXPECT_EQ(ReplyHresult(reply), S_OK);
}

}  // namespace
}  // namespace pellam
