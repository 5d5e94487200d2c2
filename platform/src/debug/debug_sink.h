/*
 * Takes GBK debug text, lets tests read back what a headless run recorded, and breaks only under a
 * debugger.
 */
#pragma once

#include <string>

namespace plat::debug {

void Write(const char* gbk);
std::string Recorded();
void ClearRecord();
void SetEcho(bool on);
void Break();
bool DebuggerAttached();

}  // namespace plat::debug
