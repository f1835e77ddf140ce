// A stream buffer that hands out its bytes and then fails every further
// read, as a device that goes away does; for tests of read failures.
#pragma once

#include <ios>
#include <streambuf>
#include <string>
#include <utility>

namespace pellam::chain {

class FailingStreamBuffer : public std::streambuf {
 public:
  explicit FailingStreamBuffer(std::string head) : head_(std::move(head)) {
    setg(head_.data(), head_.data(), head_.data() + head_.size());
  }

 protected:
  int_type underflow() override { throw std::ios_base::failure("device gone"); }

 private:
  std::string head_;
};

}  // namespace pellam::chain
