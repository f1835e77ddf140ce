// pellam-reg's commands: query, add, delete, export and import registry keys
// in the registry's text form (platform/registry/reg_text.h).
//
//   query  KEY [-v NAME | -ve] [-s]
//   add    KEY [-v NAME | -ve] [-t TYPE] [-d DATA]
//   delete KEY [-v NAME | -ve]
//   export KEY FILE        (FILE "-" is standard output)
//   import FILE            (FILE "-" is standard input)
//   --help, -h or /?       (the usage, on `out`)
//
// Options also start with "/"; commands and options ignore case. One RegTool
// per thread.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pellam {

class RegTool {
 public:
  RegTool(std::istream& in, std::ostream& out, std::ostream& err) : in_(in), out_(out), err_(err) {}

  // The exit status: 0 done, 1 failed (the reason on `err`), 2 bad usage.
  int Run(const std::vector<std::string>& args);

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace pellam
