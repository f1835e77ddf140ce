// Critical sections: re-entrant locks within one process. The owning thread
// may enter again and must leave as often as it entered.
//
// Any thread. Leaving a section the calling thread does not own, or deleting
// one that is held, is undefined (as it is for the system's own); there is no
// spin count and no deadlock detection.
#pragma once

#include <pthread.h>

#include "platform/base/win_types.h"

struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
// TRUE when the section was entered without waiting.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

namespace pellam {

// An owned critical section, usable with std::lock_guard and std::unique_lock.
class CriticalSection {
 public:
  CriticalSection() { InitializeCriticalSection(&section_); }
  ~CriticalSection() { DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void lock() { EnterCriticalSection(&section_); }
  bool try_lock() { return TryEnterCriticalSection(&section_) != FALSE; }
  void unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

}  // namespace pellam
