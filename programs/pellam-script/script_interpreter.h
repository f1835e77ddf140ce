// Runs automation scripts in a small VBScript-like language, line by line:
//   Set x = CreateObject("ProgID")      Set y = x.Method(args)
//   v = x.Method(args)                  x.Prop = value
//   p.Preference("HTML") = "1"          Print p.Preference("HTML")
//   x.Method args                       Print expr
//   For Each item In array   ...   Next
//   Set h = GetInterface(x, "{IID}")    (another dual interface of x)
// Values are string literals ("" escapes a quote), integers, decimals, True,
// False, Nothing, variables and member calls; & joins strings. An array
// prints one element a line, the elements of an array inside it indented by
// two spaces more. Names and keywords ignore case. ' starts a comment.
//
// Threading: one interpreter per thread (its objects live in that thread's
// apartment). Not guaranteed: control flow other than For Each over an
// array (If, Do, Sub) is not part of the language.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "programs/pellam-script/script_lexer.h"

namespace pellam::script {

// A failed call: its HRESULT and the error description that came with it.
class CallError : public std::runtime_error {
 public:
  CallError(HRESULT hr, const std::string& what) : std::runtime_error(what), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

class ScriptInterpreter {
 public:
  // Makes the object CreateObject names (an IDispatch in *object).
  using Creator = std::function<HRESULT(const std::u16string& progid, IDispatch** object)>;

  ScriptInterpreter(Creator creator, std::ostream& out);

  // Runs one line (a For Each there lacks its Next). Throws SyntaxError or
  // CallError.
  void RunLine(std::u16string_view line);
  // Reads the whole script, then runs it; on the first error writes "line N:
  // ..." to `errors` and returns the exit status (1), else 0.
  int Run(std::istream& script, std::ostream& errors);

 private:
  class Line;

  // Runs lines [first, last), each For Each block once per element.
  void RunLines(const std::vector<std::u16string>& lines, std::size_t first, std::size_t last);
  // The line of the Next that closes the For Each on `for_line`.
  std::size_t MatchingNext(const std::vector<std::u16string>& lines, std::size_t for_line,
                           std::size_t last);

  std::size_t current_line_ = 0;  // the line running (from 0), for error reports
  Creator creator_;
  std::ostream& out_;
  std::map<std::u16string, Variant> variables_;  // by lower-case name
};

}  // namespace pellam::script
