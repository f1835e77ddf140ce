// The Ichitaro add-in: not registered through the registry; the add-in
// manager starts Ichitaro (the server file of the newest configured
// Ichitaro ProgID) with the add-in file as its one argument, and Ichitaro
// with the add-in does the rest. Whether the add-in is in place is learnt
// afterwards from the value the add-in writes (HostState::TaroState).
//
// The wait for Ichitaro is bounded and can be cancelled (the document's
// RunLimits); Ichitaro is the user's program, so a stopped wait leaves it
// running. The document's thread. Not guaranteed: that the add-in did its
// work when Ichitaro ends.
#pragma once

#include <optional>
#include <string>

#include "addins/addin_document.h"

namespace pellam::addins {

inline constexpr int kTaroNotFound = 20002;
inline constexpr int kTaroNotStarted = 20003;

class TaroAddin {
 public:
  explicit TaroAddin(AddinDocument& document) : doc_(document) {}

  // True when Ichitaro was started with the add-in file (or runs already,
  // its message shown); false when it is missing (20002) or could not be
  // started (20003 with the system's error).
  bool Register();
  // Mode 1 starts Ichitaro with the add-in file as registration does; any
  // other mode only forgets the registration. 1 when done or nothing to do,
  // 0 when Ichitaro is missing or could not be started.
  int Remove(int mode);

  // The program of the newest configured Ichitaro whose server file exists.
  std::optional<std::string> FindTaro() const;

 private:
  // Starts Ichitaro with the add-in file and waits; false (reported) when
  // it could not be started.
  bool RunTaro(const std::string& program);

  AddinDocument& doc_;
};

}  // namespace pellam::addins
