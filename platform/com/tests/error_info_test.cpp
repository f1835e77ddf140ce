/*
 * Stores error objects on a thread, reads them back, and asks an object which of its interfaces
 * report errors. An error is filled in through ICreateErrorInfo, stored by SetErrorInfo or
 * ReportError, and taken out through IErrorInfo. The slot belongs to the thread and reading
 * empties it, so a test that stores an error also has to take or clear it, or the next test would
 * find it.
 */
#include "platform/com/error_info.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/com_object.h"

namespace pellam {
namespace {

TEST(ErrorInfoTest, GetTakesTheThreadsErrorAndClearsIt) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(u"broken"));
  create->SetSource(const_cast<LPOLESTR>(u"Sample.Object"));
  create->SetHelpContext(7);
  ComPtr<IErrorInfo> info;
  // The same object seen through its reading interface; what was set through create is visible
  // here.
  ASSERT_EQ(create.As(&info), S_OK);
  ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);

  ComPtr<IErrorInfo> got;
  ASSERT_EQ(GetErrorInfo(0, got.GetAddressOf()), S_OK);
  EXPECT_EQ(got.Get(), info.Get());
  Bstr description, source;
  got->GetDescription(description.Receive());
  got->GetSource(source.Receive());
  DWORD context = 0;
  got->GetHelpContext(&context);
  EXPECT_EQ(description.view(), u"broken");
  EXPECT_EQ(source.view(), u"Sample.Object");
  EXPECT_EQ(context, 7u);

  ComPtr<IErrorInfo> again;
  // S_FALSE is a success code, so "no error stored" has to be checked by value and not with
  // SUCCEEDED.
  EXPECT_EQ(GetErrorInfo(0, again.GetAddressOf()), S_FALSE);
  EXPECT_FALSE(again);
  // The first argument is reserved and must be 0.
  EXPECT_EQ(SetErrorInfo(1, info.Get()), E_INVALIDARG);
}

TEST(ErrorInfoTest, ReportErrorReturnsTheCodeAndIsPerThread) {
  const IID iid = MakeGuid("9A1B0C61-0000-4000-8000-0000000000AA");
  EXPECT_EQ(ReportError(E_INVALIDARG, u"bad argument", iid, u"Src"), E_INVALIDARG);
  // Runs before this thread takes the error. Were the slot shared, the lookup here would find the
  // error, and the one below would come back empty.
  std::thread([] {
    ComPtr<IErrorInfo> other;
    EXPECT_EQ(GetErrorInfo(0, other.GetAddressOf()), S_FALSE) << "another thread sees nothing";
  }).join();
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  GUID guid;
  info->GetGUID(&guid);
  EXPECT_EQ(guid, iid);
  Bstr description;
  info->GetDescription(description.Receive());
  EXPECT_EQ(description.view(), u"bad argument");
  // Storing null leaves the slot empty.
  ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
}

TEST(ErrorInfoTest, SupportErrorInfoAnswersForListedInterfaces) {
  // The setters do nothing, because only the answers of InterfaceSupportsErrorInfo matter here.
  class Reporter final
      : public ComObject<Reporter, ICreateErrorInfo, SupportErrorInfoFor<ICreateErrorInfo>> {
   public:
    HRESULT SetGUID(REFGUID) override { return S_OK; }
    HRESULT SetSource(LPOLESTR) override { return S_OK; }
    HRESULT SetDescription(LPOLESTR) override { return S_OK; }
    HRESULT SetHelpFile(LPOLESTR) override { return S_OK; }
    HRESULT SetHelpContext(DWORD) override { return S_OK; }
  };
  auto object = MakeComObject<Reporter>();
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(object.As(&support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICreateErrorInfo), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IErrorInfo), S_FALSE);
}

}  // namespace
}  // namespace pellam
