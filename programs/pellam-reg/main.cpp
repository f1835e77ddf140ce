// pellam-reg: queries, adds, deletes, exports and imports registry keys.
#include <iostream>

#include "programs/pellam-reg/reg_tool.h"

int main(int argc, char** argv) {
  pellam::RegTool tool(std::cin, std::cout, std::cerr);
  return tool.Run({argv + 1, argv + argc});
}
