#include <gtest/gtest.h>

#include <string>

#include "framework/app/idle_owner.h"

namespace pellam::framework {
namespace {

class LoggingIdler : public IdleOwner::Idler {
 public:
  LoggingIdler(std::string* log, char name, bool more) : log_(log), name_(name), more_(more) {}
  bool OnIdle() override {
    *log_ += name_;
    return more_;
  }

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

}  // namespace
}  // namespace pellam::framework
