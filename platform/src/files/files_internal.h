// What the file operations share with the injected failures (faults.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace plat {

// The stream itself, or a stream that fails as an armed write fault says.
FILE* WrapForFaults(FILE* real, const char* gamePath, const char* mode);
// Whether an armed rename fault names either file; it fires once.
bool RenameFaultFires(const char* from, const char* to);
// Whether a change (a file opened for writing, a rename, a copy, a delete, a folder made)
// is refused because a test's stop was reached; counts the change otherwise.
bool ChangeRefused();
// After a rename: the folder's entry reaches the disk too.
void SyncFolderOf(const std::string& hostPath);

}  // namespace plat
