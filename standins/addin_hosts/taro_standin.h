// A stand-in Ichitaro: started with the add-in file as its argument, it
// records its process id and its arguments, one a line, in
// "<its own path>.started" (written whole under a temporary name and
// renamed) and then runs until it is told to end (SIGTERM), as the word
// processor runs until the user closes it.
//
// One call per process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pellam::standins {

int RunTaroStandin(const std::filesystem::path& program, const std::vector<std::string>& args);

// The record a stand-in started as `program` writes.
std::filesystem::path TaroRecordOf(const std::filesystem::path& program);

}  // namespace pellam::standins
