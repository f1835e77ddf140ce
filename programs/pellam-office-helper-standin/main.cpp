// The outside programs around the Office add-ins, one stand-in playing each
// by the file name it is copied under (standins/addin_hosts/
// office_helper_roles.h).
#include <string>
#include <vector>

#include "platform/fs/file_paths.h"
#include "standins/addin_hosts/office_helper_roles.h"

int main(int argc, char** argv) {
  return pellam::standins::RunOfficeHelperRole(pellam::ProgramPath(),
                                               std::vector<std::string>(argv + 1, argv + argc));
}
