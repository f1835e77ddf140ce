// The writing side of the notification-latency benchmark: for every byte read
// from the FIFO given as its argument, stamps the monotonic clock and writes
// the stamp (nanoseconds, REG_QWORD) to HKCU\<key>\stamp. Ends at EOF.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto key = pellam::RegKey::Create(HKEY_CURRENT_USER, pellam::ToUtf16(argv[2]));
  if (!key) return 3;
  int fifo = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fifo < 0) return 4;
  char byte;
  while (::read(fifo, &byte, 1) == 1) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    if (key->WriteQword(u"stamp", static_cast<std::uint64_t>(ns)) != ERROR_SUCCESS) return 5;
  }
  ::close(fifo);
  return 0;
}
