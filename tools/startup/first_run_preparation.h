// The first-run preparation of the current user's data: for each kind of
// user data (the dictionary and example-sentence browsers' data, the user
// dictionaries and example memories of each language pair, the
// English-Japanese learning data, the Japanese-English translation memory)
// that the user does not have yet, the newest earlier version that has it
// gives its files, copied into the current product's data folders. Where a
// format kept its content but changed its name, the copy takes the current
// extension; only files with the kind's own extension are copied, so
// unrelated files in an old folder stay behind.
//
// Nothing is ever overwritten: a copy whose target exists keeps the target.
// Each copy is whole or absent (written aside, then given its name). A step
// whose folder cannot be made or whose file cannot be copied is reported and
// the next one goes on; a second run copies nothing.
//
// Threading: the calling thread. Not guaranteed: that an old version's file
// is readable by the current engines (the converter hand-off deals with the
// formats that changed).
#pragma once

#include "tools/startup/first_run_report.h"

namespace pellam::tools::startup {

// `first_run` is passed on to the older-version search.
FirstRunReport PrepareUserDataFromOlderVersions(bool first_run);

}  // namespace pellam::tools::startup
