// The one path resolver behind every file the game opens, creates, deletes or tests.
// Game paths use backslashes, any ASCII letter case and GBK bytes; host paths are UTF-8
// with slashes. Each component is matched without regard to ASCII case against what
// exists; components that do not exist yet are kept as written (converted to UTF-8), so
// a file created by the game lands in the existing directory whatever case it used.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace plat {

// Host path for a game path (relative to the current directory, as on Windows).
std::string ResolvePath(const char* gamePath);

// fopen through the resolver. Modes are those of the C library; "t" is accepted and
// ignored (bytes are kept as they are, no CR LF translation).
FILE* OpenFile(const char* gamePath, const char* mode);

bool FileExists(const char* gamePath);

// Flushes a stream opened through OpenFile and forces its bytes onto the disk; false when
// either fails.
bool SyncFile(FILE* fp);
// fclose for a stream opened through OpenFile; false when the close failed (the last
// buffered bytes did not reach the file).
bool CloseFile(FILE* fp);

// Creates a file whole: `write` fills a fresh file beside it ("<name>.new", "wb"), which is
// synced and then takes the file's place, so a failed write leaves an older file as it
// was. False when opening, writing (write returned false), syncing, closing or the rename
// failed.
bool ReplaceFile(const char* gamePath, const std::function<bool(FILE*)>& write);

// Forget cached directory listings (after the tree changed behind the resolver's back).
void FlushPathCache();

// GBK <-> UTF-8 at the platform boundary. Invalid bytes become '?'.
std::string GbkToUtf8(const char* gbk, size_t len = std::string::npos);
std::string Utf8ToGbk(const char* utf8, size_t len = std::string::npos);

// While one lives, the C library's locale variables name a UTF-8 locale (when the user's is
// not one already), so that a library that takes the user's locale to draw UTF-8 text (SDL's
// X11 message box) can show it. The variables are put back when it goes.
class ScopedUtf8Locale {
public:
    ScopedUtf8Locale();
    ~ScopedUtf8Locale();
    ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
    ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

private:
    bool m_changed = false;
    bool m_hadOld = false;
    std::string m_old;
};

// Injected failures, for tests of what a full disk or a failed rename does to the files
// the game writes. Each fault fires once, at the first file it names, then disarms.
namespace test {
// The next file opened for writing through OpenFile whose game path contains `name` (ASCII
// case ignored) fails its write of byte byteIndex (from 0) as a full disk would, and every
// write after it; the bytes before it reach the file. byteIndex -1: every write succeeds and
// the close fails.
void FailWrite(const char* name, long byteIndex);
// The next MoveFile, MoveFileEx or ReplaceFile whose source or target contains `name` fails.
void FailRename(const char* name);
// A stop, as a process that dies there: the file layer makes `changes` more changes (a file
// opened for writing, a rename, a copy, a delete, a folder made or an attribute set), then
// refuses every later one and makes none. A write fault that fires while a stop is set stops
// it at once. ClearFileFaults ends the stop.
void StopFileChangesAfter(long changes);
// Whether the stop was reached.
bool FileChangesStopped();
void ClearFileFaults();
// Whether a fault is still armed (it named no file yet).
bool FileFaultPending();
}  // namespace test

}  // namespace plat
