// The one debug sink: everything written through OutputDebugString. The sdl host writes
// it to stderr as UTF-8; the headless host also records it for tests to read.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "debug/debug_sink.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/win.h"

namespace plat::debug {

namespace {
std::mutex g_lock;
std::string g_record;
std::atomic<bool> g_echo{true};
}  // namespace

bool DebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

void Write(const char* gbk) {
    if (!gbk) return;
    std::lock_guard<std::mutex> lk(g_lock);
    if (plat::IsHeadless()) {
        g_record += gbk;
        if (!g_echo.load()) return;
    }
    std::string utf8 = GbkToUtf8(gbk);
    fwrite(utf8.data(), 1, utf8.size(), stderr);
    fflush(stderr);
}

std::string Recorded() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_record;
}

void ClearRecord() {
    std::lock_guard<std::mutex> lk(g_lock);
    g_record.clear();
}

void SetEcho(bool on) { g_echo.store(on); }

void Break() {
    if (DebuggerAttached()) raise(SIGTRAP);
}

}  // namespace plat::debug

void OutputDebugString(LPCSTR text) { plat::debug::Write(text); }
void DebugBreak() { plat::debug::Break(); }
BOOL IsDebuggerPresent() { return plat::debug::DebuggerAttached() ? TRUE : FALSE; }
void ExitProcess(UINT exitCode) {
    std::fflush(nullptr);
    _exit(static_cast<int>(exitCode));
}
