#include "composite/splitter_progress.h"

namespace pellam::composite {

SplitterProgress::SplitterProgress(IDispatch* client_progress) {
  if (client_progress) ComPtr<IDispatch>(client_progress).As(&client_progress_);
}

HRESULT SplitterProgress::get_NotificationFrequency(FLOAT* seconds) {
  if (!seconds) return E_POINTER;
  *seconds = -1.0f;
  return S_OK;
}

HRESULT SplitterProgress::NoteBytesProcessed(INT) {
  return S_OK;
}

HRESULT SplitterProgress::Done(LONG terminated_normally) {
  finished_.Set();
  const HRESULT passed = SendDone(terminated_normally);
  return passed == S_FALSE ? S_OK : passed;
}

HRESULT SplitterProgress::SendDone(LONG terminated_normally) {
  if (done_sent_.exchange(true)) return S_FALSE;
  return client_progress_ ? client_progress_->Done(terminated_normally) : S_OK;
}

}  // namespace pellam::composite
