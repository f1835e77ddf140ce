// A client's source for the translation tests that never ends: every read
// hands out the same piece of text, and only when the test lets it, so a
// test can hold a translation in the middle of its input. Reads come from
// a translation's worker (or over the bus); the test's calls from its own
// thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine::testing {

class GatedSource final : public ComObject<GatedSource, DispatchImpl<ITranslationSource>> {
 public:
  explicit GatedSource(std::u16string piece) : piece_(std::move(piece)) {}

  HRESULT ReadCharacters(BSTR* data) override {
    std::unique_lock lock(mu_);
    ++reads_;
    cv_.notify_all();
    cv_.wait(lock, [this] { return open_ || allowed_ > 0; });
    if (!open_) --allowed_;
    *data = AllocBstr(piece_);
    return S_OK;
  }
  // Lets `reads` more reads through.
  void Allow(int reads) {
    std::lock_guard lock(mu_);
    allowed_ += reads;
    cv_.notify_all();
  }
  // Lets every read through from now on, for a test whose stop may come
  // after any number of reads.
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  // The reads begun so far.
  int reads() {
    std::lock_guard lock(mu_);
    return reads_;
  }
  // Returns once `reads` reads have begun.
  void WaitForReads(int reads) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return reads_ >= reads; });
  }

 private:
  const std::u16string piece_;
  std::mutex mu_;
  std::condition_variable cv_;
  int reads_ = 0;
  int allowed_ = 0;
  bool open_ = false;
};

}  // namespace pellam::engine::testing
