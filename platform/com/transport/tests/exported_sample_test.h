// A test fixture for calls crafted as a peer would send them: a sample object
// exported on this process's bus connection, its bus name and object path,
// and a way to send raw frames to it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/com_transport.h"
#include "platform/testing/sample_object.h"

namespace pellam::testing {

class ExportedSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RegisterSampleIdl();  // the stub side finds the interface by its IID
    object_ = MakeComObject<SampleObject>();
    ComTransport& transport = ComTransport::Get();
    WireWriter exported;
    transport.MarshalInterface(exported, static_cast<ISampleCustom*>(object_.Get()), IID_IUnknown,
                               transport.UniqueName());
    WireReader reader(exported.bytes());
    ASSERT_EQ(reader.Get<std::uint8_t>(), 1);
    owner_ = reader.GetString();
    path_ = reader.GetString();
  }
  void TearDown() override { CoUninitialize(); }

  // Sends a raw request and returns the reply.
  bus::Reply SendRaw(const char* member, const std::vector<std::uint8_t>& payload) {
    return ComTransport::Get().Call(owner_, path_, member, payload);
  }

  ComPtr<SampleObject> object_;
  std::string owner_;
  std::string path_;
};

}  // namespace pellam::testing
