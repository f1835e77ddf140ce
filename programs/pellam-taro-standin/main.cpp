// A stand-in Ichitaro: records the add-in file it was started with and runs
// until it is told to end (standins/addin_hosts/taro_standin.h).
#include <string>
#include <vector>

#include "platform/fs/file_paths.h"
#include "standins/addin_hosts/taro_standin.h"

int main(int argc, char** argv) {
  return pellam::standins::RunTaroStandin(pellam::ProgramPath(),
                                          std::vector<std::string>(argv + 1, argv + argc));
}
