// IdleOwner: the idle processing that a program's windows share. Idlers are
// called in the order they were added; each is called every time, whatever
// the others answer. Idlers are not owned.
//
// An idler removed while a round runs (by another idler, or by a call served
// while one waits) is not called again in that round.
//
// Threading: the user-interface thread only. Not guaranteed: an idler added
// by another idler's OnIdle is called in that same round.
#pragma once

#include <vector>

namespace pellam::framework {

class IdleOwner {
 public:
  class Idler {
   public:
    virtual ~Idler() = default;
    // True when the idler wants more idle time.
    virtual bool OnIdle() = 0;
  };

  virtual ~IdleOwner() = default;

  // Calls every idler; true when at least one wants more idle time.
  virtual bool OnIdle();
  virtual void AddIdler(Idler* idler);
  // Removes the first occurrence; an absent idler is ignored.
  virtual void RemoveIdler(Idler* idler);
  virtual void RemoveAllIdlers();

 private:
  std::vector<Idler*> idlers_;
};

}  // namespace pellam::framework
