/*
 * Leaves a start record that other processes can read, then blocks so that the process goes on
 * like a running application.
 */
#include "standins/addin_hosts/taro_standin.h"

#include <unistd.h>

#include <fstream>

namespace pellam::standins {

std::filesystem::path TaroRecordOf(const std::filesystem::path& program) {
  std::filesystem::path record = program;
  record += ".started";
  return record;
}

int RunTaroStandin(const std::filesystem::path& program, const std::vector<std::string>& args) {
  const std::filesystem::path record = TaroRecordOf(program);
  std::filesystem::path temporary = record;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << ::getpid() << "\n";
    for (const std::string& arg : args) out << arg << "\n";
    // The flush shows a failed write, such as on a full disk; the block then closes the file
    // before the rename.
    if (!out.flush()) return 1;
  }
  std::error_code error;
  // The rename replaces an older record in one step, so a reader finds a whole one.
  std::filesystem::rename(temporary, record, error);
  if (error) return 1;
  for (;;) ::pause();  // until a signal ends it
}

}  // namespace pellam::standins
