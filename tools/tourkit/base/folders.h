// Folder names as the tools take them: made plain once, where a command line gives them, and
// compared by their parts, so that "out/", "./out" and "out" are one folder everywhere.
#pragma once

#include <filesystem>
#include <string>

namespace tourkit {

// A folder name as given on a command line, made absolute and plain: "out/", "./out" and
// "out" are one folder. Empty when no folder name is left ("/", "", "..").
std::filesystem::path plainFolder(const std::string& given);

// Whether path lies inside folder or is it (both taken as they are spelt: make them canonical
// first where links matter).
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace tourkit
