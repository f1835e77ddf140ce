#include "engine/server/sink_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/server/translation_workers.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/com/transport/pipelined_calls.h"
#include "platform/com/variant.h"

namespace pellam::engine {

// The writes waiting, the thread that makes them, and the first failure.
class SinkWriter::Writes {
 public:
  // A sentence for the fancy sink carries its ten word arrays; a plain write
  // has none.
  struct Write {
    Bstr text;
    std::vector<Variant> arrays;
    LONG consumed = 0;
  };

  Writes(ComPtr<ITranslationSink> plain, ComPtr<IFancyTranslationSink> fancy, std::size_t in_flight)
      : plain_(std::move(plain)), fancy_(std::move(fancy)), in_flight_(in_flight) {}

  // Hands the thread its work; false when no thread can be had.
  bool Start() {
    serving_ = true;
    try {
      TranslationHelpers().Post([this] { Serve(); });
      return true;
    } catch (const std::system_error&) {
      serving_ = false;
      return false;
    }
  }

  HRESULT Queue(Write write) {
    std::unique_lock lock(mu_);
    // The client's pace holds the job back here as it holds the thread back:
    // the writes waiting, and the memory they take, stay bounded.
    room_.wait(lock, [this] { return waiting_.size() < kMostWaiting || failed_; });
    if (failed_) return ReturnFailure();
    if (finishing_) return E_UNEXPECTED;
    const auto now = std::chrono::steady_clock::now();
    if (waiting_.empty()) oldest_ = now;
    waiting_.push_back(std::move(write));
    if (now - oldest_ >= kWait) wake_ = true;
    if (wake_ || waiting_.size() == kBatch) work_.notify_one();
    return S_OK;
  }

  HRESULT Finish() {
    std::unique_lock lock(mu_);
    finishing_ = true;
    work_.notify_one();
    ended_.wait(lock, [this] { return !serving_; });
    return failed_ && !returned_ ? ReturnFailure() : S_OK;
  }

 private:
  // The failure, with its error information set on the calling thread.
  // Called with mu_ held.
  HRESULT ReturnFailure() {
    returned_ = true;
    (void)SetErrorInfo(0, failure_info_.Get());
    return failure_;
  }

  // Makes the writes taken from `next` on and moves `next` past them: a
  // sentence of the fancy sink alone; plain writes one after the other as
  // one write of their texts joined, up to kJoinedUnits (a sink appends what
  // it is given: it gets the same text in a call instead of one per write).
  HRESULT MakeFrom(std::deque<Write>& taken, std::size_t& next) {
    if (fancy_) return Make(taken[next++]);
    std::size_t end = next + 1;
    std::size_t units = taken[next].text.Length();
    while (end < taken.size() && units + taken[end].text.Length() <= kJoinedUnits)
      units += taken[end++].text.Length();
    if (end == next + 1) return plain_->WriteCharacters(taken[next++].text.Get());
    std::u16string joined;
    joined.reserve(units);
    for (; next < end; ++next) joined += taken[next].text.view();
    return plain_->WriteCharacters(Bstr(joined).Get());
  }

  HRESULT Make(Write& write) {
    std::vector<Variant>& a = write.arrays;
    return fancy_->WriteSentence(*a[0], *a[1], *a[2], *a[3], *a[4], *a[5], *a[6], *a[7], *a[8],
                                 *a[9], write.consumed, write.text.Get());
  }

  void Fail(HRESULT hr) {
    ComPtr<IErrorInfo> info;
    (void)GetErrorInfo(0, info.ReleaseAndGetAddressOf());
    std::lock_guard lock(mu_);
    if (failed_) return;
    failed_ = true;
    failure_ = hr;
    failure_info_ = std::move(info);
    room_.notify_one();
  }

  void Serve() {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
      PipelinedCalls calls(fancy_ ? static_cast<IUnknown*>(fancy_.Get()) : plain_.Get(),
                           in_flight_);
      bool failed = false;
      std::unique_lock lock(mu_);
      for (;;) {
        work_.wait(lock, [this] { return finishing_ || wake_ || waiting_.size() >= kBatch; });
        wake_ = false;
        const bool last = finishing_;
        std::deque<Write> taken;
        taken.swap(waiting_);
        room_.notify_one();
        lock.unlock();
        for (std::size_t next = 0; next < taken.size() && !failed;) {
          const HRESULT hr = MakeFrom(taken, next);
          if (FAILED(hr)) {
            Fail(hr);
            failed = true;
          }
        }
        taken.clear();
        lock.lock();
        if (last && waiting_.empty()) break;
      }
      lock.unlock();
      const HRESULT finished = calls.Finish();
      if (FAILED(finished)) Fail(finished);
    }
    if (SUCCEEDED(init)) CoUninitialize();
    std::lock_guard lock(mu_);
    serving_ = false;
    ended_.notify_one();
  }

  const ComPtr<ITranslationSink> plain_;
  const ComPtr<IFancyTranslationSink> fancy_;
  const std::size_t in_flight_;
  std::mutex mu_;
  std::condition_variable work_;   // to the thread: writes wait, or finish
  std::condition_variable ended_;  // to Finish: the thread is done
  std::condition_variable room_;   // to a write: fewer than kMostWaiting wait
  std::deque<Write> waiting_;      // guarded by mu_, as are the members below
  std::chrono::steady_clock::time_point oldest_;
  bool wake_ = false;
  bool finishing_ = false;
  bool serving_ = false;
  bool failed_ = false;
  bool returned_ = false;
  HRESULT failure_ = S_OK;
  ComPtr<IErrorInfo> failure_info_;
};

class SinkWriter::PlainStandIn final
    : public ComObject<PlainStandIn, DispatchImpl<ITranslationSink>> {
 public:
  explicit PlainStandIn(std::shared_ptr<Writes> writes) : writes_(std::move(writes)) {}

  HRESULT WriteCharacters(BSTR data) override {
    return GuardComCall({}, [&] { return writes_->Queue({Bstr(BstrView(data)), {}, 0}); });
  }

 private:
  const std::shared_ptr<Writes> writes_;
};

class SinkWriter::FancyStandIn final
    : public ComObject<FancyStandIn, DispatchImpl<IFancyTranslationSink>> {
 public:
  explicit FancyStandIn(std::shared_ptr<Writes> writes) : writes_(std::move(writes)) {}

  HRESULT WriteSentence(VARIANT a0, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5,
                        VARIANT a6, VARIANT a7, VARIANT a8, VARIANT a9, LONG consumed,
                        BSTR text) override {
    return GuardComCall({}, [&] {
      // The caller keeps what it passed: the write takes copies.
      std::vector<Variant> arrays;
      arrays.reserve(10);
      for (const VARIANT* a : {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9})
        arrays.emplace_back(*a);
      return writes_->Queue({Bstr(BstrView(text)), std::move(arrays), consumed});
    });
  }

 private:
  const std::shared_ptr<Writes> writes_;
};

SinkWriter::SinkWriter(IDispatch* sink, std::size_t in_flight) : sink_(sink) {
  if (sink == nullptr) return;
  ComPtr<ITranslationSink> plain;
  ComPtr<IFancyTranslationSink> fancy;
  const ComPtr<IDispatch> object(sink);
  if (FAILED(object.As(&fancy))) fancy.reset();
  if (!fancy && FAILED(object.As(&plain))) return;
  auto writes = std::make_shared<Writes>(std::move(plain), fancy, in_flight);
  if (!writes->Start()) return;
  writes_ = std::move(writes);
  if (fancy) {
    sink_ = MakeComObject<FancyStandIn>(writes_);
  } else {
    sink_ = MakeComObject<PlainStandIn>(writes_);
  }
}

SinkWriter::~SinkWriter() {
  if (writes_) (void)writes_->Finish();
}

HRESULT SinkWriter::Finish() {
  return writes_ ? writes_->Finish() : S_OK;
}

}  // namespace pellam::engine
