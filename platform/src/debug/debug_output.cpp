// The one debug sink: everything written through OutputDebugString, as UTF-8. The sdl host
// writes it to the debug log of the run (debug.log in $XDG_STATE_HOME/kelvarin, or
// ~/.local/state/kelvarin), or to stderr when KEL_DEBUG_OUTPUT is "stderr"; the headless
// host records it for tests to read and echoes it to stderr unless told not to.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

namespace {
std::string g_logPath;
FILE* g_log = nullptr;

std::string LogPath() {
    std::string dir;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        dir = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::string(home) + "/.local/state";
    else
        return {};
    return dir + "/kelvarin/debug.log";
}

// The log of this run, made afresh by its first line; null when it cannot be written.
FILE* Log() {
    const std::string path = LogPath();
    if (path.empty()) return nullptr;
    if (g_log && path == g_logPath) return g_log;
    if (g_log) std::fclose(g_log);
    g_log = nullptr;
    g_logPath = path;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    g_log = std::fopen(path.c_str(), "we");
    return g_log;
}

bool AskedForStderr() {
    const char* to = std::getenv("KEL_DEBUG_OUTPUT");
    return to && std::strcmp(to, "stderr") == 0;
}
}  // namespace

void Write(const char* gbk) {
    if (!gbk) return;
    std::lock_guard<std::mutex> lk(g_lock);
    FILE* out = stderr;
    if (plat::IsHeadless()) {
        g_record += gbk;
        if (!g_echo.load()) return;
    } else if (!AskedForStderr()) {
        out = Log();
        if (!out) return;
    }
    std::string utf8 = GbkToUtf8(gbk);
    fwrite(utf8.data(), 1, utf8.size(), out);
    fflush(out);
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
