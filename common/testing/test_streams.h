// Streams for tests: one that fails or falls short at a chosen point, over
// an in-memory byte buffer, and that can seek or not. Not thread-safe.
#pragma once

#include <vector>

#include "platform/com/com_object.h"
#include "platform/storage/storage.h"

namespace pellam::engine::testing {

class FaultyStream final : public ComObject<FaultyStream, IStream> {
 public:
  // What Seek and Stat do: fail with E_NOTIMPL, or serve the read position
  // and the size of the bytes, or serve the position only.
  enum class Seeking { kNone, kWithSize, kWithoutSize };

  // Reads serve `bytes`; writes append to written(). After `budget` bytes
  // have gone through, a call fails with `failure`, or when that is S_OK
  // moves only what is left of the budget.
  FaultyStream(std::vector<BYTE> bytes, ULONG budget, HRESULT failure,
               Seeking seeking = Seeking::kNone)
      : bytes_(std::move(bytes)), budget_(budget), failure_(failure), seeking_(seeking) {}

  const std::vector<BYTE>& written() const { return written_; }
  ULONG read_position() const { return position_; }
  int read_calls() const { return read_calls_; }

  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override;
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG* stat, DWORD flags) override;
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  // How many of `asked` bytes may move; S_OK or the failure.
  HRESULT Take(ULONG asked, ULONG* allowed);

  std::vector<BYTE> bytes_;
  std::vector<BYTE> written_;
  ULONG position_ = 0;
  ULONG budget_;
  HRESULT failure_;
  Seeking seeking_;
  int read_calls_ = 0;
};

}  // namespace pellam::engine::testing
