// For tests: which files the game reaches for. Any thread.
#pragma once

#include <string>
#include <vector>

namespace plat::test {

// Counts from now on the game paths resolved (opened, tested, handed to a decoder) that name
// `path`, a path relative to the current directory with either slash, ASCII case ignored;
// an empty path stops the count. For tests that need to know whether the game reached for a
// file.
void WatchPath(const std::string& path);
// How many times the watched path was resolved since WatchPath.
long WatchedPathResolves();
// Notes from now on every game path resolved, in the watched path's form (lower case,
// slashes); false stops the notes and forgets them. For tests that map where the game first
// reaches for each file.
void NotePaths(bool on);
// The paths noted since the last call, each once, in no particular order.
std::vector<std::string> TakeNotedPaths();

}  // namespace plat::test
