#pragma once
// Writing into the data folder without being led out of it: what a killed run, a restored backup
// or another app left in a file's place (a symbolic link, a folder) never decides where our bytes
// go. Every file the update writes is made ready here first.
#include <filesystem>
#include <string>

namespace DataFolder {

/// Makes `file`, which must lie under `root`, ready to be written: a symbolic link among its
/// folders or in its own place is removed (never followed), a folder in its place is moved aside
/// (renamed, nothing in it lost) and its folders are made. False, with `error`, when `file` is
/// not under `root` or the place cannot be made ready.
bool PrepareToWrite(const std::filesystem::path& root, const std::filesystem::path& file, std::string& error);

/// The same under the application's data folder.
bool PrepareToWrite(const std::filesystem::path& file, std::string& error);

}  // namespace DataFolder
