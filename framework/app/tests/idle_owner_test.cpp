#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/app/idle_owner.h"

namespace pellam::framework {
namespace {

class LoggingIdler : public IdleOwner::Idler {
 public:
  LoggingIdler(std::string* log, char name, bool more) : log_(log), name_(name), more_(more) {}
  bool OnIdle() override {
    *log_ += name_;
    if (action) action();
    return more_;
  }
  std::function<void()> action;  // run after logging

 private:
  std::string* log_;
  char name_;
  bool more_;
};

TEST(IdleOwnerTest, CallsEveryIdlerInOrderAndAnswersWhetherAnyWantsMore) {
  std::string log;
  LoggingIdler a(&log, 'a', false), b(&log, 'b', true), c(&log, 'c', false);
  IdleOwner owner;
  EXPECT_FALSE(owner.OnIdle());
  owner.AddIdler(&a);
  owner.AddIdler(&b);
  owner.AddIdler(&c);
  EXPECT_TRUE(owner.OnIdle());  // b wants more; c is still called
  EXPECT_EQ(log, "abc");
  owner.RemoveIdler(&b);
  log.clear();
  EXPECT_FALSE(owner.OnIdle());
  EXPECT_EQ(log, "ac");
}

TEST(IdleOwnerTest, RemovesTheFirstOccurrenceAndIgnoresAbsentIdlers) {
  std::string log;
  LoggingIdler a(&log, 'a', false), b(&log, 'b', false), absent(&log, 'x', true);
  IdleOwner owner;
  owner.AddIdler(&a);
  owner.AddIdler(&b);
  owner.AddIdler(&a);
  owner.RemoveIdler(&a);
  owner.RemoveIdler(&absent);
  owner.OnIdle();
  EXPECT_EQ(log, "ba");
  owner.RemoveAllIdlers();
  log.clear();
  EXPECT_FALSE(owner.OnIdle());
  EXPECT_EQ(log, "");
}

// An idler removed during a round (a call served in another's wait closed
// its window) may be destroyed already: it is not called in that round.
TEST(IdleOwnerTest, AnIdlerRemovedDuringARoundIsNotCalledInIt) {
  std::string log;
  IdleOwner owner;
  LoggingIdler a(&log, 'a', false), c(&log, 'c', true);
  auto b = std::make_unique<LoggingIdler>(&log, 'b', true);
  a.action = [&] {
    owner.RemoveIdler(b.get());
    b.reset();
  };
  owner.AddIdler(&a);
  owner.AddIdler(b.get());
  owner.AddIdler(&c);
  EXPECT_TRUE(owner.OnIdle());
  EXPECT_EQ(log, "ac");
  // An idler removing itself finishes its call; the others still run.
  log.clear();
  a.action = [&] { owner.RemoveIdler(&a); };
  EXPECT_TRUE(owner.OnIdle());
  EXPECT_EQ(log, "ac");
  log.clear();
  EXPECT_TRUE(owner.OnIdle());
  EXPECT_EQ(log, "c");
}

}  // namespace
}  // namespace pellam::framework
