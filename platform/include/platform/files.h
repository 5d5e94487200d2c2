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

// Creates a file whole: `write` fills a fresh file beside it ("wb"), which then takes the
// file's place, so a failed write leaves an older file as it was. False when opening,
// writing (write returned false), closing or the rename failed.
bool ReplaceFile(const char* gamePath, const std::function<bool(FILE*)>& write);

// Forget cached directory listings (after the tree changed behind the resolver's back).
void FlushPathCache();

// GBK <-> UTF-8 at the platform boundary. Invalid bytes become '?'.
std::string GbkToUtf8(const char* gbk, size_t len = std::string::npos);
std::string Utf8ToGbk(const char* utf8, size_t len = std::string::npos);

}  // namespace plat
