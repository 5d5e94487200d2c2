#include "debug/box_process.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>

namespace plat::box {

namespace {

// Seen by both sides of the fork: the box's process says who it is, the game says that it
// is ending (whichever comes second acts on it).
struct Shared {
    std::atomic<pid_t> child;
    std::atomic<int> ending;
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

Shared* g_shared = nullptr;
volatile sig_atomic_t g_showing = 0;
pid_t g_game = 0;

void InForkedChild() {
    if (!g_showing) return;
    g_showing = 0;  // whatever this process forks in turn is not the box
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The game may have gone between the fork and the line above: then nobody would kill us.
    if (getppid() != g_game) _exit(1);
    g_shared->child.store(getpid());
    if (g_shared->ending.load()) _exit(1);
}

}  // namespace

void BeginShow() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return;
        g_shared = new (page) Shared{};
        pthread_atfork(nullptr, nullptr, InForkedChild);
    });
    if (g_shared == nullptr) return;
    g_shared->child.store(0);
    g_shared->ending.store(0);
    g_game = getpid();
    g_showing = 1;
}

void EndShow() {
    g_showing = 0;
    if (g_shared != nullptr) g_shared->child.store(0);
}

bool EndOnSignal() {
    if (!g_showing || g_shared == nullptr) return false;
    g_shared->ending.store(1);
    const pid_t child = g_shared->child.load();
    if (child > 0) kill(child, SIGKILL);
    return true;
}

}  // namespace plat::box
