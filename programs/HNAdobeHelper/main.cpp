// HNAdobeHelper: copies or deletes one Adobe plug-in file for the add-in
// manager (standins/addin_hosts/adobe_helper.h).
#include <string>
#include <vector>

#include "standins/addin_hosts/adobe_helper.h"

int main(int argc, char** argv) {
  return pellam::standins::RunAdobeHelper(std::vector<std::string>(argv + 1, argv + argc));
}
