#include "fuzz_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "draw/ddapi.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "tools/debugapi.h"

namespace fuzz {

namespace {

std::filesystem::path g_scratch;
bool g_graph = false;

LRESULT FuzzWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

void RemoveScratch() {
    std::error_code ec;
    if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ec);
}

}  // namespace

void Init() {
    if (!g_scratch.empty()) return;
    plat::SelectHost(plat::HostKind::Headless);
    // In memory where the system offers it (the inputs are written there thousands of times
    // a second), else in the temporary folder.
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const bool inMemory = std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory(shm, ec) &&
                          access(shm.c_str(), W_OK) == 0;
    std::string pattern = ((inMemory ? shm : std::filesystem::temp_directory_path()) / "kel-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch folder");
    g_scratch = pattern;
    std::filesystem::current_path(g_scratch);
    std::atexit(RemoveScratch);
    plat::headless::SetDebugEcho(false);
    plat::FlushPathCache();
}

void StartGraph() {
    if (g_graph) return;
    g_graph = true;
    plat::ddtest::Reset();
    DDAPI_WindowClass wc;
    wc.dwFlags = DDWC_STYLE | DDWC_WNDPROC | DDWC_CLASSNAME;
    wc.nStyle = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = FuzzWndProc;
    wc.lpszClassName = "FuzzWindow";
    // The module address the game passes.
    if (DD_InitMainWindow(reinterpret_cast<HINSTANCE>(0x400000), SW_SHOW, &wc, 640, 480) == nullptr)
        Fail("no main window");
    if (!DD_InitGraph(640, 480, 16, 1)) Fail("no graph mode");
}

namespace {

void DropRecorded() {
    plat::headless::ClearDebugOutput();
    plat::headless::ClearMessageBoxes();
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace

Input::Input() { DropRecorded(); }

Input::~Input() {
    DropRecorded();
    MEM_CheckFreed();
}

Input NextInput() { return Input{}; }

void WriteFile(const char* gamePath, const uint8_t* data, size_t size) {
    // Written in one call, without a stream and its buffer: every input goes this way.
    const int fd = open(plat::ResolvePath(gamePath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot create the input file");
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) Fail("cannot write the input file");
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) Fail("cannot close the input file");
    // The path resolver sees a new file by its folder's change time: its listings are not
    // dropped, so an input builds none of its own.
}

void RemoveFile(const char* gamePath) {
    std::error_code ec;
    std::filesystem::remove(plat::ResolvePath(gamePath), ec);
    plat::FlushPathCache();
}

std::string ReadFile(const char* gamePath) {
    std::string out;
    FILE* fp = plat::OpenFile(gamePath, "rb");
    if (fp == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
    plat::CloseFile(fp);
    return out;
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
