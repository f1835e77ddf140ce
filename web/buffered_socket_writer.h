// BufferedSocketWriter: collects what goes to the browser and sends it in
// one piece when flushed, or as soon as a threshold is reached (0: only
// when flushed). Header lines are written as "Name: value" with the name's
// first letter and every letter after "-" in capitals. The destructor
// flushes and swallows a failure.
// Threading: the connection's thread only.
#pragma once

#include <string>
#include <string_view>

#include "web/connection_socket.h"

namespace pellam::web {

class BufferedSocketWriter {
 public:
  explicit BufferedSocketWriter(ConnectionSocket& socket, std::size_t threshold = 0)
      : socket_(socket), threshold_(threshold) {}
  ~BufferedSocketWriter();
  BufferedSocketWriter(const BufferedSocketWriter&) = delete;
  BufferedSocketWriter& operator=(const BufferedSocketWriter&) = delete;

  void Write(std::string_view bytes);
  void Header(std::string_view name, std::string_view value);
  void Flush();

 private:
  ConnectionSocket& socket_;
  std::size_t threshold_;
  std::string buffer_;
};

}  // namespace pellam::web
