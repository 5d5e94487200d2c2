/*
 * Holds the host choice in one atomic, SDL until SelectHost changes it, and picks the backend anew
 * at each Host() call.
 */
#include "platform/host.h"

#include <atomic>

#include "host_backend.h"

namespace plat {

namespace {
std::atomic<HostKind> g_host{HostKind::Sdl};
}

void SelectHost(HostKind kind) { g_host.store(kind); }
HostKind CurrentHost() { return g_host.load(); }

bool HasDisplay() { return IsHeadless() || SdlHasDisplay(); }

HostBackend& Host() { return IsHeadless() ? HeadlessHost() : SdlHost(); }

}  // namespace plat
