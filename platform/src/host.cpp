#include "platform/host.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<HostKind> g_host{HostKind::Sdl};
}

void SelectHost(HostKind kind) { g_host.store(kind); }
HostKind CurrentHost() { return g_host.load(); }

}  // namespace plat
