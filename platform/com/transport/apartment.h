// Apartments: where an object's incoming calls run. The multithreaded
// apartment serves calls on the elastic thread pool; a single-threaded
// apartment is a queue owned by one thread, which runs the queue whenever it
// waits (for an outgoing call, an event or a message), so that a peer can call
// back into it while it is blocked in its own call.
//
// Threading: Post and Wake from any thread; Wait and RunPending only on the
// owning thread of a single-threaded apartment.
// Not guaranteed: work still queued when the owner leaves the apartment runs
// nowhere (it is destroyed, which fails incoming calls instead of dropping
// them silently).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/hresult.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// Joins the calling thread to the multithreaded apartment or makes it a
// single-threaded one. Nested calls with the same model count (S_FALSE);
// another model gives RPC_E_CHANGED_MODE.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

namespace pellam {

class Apartment {
 public:
  enum class Kind { kSingleThreaded, kMultithreaded };

  // The calling thread's apartment; a thread that never initialised belongs
  // to the multithreaded one, as it would implicitly.
  static std::shared_ptr<Apartment> Current();
  static std::shared_ptr<Apartment> Multithreaded();

  explicit Apartment(Kind kind);
  ~Apartment();
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

  Kind kind() const { return kind_; }
  bool IsOwnerThread() const;

  // Runs `work` in the apartment: queued to its thread, or on the pool.
  void Post(std::function<void()> work);
  // Blocks until `done()` holds. In a single-threaded apartment the owner runs
  // queued work meanwhile; whoever makes `done()` true must call Wake().
  void Wait(const std::function<bool()>& done);
  void Wake();
  // Runs the work queued so far (owner thread only).
  void RunPending();
  // Called after each Post, from the posting thread: lets a GUI thread that
  // owns the apartment schedule RunPending in its own event loop.
  void SetPostHook(std::function<void()> hook);

 private:
  bool RunOne(std::unique_lock<std::mutex>& lock);

  const Kind kind_;
  const std::thread::id owner_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  std::function<void()> post_hook_;
};

}  // namespace pellam
