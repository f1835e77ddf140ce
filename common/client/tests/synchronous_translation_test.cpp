#include "common/client/synchronous_translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "common/testing/fake_background_translation.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/apartment_context.h"

namespace pellam {
namespace {

using engine::testing::FakeBackgroundTranslation;

// A start of the fake run, which upper-cases the source on a thread of its
// own; its Start answers `start_result`.
TranslationStart FakeStart(HRESULT start_result = S_OK) {
  return [start_result](ITranslationSource* source, ITranslationSink* sink,
                        ISimpleTranslationProgress* progress) -> ComPtr<IDispatch> {
    auto run = MakeComObject<FakeBackgroundTranslation>();
    run->start_result = start_result;
    ThrowIfFailed(run->Start(nullptr, source, sink, progress, nullptr, nullptr));
    return static_cast<IBackgroundTranslation2*>(run.Get());
  };
}

TEST(SynchronousTranslationTest, ReturnsWhatTheRunWroteUpToItsDone) {
  EXPECT_EQ(TranslateSynchronously(std::u16string_view(u"ab\0cd", 5), FakeStart()),
            std::u16string_view(u"AB\0CD", 5))
      << "a NUL is a character like any other";
  EXPECT_EQ(TranslateSynchronously(u"", FakeStart()), u"");
}

TEST(SynchronousTranslationTest, AStartThatFailsRaisesWithoutWaiting) {
  try {
    TranslateSynchronously(u"ab", FakeStart(E_ACCESSDENIED));
    ADD_FAILURE() << "no exception";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
  }
}

// On the thread of a single-threaded apartment the wait must keep serving
// the apartment's calls: the run below calls back into the caller's
// apartment and ends only once that call ran. A wait that does not serve
// calls gives up the call after a while and leaves the text unwritten.
TEST(SynchronousTranslationTest, ASingleThreadedApartmentServesCallsWhileItWaits) {
  std::u16string translated;
  std::thread owner([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const auto apartment = ApartmentContext::Current();
    std::thread worker;
    translated = TranslateSynchronously(
        u"ignored",
        [&](ITranslationSource*, ITranslationSink* sink,
            ISimpleTranslationProgress* progress) -> ComPtr<IDispatch> {
          worker = std::thread([apartment, out = ComPtr(sink), done = ComPtr(progress)] {
            auto served = std::make_shared<std::promise<void>>();
            apartment->Post([served] { served->set_value(); });
            if (served->get_future().wait_for(std::chrono::seconds(10)) ==
                std::future_status::ready) {
              const Bstr text(u"served");
              out->WriteCharacters(text.Get());
            }
            done->Done(1);
          });
          return nullptr;
        });
    worker.join();
    CoUninitialize();
  });
  owner.join();
  EXPECT_EQ(translated, u"served");
}

}  // namespace
}  // namespace pellam
