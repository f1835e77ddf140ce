#include "web/buffered_socket_writer.h"

namespace pellam::web {

BufferedSocketWriter::~BufferedSocketWriter() {
  try {
    Flush();
  } catch (...) {
    // The browser went away; the connection ends anyway.
  }
}

void BufferedSocketWriter::Write(std::string_view bytes) {
  buffer_ += bytes;
  if (threshold_ != 0 && buffer_.size() >= threshold_) Flush();
}

void BufferedSocketWriter::Header(std::string_view name, std::string_view value) {
  std::string line(name);
  bool upper = true;
  for (char& c : line) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    upper = c == '-';
  }
  Write(line + ": " + std::string(value) + "\r\n");
}

void BufferedSocketWriter::Flush() {
  std::string out;
  out.swap(buffer_);
  socket_.Send(out);
}

}  // namespace pellam::web
