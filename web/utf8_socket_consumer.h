// Utf8SocketConsumer: the last stage of the proxy's page chains: writes the
// text of every token in UTF-8 to the browser through a buffered writer
// (sent in blocks, and whenever Flush is called). Step is false at the end
// token. A surrogate pair split between two tokens is written whole.
// Runs on the connection's thread; a failing send raises
// BrowserSocketException out of Step or Flush.
#pragma once

#include <string>

#include "engine/chain/terminal_consumer.h"
#include "web/buffered_socket_writer.h"

namespace pellam::web {

class Utf8SocketConsumer final : public chain::TerminalConsumer {
 public:
  static constexpr std::size_t kBlock = 16 * 1024;
  Utf8SocketConsumer(chain::Producer* upstream, chain::TokenTextStore* store,
                     ConnectionSocket& socket)
      : TerminalConsumer(upstream, store), writer_(socket, kBlock) {}
  bool Step() override;
  void Write(std::string_view bytes) { writer_.Write(bytes); }
  void Flush() { writer_.Flush(); }

 private:
  BufferedSocketWriter writer_;
  std::u16string held_;  // a high surrogate waiting for its low one
};

}  // namespace pellam::web
