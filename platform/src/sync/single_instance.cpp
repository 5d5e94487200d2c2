#include "platform/single_instance.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/host.h"

namespace plat {

namespace {

struct Held {
    int fd;     // -1 in a forked child: it closed its copy at once
    pid_t pid;  // a forked child inherits the table, not the lock's ownership
};

std::mutex g_lock;
std::map<std::string, Held> g_held;
std::atomic<int> g_check{-1};  // -1: by host

// A forked process (the message box's, above all) must not keep the game's lock: the lock
// belongs to the open file, and a copy of the descriptor would hold it after the game ended.
void BeforeFork() { g_lock.lock(); }
void AfterForkInParent() { g_lock.unlock(); }
void AfterForkInChild() {
    for (auto& [name, held] : g_held) {
        if (held.fd >= 0) close(held.fd);
        held.fd = -1;
    }
    g_lock.unlock();
}

std::string LockPath(const char* name) {
    // The runtime folder is the user's own; /tmp is shared, so there the file carries the
    // user's id (another user's copy must neither block nor skip ours).
    std::string prefix = "/tmp/kelvarin-" + std::to_string(getuid()) + "-";
    if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
        struct stat st;
        if (*run && stat(run, &st) == 0 && S_ISDIR(st.st_mode)) prefix = std::string(run) + "/kelvarin-";
    }
    // Any byte outside a plain file-name alphabet is spelled in hex, so every name maps
    // to one file and no name reaches outside the folder.
    std::string file;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        unsigned char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            file.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            file += hex;
        }
    }
    return prefix + file + ".lock";
}

}  // namespace

void SetSingleInstanceCheck(bool on) { g_check.store(on ? 1 : 0); }

bool SingleInstanceCheck() {
    int c = g_check.load();
    return c < 0 ? !IsHeadless() : c != 0;
}

bool AcquireSingleInstance(const char* name) {
    if (!SingleInstanceCheck() || !name) return true;
    static std::once_flag forks;
    std::call_once(forks, [] { pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild); });
    std::lock_guard<std::mutex> lk(g_lock);
    auto it = g_held.find(name);
    if (it != g_held.end()) {
        if (it->second.pid == getpid()) return true;
        // Inherited through fork: the parent's lock, not ours (our copy of it is closed).
        g_held.erase(it);
    }
    int fd = open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return true;  // no place for a lock file: do not refuse to start
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    g_held[name] = Held{fd, getpid()};
    return true;
}

void ReleaseSingleInstance(const char* name) {
    if (!name) return;
    std::lock_guard<std::mutex> lk(g_lock);
    auto it = g_held.find(name);
    if (it == g_held.end()) return;
    if (it->second.pid == getpid() && it->second.fd >= 0) close(it->second.fd);
    g_held.erase(it);
}

}  // namespace plat
