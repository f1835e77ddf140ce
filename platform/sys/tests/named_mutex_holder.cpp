// Test helper: creates the named mutex given as its argument (owned), writes
// the creation's last error as a decimal number and a newline to standard
// output, then holds the mutex until it is killed.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/last_error.h"
#include "platform/sys/mutex.h"
#include "platform/text/utf.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::u16string name = pellam::ToUtf16(argv[1]);
  HANDLE mutex = CreateMutex(nullptr, TRUE, name.c_str());
  std::printf("%lu\n", mutex == nullptr ? 0xFFFFFFFFul : static_cast<unsigned long>(GetLastError()));
  std::fflush(stdout);
  for (;;) ::pause();
}
