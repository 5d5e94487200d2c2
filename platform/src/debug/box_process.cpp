#include "debug/box_process.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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

// SIGINT and SIGTERM while a box is up and nobody else takes them (before the game's window
// shows): their default action would end the game and leave the box's process to be killed
// and collected later by whoever inherits it. The box's process is ended and collected
// first, then the signal does what it would have done.
constexpr int kEndSignals[] = {SIGINT, SIGTERM};
struct sigaction g_before[2];
bool g_taken[2] = {false, false};

void EndBoxThenSignal(int sig) {
    const int saved = errno;
    if (EndOnSignal()) {
        const pid_t child = g_shared->child.load();
        if (child > 0)
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    signal(sig, SIG_DFL);
    raise(sig);  // taken as soon as this handler returns
    errno = saved;
}

void TakeEndSignals() {
    for (int i = 0; i < 2; ++i) {
        struct sigaction now = {};
        g_taken[i] = false;
        if (sigaction(kEndSignals[i], nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = EndBoxThenSignal;
        sigemptyset(&sa.sa_mask);
        g_taken[i] = sigaction(kEndSignals[i], &sa, &g_before[i]) == 0;
    }
}

void GiveEndSignalsBack() {
    for (int i = 0; i < 2; ++i)
        if (g_taken[i]) sigaction(kEndSignals[i], &g_before[i], nullptr);
    g_taken[0] = g_taken[1] = false;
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
    TakeEndSignals();
}

void EndShow() {
    GiveEndSignalsBack();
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
