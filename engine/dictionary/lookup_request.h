// LookupRequest: one dictionary look-up, run on a thread of its own. It
// searches the style's dictionaries one at a time, in list order, under
// the engine lock, and hands each found entry to the client's callback
// outside the lock; then it tells a callback that offers
// IDictionaryBrowsingLookupStatus how the look-up ended (S_OK searched
// through, S_FALSE stopped by the callback, else the failure) and ends with
// one null LookupResult. A dictionary that cannot be searched (one that does
// not open) does not keep the others from answering: the look-up goes on and
// ends with the first such failure. The request holds the style, the callback and a
// server lock of its own: releasing the browsing object does not end it.
#pragma once

#include <memory>
#include <string>

#include "common/server/server_lock.h"
#include "interfaces/dictionary_browsing.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine::dictionary {

// An independent copy of the style, through the older preferences
// interface when the object answers it; raises E_NOINTERFACE when it
// answers neither, and the failure of Clone.
ComPtr<IDispatch> ClonePreferences(IDispatch* preferences);

class LookupRequest {
 public:
  // `plural`: whether the pair's entries hold a second source form.
  LookupRequest(IDispatch* preferences, IDispatch* callback, std::u16string text,
                std::u16string lookup_mode, bool plural);

  // Starts the look-up on a new thread (default stack) and returns; raises
  // E_OUTOFMEMORY when the thread cannot be started (no call is made then).
  static void Start(std::unique_ptr<LookupRequest> request);

  // The look-up itself, on the calling thread.
  void Run();

 private:
  // Delivers the entries of every dictionary; S_OK or S_FALSE (stopped).
  HRESULT DeliverEntries(IDictionaryBrowsingLookupResultCallback& callback);

  ServerLock server_lock_;
  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> callback_;
  std::u16string text_;
  bool exact_;
  bool plural_;
};

}  // namespace pellam::engine::dictionary
