#include "platform/present.h"

#include <atomic>

#include "host_backend.h"

namespace plat {

namespace {
std::atomic<bool> g_fullScreen{false};
}

void ShowFrame(const uint32_t* xrgb8888, int width, int height) { Host().ShowFrame(xrgb8888, width, height); }

void SetFullScreen(bool on) {
    g_fullScreen.store(on);
    Host().SetFullScreen(on);
}

bool IsFullScreen() { return g_fullScreen.load(); }

}  // namespace plat
